#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/support/allocation_ceiling.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/store/store_document.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::AllocationCeiling;
using testing::logged_events;
using testing::read_text_file;
using testing::write_text_file;

// A main file that holds a good store but does not fit in the memory left is an
// unreadable one: its failure names it, the last-good copy takes over, and its bytes
// are kept aside whole.
TEST(StoreMemory, AMainFileThatDoesNotFitInMemoryFallsBackToTheLastGoodCopy) {
  testing::IsolatedFolders folders;
  const fs::path main_file = local_store_path();
  const std::string large = R"({"cards":[],"sfx":[{"id":"large","note":")" + std::string(4 << 20, 'x') + "\"}]}";
  write_text_file(main_file, large);
  const std::string last_good = R"({"cards":[],"sfx":[{"id":"kept"}]})";
  write_text_file(last_good_store_path(main_file), last_good);
  const std::string no_memory = "Cannot allocate memory: '" + main_file.string() + "'";

  Json loaded;
  {
    const AllocationCeiling ceiling(1 << 20);
    try {
      validated_store_from_path(main_file);
      ADD_FAILURE() << "read within the ceiling";
    } catch (const FileSystemError &error) {
      EXPECT_EQ(error.what(), no_memory);
    }
    loaded = load_local_store();
  }
  EXPECT_EQ(loaded["sfx"][0]["id"], "kept");
  const auto events = logged_events(folders.log());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "store_load_failed");
  EXPECT_EQ(events[0]["payload"]["exception"], no_memory);
  EXPECT_EQ(events[1]["event"], "store_last_good_loaded");
  EXPECT_EQ(read_text_file(main_file), last_good);
  std::vector<std::string> aside;
  for (const std::string &name : testing::folder_entries(folders.data()))
    if (name.find(".broken-") != std::string::npos)
      aside.push_back(read_text_file(folders.data() / name));
  EXPECT_EQ(aside, std::vector<std::string>{large});
}

// A save whose text the reading rules would refuse writes nothing: the store on disk
// stays the one the next start can load. Its error names the size the library would
// have had, not a file on disk.
TEST(StoreMemory, ASaveTooLargeForTheReadingRulesWritesNothing) {
  testing::IsolatedFolders folders;
  Json store = default_store();
  save_local_store(store);
  const std::string saved = read_text_file(local_store_path());
  store["sfx"].push_back(Json{{"id", "huge"}, {"note", std::string(STORE_FILE_LIMIT, 'x')}});
  const std::string size = std::to_string(json_pretty(store, platform_newline()).size());
  try {
    save_local_store(store);
    ADD_FAILURE() << "saved";
  } catch (const RuntimeError &error) {
    EXPECT_EQ(std::string(error.what()), "the library to be written would be " + size +
                                             " bytes, over the limit of 268435456 bytes: '" +
                                             local_store_path().string() + "'");
  }
  EXPECT_EQ(read_text_file(local_store_path()), saved);
  EXPECT_EQ(read_text_file(last_good_store_path(local_store_path())), saved);
  EXPECT_EQ(testing::folder_entries(folders.data()),
            (std::vector<std::string>{"trial_assets.json", "trial_assets.last_good.json"}));
}

} // namespace
} // namespace nimbrel
