#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The owner that a data folder's lock file names: written into the file by the program
// that holds it, in the layout of QLockFile (process id, program name, host, machine
// and boot ids, one a line), so that a version of this program that locks with
// QLockFile sees a running owner. Where the folder's file system gives no locks, the
// record alone tells a running owner from a file left behind.
namespace nimbrel {

struct LockOwner {
  int64_t process_id = 0;
  std::string program; // the executable's file name; its stem on Windows
  std::string host;
  std::string machine_id; // empty when the system gives none
  std::string boot_id;    // empty when the system gives none
};

// This process, as its lock file names it.
LockOwner this_lock_owner();

std::string owner_record_text(const LockOwner &owner);

// The owner that the bytes of a lock file name; nullopt when they name none: empty,
// cut short before the end of the host's line, or garbled.
std::optional<LockOwner> parse_owner_record(std::string_view record);

enum class OwnerStanding {
  running_here, // a running program on this machine
  elsewhere,    // a program on another machine, which may be running there
  gone          // nothing runs under that name here: the file was left behind
};

// Whether `process_id` is a running process of the program named `program`.
using ProcessCheck = std::function<bool(int64_t process_id, const std::string &program)>;

// Where the program that `named` names stands, seen from the machine of `here`. The
// machine is one when the host names agree and, where both records give one, so do
// the machine ids; a machine that started anew since (another boot id) runs nothing
// of before.
OwnerStanding owner_standing(const LockOwner &named, const LockOwner &here, const ProcessCheck &runs);

} // namespace nimbrel
