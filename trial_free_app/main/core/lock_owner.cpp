#include "trial_free_app/main/core/lock_owner.h"

#include <vector>

#include <QSysInfo>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/running_mode.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

// The lines of `record` that end in a line break; what follows the last one is not
// taken, since a record is whole only when its last line ends.
std::vector<std::string_view> whole_lines(std::string_view record) {
  std::vector<std::string_view> lines;
  for (size_t end = record.find('\n'); end != std::string_view::npos; end = record.find('\n')) {
    lines.push_back(record.substr(0, end));
    record.remove_prefix(end + 1);
  }
  return lines;
}

// A process id in decimal, without sign or blanks; nullopt for anything else.
std::optional<int64_t> process_id_of(std::string_view text) {
  constexpr size_t MAX_DIGITS = 18;
  if (text.empty() || text.size() > MAX_DIGITS)
    return std::nullopt;
  int64_t value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9')
      return std::nullopt;
    value = value * 10 + (digit - '0');
  }
  return value > 0 ? std::optional<int64_t>(value) : std::nullopt;
}

bool both_given_and_differ(const std::string &a, const std::string &b) { return !a.empty() && !b.empty() && a != b; }

} // namespace

LockOwner this_lock_owner() {
  const fs::path program = executable_path();
  return LockOwner{current_process_id(), path_to_text(IS_WINDOWS ? program.stem() : program.filename()), host_name(),
                   QSysInfo::machineUniqueId().toStdString(), QSysInfo::bootUniqueId().toStdString()};
}

std::string owner_record_text(const LockOwner &owner) {
  return std::to_string(owner.process_id) + "\n" + owner.program + "\n" + owner.host + "\n" + owner.machine_id + "\n" +
         owner.boot_id + "\n";
}

std::optional<LockOwner> parse_owner_record(std::string_view record) {
  const std::vector<std::string_view> lines = whole_lines(record);
  if (lines.size() < 3)
    return std::nullopt;
  const auto process_id = process_id_of(lines[0]);
  if (!process_id)
    return std::nullopt;
  LockOwner owner{*process_id, std::string(lines[1]), std::string(lines[2]), {}, {}};
  if (lines.size() > 3)
    owner.machine_id = lines[3];
  if (lines.size() > 4)
    owner.boot_id = lines[4];
  return owner;
}

OwnerStanding owner_standing(const LockOwner &named, const LockOwner &here, const ProcessCheck &runs) {
  if (named.host != here.host || both_given_and_differ(named.machine_id, here.machine_id))
    return OwnerStanding::elsewhere;
  if (both_given_and_differ(named.boot_id, here.boot_id))
    return OwnerStanding::gone;
  return runs(named.process_id, named.program) ? OwnerStanding::running_here : OwnerStanding::gone;
}

} // namespace nimbrel
