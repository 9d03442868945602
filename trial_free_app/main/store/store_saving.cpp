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

void save_local_store(const Json &store) {
  const fs::path main_file = local_store_path();
  create_folders(main_file.parent_path());
  if (is_existing_file(main_file))
    check_existing_main_file(main_file);

  const std::string text = json_pretty(store);
  const fs::path main_temp = process_temp_path(main_file);
  write_file_synced(main_temp, text);
  check_written_temp_file(main_temp, text, store);
  replace_file(main_temp, main_file);

  // The new main file holds exactly `text`: it was read back before the rename.
  const fs::path last_good = last_good_store_path(main_file);
  const fs::path last_good_temp = process_temp_path(last_good);
  write_file_synced(last_good_temp, text);
  check_last_good_temp_file(last_good_temp, text, store);
  remember_verified_store(main_file, text);
  replace_file(last_good_temp, last_good);
}

} // namespace nimbrel
