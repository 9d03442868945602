#include "trial_free_app/common/json_teardown.h"

#include <array>

namespace nimbrel {
namespace {

// The last element of an array or the value of an object's last member; null for an
// empty array or object and for any other value.
Json *last_child(Json &value) {
  if (auto *elements = value.get_ptr<Json::array_t *>())
    return elements->empty() ? nullptr : &elements->back();
  if (auto *members = value.get_ptr<Json::object_t *>())
    return members->empty() ? nullptr : &members->back().second;
  return nullptr;
}

// Frees the last element or member of a non-empty array or object.
void drop_last_child(Json &container) {
  if (auto *elements = container.get_ptr<Json::array_t *>())
    elements->pop_back();
  else
    container.get_ptr<Json::object_t *>()->pop_back();
}

} // namespace

void tear_down_json(Json &document) noexcept {
  // The arrays and objects from `document` down to the one being emptied. A child
  // that is not itself a non-empty array or object is freed as it is: that takes no
  // memory.
  std::array<Json *, MAX_JSON_DEPTH> path;
  size_t depth = 0;
  path[0] = &document;
  for (;;) {
    Json *const child = last_child(*path[depth]);
    if (child == nullptr) {
      if (depth == 0)
        return;
      drop_last_child(*path[--depth]);
    } else if (last_child(*child) != nullptr && depth + 1 < path.size()) {
      path[++depth] = child;
    } else {
      drop_last_child(*path[depth]);
    }
  }
}

} // namespace nimbrel
