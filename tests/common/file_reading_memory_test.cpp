#include <gtest/gtest.h>

#include "tests/support/allocation_ceiling.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::AllocationCeiling;

constexpr size_t MIB = 1024 * 1024;
constexpr uint64_t TERABYTE = 1ULL << 40;

// A sparse file: it reports `size` bytes of zeros and takes no disk.
fs::path sparse_file(const testing::TempDir &dir, uint64_t size) {
  const fs::path path = dir / "sparse";
  testing::write_text_file(path, "");
  fs::resize_file(path, size);
  return path;
}

// A bounded read refuses a file that reports more than its limit before taking
// memory for it.
TEST(ReadFileBytesMemory, ALimitRefusesAHugeFileWithoutTakingItsSize) {
  testing::TempDir dir;
  const fs::path huge = sparse_file(dir, TERABYTE);
  const AllocationCeiling watch(TERABYTE * 2); // records only
  EXPECT_THROW(read_file_bytes(huge, MIB), InvalidDataError);
  EXPECT_LT(watch.largest_request(), MIB);
}

// Without a limit, memory is taken as the bytes arrive: where it runs out, the read
// fails at the step past what fits, never at the size the file reports.
TEST(ReadFileBytesMemory, WithoutALimitMemoryGrowsWithTheBytesRead) {
  testing::TempDir dir;
  const fs::path huge = sparse_file(dir, TERABYTE);
  const size_t ceiling = 48 * MIB;
  const AllocationCeiling watch(ceiling);
  EXPECT_THROW(read_file_bytes(huge), std::bad_alloc);
  EXPECT_GT(watch.largest_request(), ceiling);
  EXPECT_LE(watch.largest_request(), 2 * ceiling + 1);
}

// Past the first reservation the text still grows to the whole file.
TEST(ReadFileBytesMemory, AFileLargerThanTheFirstReservationIsReadWhole) {
  testing::TempDir dir;
  const fs::path file = sparse_file(dir, 40 * MIB);
  append_to_file(file, "end");
  const std::string bytes = read_file_bytes(file);
  ASSERT_EQ(bytes.size(), 40 * MIB + 3);
  EXPECT_EQ(bytes.find_first_not_of('\0'), 40 * MIB);
  EXPECT_EQ(bytes.substr(40 * MIB), "end");
}

} // namespace
} // namespace nimbrel
