#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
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
  if (file_holds_verified_store(main_file))
    return;
  remember_verified_store(main_file, read_store_file(main_file).bytes);
}

bool has_card_list(const Json &document) {
  const auto cards = document.is_object() ? document.find("cards") : document.end();
  return cards != document.end() && cards->is_array();
}

void check_written_temp_file(const fs::path &temp, const std::string &text, const Json &store) {
  const bool is_store = file_holds_bytes(temp, text)
                            ? has_card_list(store)
                            : has_card_list(parse_json_text(read_file_bytes(temp, STORE_FILE_LIMIT)));
  if (!is_store)
    throw RuntimeError(STORE_TEMP_CHECK_ERROR_TEXT);
}

void check_last_good_temp_file(const fs::path &temp, const std::string &text, const Json &store) {
  if (file_holds_bytes(temp, text))
    check_store_document(store);
  else
    read_store_file(temp);
}

// The storage of the bytes last verified for the main file, taken for the new text,
// so that saving a large store neither allocates nor grows a buffer and holds one
// text only. Until the save remembers what it wrote the main file counts as not
// verified: after a save that fails before its rename, the next one checks the main
// file in full.
std::string take_verified_bytes() { return remember_verified_store({}, {}); }

// The main file holds exactly `text` from here on (it was read back before the
// rename): it is remembered as verified, and one flush of the folder makes both
// renames last, also when refreshing the copy failed.
void finish_save(const fs::path &main_file, std::string text) {
  remember_verified_store(main_file, std::move(text));
  flush_folder(main_file.parent_path());
}

// A text that the reading rules would refuse is never written: the next start could
// not load it, nor a last-good copy of it. What fails is the save of this library,
// not a file on disk, which keeps the library as it was.
void check_text_size(const fs::path &main_file, const std::string &text) {
  if (text.size() > STORE_FILE_LIMIT)
    throw RuntimeError("the library to be written would be " + std::to_string(text.size()) +
                       " bytes, over the limit of " + std::to_string(STORE_FILE_LIMIT) + " bytes: '" +
                       path_to_text(main_file) + "'");
}

} // namespace

// Disk flushes: the main file's bytes before its rename, so that a power cut never
// leaves a short or empty main file, and the folder once after both renames. The
// last-good copy's bytes are not flushed on their own: the copy stands in only for a
// main file broken from outside, the main file itself is whole on disk, and the next
// save writes the copy again.
void save_local_store(const Json &store) {
  const fs::path main_file = local_store_path();
  create_folders(main_file.parent_path());
  if (is_existing_file(main_file))
    check_existing_main_file(main_file);

  std::string text = take_verified_bytes();
  write_json_pretty(store, platform_newline(), text);
  check_text_size(main_file, text);
  TemporaryFile main_temp(main_file, text, Durability::durable);
  check_written_temp_file(main_temp.path(), text, store);
  main_temp.rename_onto_target();

  try {
    TemporaryFile last_good_temp(last_good_store_path(main_file), text, Durability::atomic_only);
    check_last_good_temp_file(last_good_temp.path(), text, store);
    last_good_temp.rename_onto_target();
  } catch (...) {
    finish_save(main_file, std::move(text));
    throw;
  }
  finish_save(main_file, std::move(text));
}

} // namespace nimbrel
