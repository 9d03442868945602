/*
 * Checks the text record that names the holder of a lock, and the verdict on whether that holder
 * still runs. The first two tests cover writing and parsing a record; the third gives
 * owner_standing two made-up owners and a callback in place of a real look at the processes, so
 * the result does not depend on what runs on the machine.
 */
#include "trial_free_app/main/core/lock_owner.h"

#include <gtest/gtest.h>

#include "trial_free_app/common/platform.h"

namespace nimbrel {
namespace {

TEST(LockOwner, ARecordReadsBackAsItsOwner) {
  const LockOwner owner = this_lock_owner();
  const auto read = parse_owner_record(owner_record_text(owner));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->process_id, current_process_id());
  EXPECT_EQ(read->program, owner.program);
  EXPECT_EQ(read->host, host_name());
  EXPECT_EQ(read->machine_id, owner.machine_id);
  EXPECT_EQ(read->boot_id, owner.boot_id);
}

// A record is whole once the host's line has ended; what a killed writer or a
// garbled file leaves names no owner.
TEST(LockOwner, OnlyAWholeRecordNamesAnOwner) {
  // The lines are process id, program and host; machine and boot ids may be missing. A host
  // without its line end may be cut short, so it does not count. The id has to be plain digits
  // above zero that fit its type: a sign, a leading space or twenty nines are refused, and so are
  // "\r\n" line ends. The last record gives its length because it contains a zero byte.
  const std::vector<std::pair<std::string, bool>> records = {{"", false},
                                                             {"4242\nOstrand\nhost", false},
                                                             {"4242\nOstrand\n", false},
                                                             {"4242\nOstrand\nhost\n", true},
                                                             {"4242\nOstrand\nhost\nmachine\nboot\n", true},
                                                             {"4242\r\nOstrand\r\nhost\r\n", false},
                                                             {"-4242\nOstrand\nhost\n", false},
                                                             {"0\nOstrand\nhost\n", false},
                                                             {" 4242\nOstrand\nhost\n", false},
                                                             {"99999999999999999999\nOstrand\nhost\n", false},
                                                             {std::string("\xff\xfe\0\n\n\n", 6), false}};
  for (const auto &[record, whole] : records) {
    SCOPED_TRACE(record);
    EXPECT_EQ(parse_owner_record(record).has_value(), whole);
  }
}

TEST(LockOwner, WhereTheNamedProgramStands) {
  const LockOwner here{100, "Ostrand", "desk", "machine-a", "boot-1"};
  struct Case {
    std::string name;
    LockOwner named;
    bool runs;
    OwnerStanding standing;
  };
  // An id can be given to another program after a restart, so boot-0 against boot-1 means gone
  // although the callback says it runs. Empty ids are not held against an owner: the host name and
  // the callback then decide. A different machine id outweighs an equal host name and boot id.
  const std::vector<Case> cases = {
      {"running here", {7, "Ostrand", "desk", "machine-a", "boot-1"}, true, OwnerStanding::running_here},
      {"ended here", {7, "Ostrand", "desk", "machine-a", "boot-1"}, false, OwnerStanding::gone},
      {"an older record without ids", {7, "Ostrand", "desk", "", ""}, true, OwnerStanding::running_here},
      {"before the machine started anew", {7, "Ostrand", "desk", "machine-a", "boot-0"}, true, OwnerStanding::gone},
      {"another host", {7, "Ostrand", "laptop", "machine-b", "boot-9"}, false, OwnerStanding::elsewhere},
      {"another machine of the same host name",
       {7, "Ostrand", "desk", "machine-b", "boot-1"},
       true,
       OwnerStanding::elsewhere}};
  for (const Case &each : cases) {
    SCOPED_TRACE(each.name);
    int64_t asked = 0;
    const auto runs = [&](int64_t process_id, const std::string &program) {
      asked = process_id;
      EXPECT_EQ(program, "Ostrand");
      return each.runs;
    };
    EXPECT_EQ(owner_standing(each.named, here, runs), each.standing);
    // For the other standings it is left open whether the callback was asked at all.
    if (each.standing == OwnerStanding::running_here) {
      EXPECT_EQ(asked, 7);
    }
  }
}

} // namespace
} // namespace nimbrel
