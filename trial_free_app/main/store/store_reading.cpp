#include <algorithm>
#include <new>
#include <system_error>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/json_teardown.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/interface_language.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/store/store_document.h"

namespace nimbrel {
namespace {

constexpr int64_t DEFAULT_TRACK = 2;

// The document must be an object whose `cards`, when present (null included), is an array.
void require_store_shape(const Json &document) {
  if (!document.is_object())
    throw InvalidDataError(STORE_FORMAT_ERROR_TEXT);
  const Json *cards = member(document, "cards");
  if (cards != nullptr && !cards->is_array())
    throw InvalidDataError(STORE_FORMAT_ERROR_TEXT);
}

int64_t track_value(const Json &document, const char *key) {
  const Json *value = member(document, key);
  if (!is_set(value))
    return DEFAULT_TRACK;
  const auto track = read_integer(value);
  if (!track)
    throw InvalidDataError(STORE_FORMAT_ERROR_TEXT);
  return std::max<int64_t>(1, *track);
}

bool names_compound(const Json &card, const char *key) {
  return lower_ascii(text_form(member(card, key))).find("compound") != std::string::npos;
}

bool is_kept_card(const Json &card) {
  return card.is_object() && !names_compound(card, "clip_type") && !names_compound(card, "asset_kind") &&
         is_set(member(card, "style_only")) && is_set(member(card, "animation_stripped"));
}

// Moves the kept elements of the parsed document's list into `kept`, an empty array
// that the new store already holds, so that both documents are torn down together
// when memory runs out on the way.
void keep_elements(Json *list, bool (*keep)(const Json &), Json &kept) {
  if (list == nullptr || !list->is_array())
    return;
  kept.get_ref<Json::array_t &>().reserve(list->size());
  for (Json &element : *list)
    if (keep(element))
      kept.push_back(std::move(element));
}

bool is_object_element(const Json &element) { return element.is_object(); }

// Text is taken unchanged and a number as its decimal text; an empty value and any
// other kind of value (true, a list, an object) give the default shortcut.
std::string shortcut_text(const Json *value) {
  if (is_set(value) && (value->is_string() || value->is_number()))
    return text_form(value);
  return DEFAULT_INSERT_SHORTCUT;
}

Json *mutable_member(Json &document, const char *key) {
  const auto found = document.find(key);
  return found == document.end() ? nullptr : &*found;
}

// An empty object with room for the six members of a store, so that building it
// never moves the members already in place.
Json empty_store_object() {
  Json store = Json::object();
  store.get_ref<Json::object_t &>().reserve(6);
  return store;
}

} // namespace

Json default_store() {
  Json store = empty_store_object();
  store["cards"] = Json::array();
  store["sfx"] = Json::array();
  store["insert_video_track"] = DEFAULT_TRACK;
  store["insert_audio_track"] = DEFAULT_TRACK;
  store["shortcut_insert_timeline"] = DEFAULT_INSERT_SHORTCUT;
  store["ui_language"] = UI_LANGUAGE_ZH_TW;
  return store;
}

void check_store_document(const Json &document) {
  require_store_shape(document);
  track_value(document, "insert_video_track");
  track_value(document, "insert_audio_track");
}

// The parsed document dies here, at the peak of the memory a load takes, and the new
// store with it when memory runs out: both are torn down.
Json store_from_text(std::string_view text) {
  TornDownJson parsed(parse_json_text(text));
  const Json &document = parsed.value;
  check_store_document(document);
  TornDownJson built(empty_store_object());
  Json &store = built.value;
  keep_elements(mutable_member(parsed.value, "cards"), is_kept_card, store["cards"] = Json::array());
  keep_elements(mutable_member(parsed.value, "sfx"), is_object_element, store["sfx"] = Json::array());
  store["insert_video_track"] = track_value(document, "insert_video_track");
  store["insert_audio_track"] = track_value(document, "insert_audio_track");
  store["shortcut_insert_timeline"] = shortcut_text(member(document, "shortcut_insert_timeline"));
  store["ui_language"] = normalize_ui_language(member(document, "ui_language"));
  return std::move(built.value);
}

StoreFile read_store_file(const std::filesystem::path &path) {
  try {
    StoreFile file;
    file.bytes = read_file_bytes(path, STORE_FILE_LIMIT);
    file.store.value = store_from_text(file.bytes);
    return file;
  } catch (const std::bad_alloc &) {
    // What was taken is given back by now; the file counts as one that cannot be read.
    throw FileSystemError(std::make_error_code(std::errc::not_enough_memory), path);
  }
}

Json validated_store_from_path(const std::filesystem::path &path) { return read_store_file(path).store.value; }

std::filesystem::path last_good_store_path(const std::filesystem::path &main_file) {
  std::filesystem::path name = main_file.stem();
  name += ".last_good.json";
  return main_file.parent_path() / name;
}

} // namespace nimbrel
