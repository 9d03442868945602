#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "trial_free_app/common/json_teardown.h"
#include "trial_free_app/common/json_text.h"

// The reading rules of the store document, shared by loading and saving.
namespace nimbrel {

// The largest store file that is read. A library in real use stays far below it: a
// record takes one or two kilobytes, so this holds well over a hundred thousand of them,
// and every change saves the whole file. A larger file (a sparse file of a terabyte,
// say) is an unreadable one, never read into memory.
inline constexpr size_t STORE_FILE_LIMIT = 256 * 1024 * 1024;

// The bytes of a store file and the store that they hold by the reading rules. The
// store is torn down when it dies (tear_down_json): a store file may die while memory
// runs short.
struct StoreFile {
  std::string bytes;
  TornDownJson store;
};

// Reads a store file whole. FileSystemError when it cannot be read or does not fit in
// memory; InvalidDataError when it holds more than STORE_FILE_LIMIT bytes or is no store.
StoreFile read_store_file(const std::filesystem::path &path);

// Parses store text and applies the reading rules.
Json store_from_text(std::string_view text);

// Throws exactly what store_from_text would throw for the text of `document`, without
// building the normalized copy.
void check_store_document(const Json &document);

} // namespace nimbrel
