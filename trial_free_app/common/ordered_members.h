/*
 * Keeps the members of a JSON object in a plain vector of key and value pairs and gives that
 * vector a map's interface. Lookups run through one linear find, and members added one at a time
 * go through emplace, which searches before it appends, so a key added that way keeps its first
 * position and its first value. Iterators and references to members follow the vector's rules: an
 * addition or an erasure can invalidate them.
 */
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace nimbrel {

// The members of a JSON object, in the order they were added. Like the library's own
// ordered map, but the key is not const, so a member moves when the vector grows:
// an object gaining a member never copies the arrays and objects it already holds.
// Lookups compare keys one by one, as objects here hold a handful of members.
template <class Key, class T, class IgnoredLess = std::less<Key>, class IgnoredAllocator = void>
struct OrderedMembers : std::vector<std::pair<Key, T>> {
  using key_type = Key;
  using mapped_type = T;
  using Container = std::vector<std::pair<Key, T>>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using size_type = typename Container::size_type;
  using value_type = typename Container::value_type;
  using key_compare = std::equal_to<>;

  // Admits types that the transparent comparison can match against a key, plus the key type itself
  // whatever the library's trait says. An iterator does not qualify, which keeps erase(position)
  // apart from erase by key.
  template <class KeyType>
  using if_key =
      nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<key_compare, key_type, KeyType>::value ||
                                        std::is_same<nlohmann::detail::uncvref_t<KeyType>, key_type>::value,
                                    int>;

  OrderedMembers() noexcept = default;
  // Neither this constructor nor the list one looks for duplicates: a key given twice is stored
  // twice, and find then sees only the first.
  template <class It> OrderedMembers(It first, It last) : Container(first, last) {}
  OrderedMembers(std::initializer_list<value_type> init) : Container(init) {}

  template <class KeyType, if_key<KeyType> = 0> iterator find(const KeyType &key) {
    auto it = this->begin();
    while (it != this->end() && !(it->first == key))
      ++it;
    return it;
  }
  template <class KeyType, if_key<KeyType> = 0> const_iterator find(const KeyType &key) const {
    // Casting const away only lets the loop above be reused; it reads and changes nothing.
    return const_cast<OrderedMembers *>(this)->find(key);
  }
  template <class KeyType, if_key<KeyType> = 0> size_type count(const KeyType &key) const {
    return find(key) == this->end() ? 0 : 1;
  }

  // T belongs to the class, so `value` must be an rvalue. It is moved from only when the key is
  // new: with "a" holding 1, emplace("a", 2) leaves 1 in place and returns false.
  template <class KeyType, if_key<KeyType> = 0> std::pair<iterator, bool> emplace(KeyType &&key, T &&value) {
    const auto found = find(key);
    if (found != this->end())
      return {found, false};
    Container::emplace_back(std::forward<KeyType>(key), std::move(value));
    // Taken after the append, which may have moved the storage and left `found` dangling.
    return {std::prev(this->end()), true};
  }
  std::pair<iterator, bool> insert(value_type &&member) {
    return emplace(std::move(member.first), std::move(member.second));
  }
  std::pair<iterator, bool> insert(const value_type &member) { return emplace(member.first, T(member.second)); }
  template <class It> void insert(It first, It last) {
    for (; first != last; ++first)
      insert(*first);
  }

  template <class KeyType, if_key<KeyType> = 0> T &operator[](KeyType &&key) {
    // A missing key is added with a default value, so even a read through this overload can grow
    // the object.
    return emplace(std::forward<KeyType>(key), T{}).first->second;
  }
  // A const object cannot gain a member, so a missing key throws here.
  template <class KeyType, if_key<KeyType> = 0> const T &operator[](const KeyType &key) const { return at(key); }
  template <class KeyType, if_key<KeyType> = 0> T &at(const KeyType &key) {
    const auto found = find(key);
    if (found == this->end())
      throw std::out_of_range("key not found");
    return found->second;
  }
  template <class KeyType, if_key<KeyType> = 0> const T &at(const KeyType &key) const {
    return const_cast<OrderedMembers *>(this)->at(key);
  }

  template <class KeyType, if_key<KeyType> = 0> size_type erase(const KeyType &key) {
    const auto found = find(key);
    if (found == this->end())
      return 0;
    // The members behind it move up one place, which keeps their order.
    Container::erase(found);
    return 1;
  }
  iterator erase(iterator position) { return Container::erase(position); }
  iterator erase(iterator first, iterator last) { return Container::erase(first, last); }
};

} // namespace nimbrel
