#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/store/store_document.h"
#include "trial_free_app/main/store/verified_store_bytes.h"

// The checks below read every written file back. When the bytes on disk are exactly
// the text that was written, parsing them again would give the document itself
// (the text form is exact), so the document is checked in place of a second parse;
// any other bytes are parsed and checked in full.
namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// A main file that does not read as a store is never overwritten.
void check_existing_main_file(const fs::path &main_file) {
  std::string bytes = read_file_bytes(main_file);
  if (is_verified_store(main_file, bytes))
    return;
  store_from_text(bytes);
  remember_verified_store(main_file, std::move(bytes));
}

bool has_card_list(const Json &document) {
  const auto cards = document.is_object() ? document.find("cards") : document.end();
  return cards != document.end() && cards->is_array();
}

void check_written_temp_file(const fs::path &temp, const std::string &text, const Json &store) {
  const std::string bytes = read_file_bytes(temp);
  const bool is_store = bytes == text ? has_card_list(store) : has_card_list(parse_json_text(bytes));
  if (!is_store)
    throw RuntimeError(STORE_TEMP_CHECK_ERROR_TEXT);
}

void check_last_good_temp_file(const fs::path &temp, const std::string &text, const Json &store) {
  const std::string bytes = read_file_bytes(temp);
  if (bytes == text)
    check_store_document(store);
  else
    store_from_text(bytes);
}

} // namespace

// Both files are flushed to disk before their renames, so a power cut leaves each of
// them old or new but whole (the copy is the way back when the main file breaks);
// one flush of the folder then makes both renames last, also when the copy fails.
void save_local_store(const Json &store) {
  const fs::path main_file = local_store_path();
  create_folders(main_file.parent_path());
  if (is_existing_file(main_file))
    check_existing_main_file(main_file);

  const std::string text = json_pretty(store);
  TemporaryFile main_temp(main_file, text, Durability::durable);
  check_written_temp_file(main_temp.path(), text, store);
  main_temp.rename_onto_target();

  // The new main file holds exactly `text`: it was read back before the rename.
  try {
    TemporaryFile last_good_temp(last_good_store_path(main_file), text, Durability::durable);
    check_last_good_temp_file(last_good_temp.path(), text, store);
    remember_verified_store(main_file, text);
    last_good_temp.rename_onto_target();
  } catch (...) {
    flush_folder(main_file.parent_path());
    throw;
  }
  flush_folder(main_file.parent_path());
}

} // namespace nimbrel
