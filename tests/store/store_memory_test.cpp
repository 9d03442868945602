#include <cstdint>

#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/support/allocation_ceiling.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/json_teardown.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/store/store_document.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::AllocationBudget;
using testing::AllocationCeiling;
using testing::logged_events;
using testing::read_text_file;
using testing::write_text_file;

constexpr size_t MIB = 1024 * 1024;
const std::string LAST_GOOD = R"({"cards":[],"sfx":[{"id":"kept"}]})";

// A main file of `cards` title cards that the reading rules keep and `effects` empty
// sound effects, beside a good last-good copy.
std::string write_records_beside_a_copy(size_t cards, size_t effects) {
  const auto list = [](size_t count, const std::string &record) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i)
      text += (i == 0 ? "" : ",") + record;
    return text + "]";
  };
  const std::string text = R"({"cards":)" + list(cards, R"({"style_only":1,"animation_stripped":1})") + R"(,"sfx":)" +
                           list(effects, "{}") + "}";
  write_text_file(local_store_path(), text);
  write_text_file(last_good_store_path(local_store_path()), LAST_GOOD);
  return text;
}

std::string no_memory_text() { return "Cannot allocate memory: '" + local_store_path().string() + "'"; }

// The last-good copy was loaded in place of a main file that did not fit in memory:
// its failure names it, the copy's bytes replace it, and its own are kept aside whole.
void expect_fell_back_to_the_copy(const testing::IsolatedFolders &folders, const Json &loaded,
                                  const std::string &main_text) {
  EXPECT_EQ(loaded["sfx"], Json::array({{{"id", "kept"}}}));
  const auto events = logged_events(folders.log());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "store_load_failed");
  EXPECT_EQ(events[0]["payload"]["exception"], no_memory_text());
  EXPECT_EQ(events[1]["event"], "store_last_good_loaded");
  EXPECT_EQ(read_text_file(local_store_path()), LAST_GOOD);
  EXPECT_EQ(read_text_file(last_good_store_path(local_store_path())), LAST_GOOD);
  std::vector<std::string> aside;
  for (const std::string &name : testing::folder_entries(folders.data()))
    if (name.find(".broken-") != std::string::npos)
      aside.push_back(read_text_file(folders.data() / name));
  ASSERT_EQ(aside.size(), 1u);
  // Compared without printing: a failure would print megabytes.
  EXPECT_TRUE(aside[0] == main_text) << "the main file kept aside is not whole";
}

// A main file that holds a good store but does not fit in the memory left is an
// unreadable one: its failure names it, the last-good copy takes over, and its bytes
// are kept aside whole.
TEST(StoreMemory, AMainFileThatDoesNotFitInMemoryFallsBackToTheLastGoodCopy) {
  testing::IsolatedFolders folders;
  const fs::path main_file = local_store_path();
  const std::string large = R"({"cards":[],"sfx":[{"id":"large","note":")" + std::string(4 << 20, 'x') + "\"}]}";
  write_text_file(main_file, large);
  write_text_file(last_good_store_path(main_file), LAST_GOOD);

  Json loaded;
  {
    const AllocationCeiling ceiling(1 << 20);
    try {
      validated_store_from_path(main_file);
      ADD_FAILURE() << "read within the ceiling";
    } catch (const FileSystemError &error) {
      EXPECT_EQ(error.what(), no_memory_text());
    }
    loaded = load_local_store();
  }
  expect_fell_back_to_the_copy(folders, loaded, large);
}

// Bytes that fit, but a parse that does not: the half-built document gives its memory
// back without asking for more, and the copy takes over. Each record takes more memory
// parsed than as text, so the list outgrows the ceiling long before the text does.
TEST(StoreMemory, AMainFileWhoseParseRunsOutOfMemoryFallsBackToTheLastGoodCopy) {
  testing::IsolatedFolders folders;
  const std::string main_text = write_records_beside_a_copy(0, 100000);
  ASSERT_LT(main_text.size(), MIB / 2);

  Json loaded;
  {
    const AllocationCeiling ceiling(MIB);
    const std::string bytes = read_file_bytes(local_store_path());
    EXPECT_THROW(parse_json_text(bytes), std::bad_alloc);
    loaded = load_local_store();
  }
  expect_fell_back_to_the_copy(folders, loaded, main_text);
}

// The main file's bytes and its parsed document, torn down when they die.
struct ParsedMainFile {
  std::string bytes = read_file_bytes(local_store_path());
  TornDownJson document{parse_json_text(bytes)};
};

// The most memory that reading the main file into its bytes and a parsed document
// takes at once.
size_t parse_peak() {
  read_store_file(local_store_path()); // what a first call makes once is made
  const AllocationBudget watch(SIZE_MAX);
  const ParsedMainFile parsed;
  return watch.peak();
}

// Beyond the parse, the store takes its two lists, one request each; a little more
// goes to its other members.
constexpr size_t RECORDS = 65536;
constexpr size_t STORE_LIST = RECORDS * sizeof(Json);
constexpr size_t LITTLE = 64 * 1024;

// The text is read and parsed within the memory there is, and the store takes its
// title cards, but not its sound effects: both documents, each holding a large list,
// give their memory back without asking for more, and the copy takes over.
TEST(StoreMemory, AMainFileWhoseStoreRunsOutOfMemoryFallsBackToTheLastGoodCopy) {
  testing::IsolatedFolders folders;
  const std::string main_text = write_records_beside_a_copy(RECORDS, RECORDS);
  const size_t parse = parse_peak();

  Json loaded;
  {
    const AllocationBudget budget(parse + STORE_LIST + LITTLE);
    EXPECT_NO_THROW(ParsedMainFile());
    EXPECT_THROW(read_store_file(local_store_path()), FileSystemError);
    loaded = load_local_store();
  }
  expect_fell_back_to_the_copy(folders, loaded, main_text);
}

// Memory for the parse and the store's two lists and little more: the parsed document
// dies without asking for more, and the main file loads.
TEST(StoreMemory, AStoreThatFitsLoadsWithLittleMemoryToSpare) {
  testing::IsolatedFolders folders;
  const std::string main_text = write_records_beside_a_copy(RECORDS, RECORDS);
  const size_t parse = parse_peak();

  Json loaded;
  {
    const AllocationBudget budget(parse + 2 * STORE_LIST + LITTLE);
    loaded = load_local_store();
  }
  EXPECT_EQ(loaded["cards"].size(), RECORDS);
  EXPECT_EQ(loaded["sfx"].size(), RECORDS);
  EXPECT_TRUE(logged_events(folders.log()).empty());
  EXPECT_TRUE(read_text_file(local_store_path()) == main_text) << "the main file changed";
  EXPECT_EQ(testing::folder_entries(folders.data()),
            (std::vector<std::string>{"trial_assets.json", "trial_assets.last_good.json"}));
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
