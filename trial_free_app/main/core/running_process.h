#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

// Whether `process_id` names a running process of the program whose executable's file
// name (its stem on Windows) is `program`. A process whose program the system does not
// tell (another user's, on some systems) counts as that program's: a lock it may hold
// is never taken from it.
bool process_runs_program(int64_t process_id, const std::string &program);

} // namespace nimbrel
