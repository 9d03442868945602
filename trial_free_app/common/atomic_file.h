#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "trial_free_app/common/temporary_names.h"

// File reads and writes that never wait on a FIFO, never follow a link at the name
// they are given, and never leave a half-written target. An existing file is used
// only when it is a regular file; every temporary file is made new under a random
// name. Every function throws FileSystemError naming the path on failure.
namespace nimbrel {

// The whole content of a file as bytes. More than `limit` bytes is an
// InvalidDataError, and nothing past the limit is read (a file that reports a larger
// size is refused before any read). Memory is taken as the bytes arrive, never for a
// size that the file merely reports: std::bad_alloc only when what was read does not fit.
std::string read_file_bytes(const std::filesystem::path &path, size_t limit = SIZE_MAX);

// Whether the file holds exactly `bytes`, read and compared piece by piece.
bool file_holds_bytes(const std::filesystem::path &path, std::string_view bytes);

// Creates or empties `path`, writes `bytes`, checks every write and flushes the
// file to disk before closing it.
void write_file_synced(const std::filesystem::path &path, std::string_view bytes);

// Appends `bytes` to `path` (created when missing) with one append-mode write, so
// that whole lines from two processes never interleave.
void append_to_file(const std::filesystem::path &path, std::string_view bytes);

// Renames `from` onto `to`, replacing it, then flushes the folder on POSIX.
void replace_file(const std::filesystem::path &from, const std::filesystem::path &to);

// Writes all of `bytes` at the current offset of the open descriptor `fd`, resuming
// after short writes and interruptions; errors name `path`, the file it opens.
void write_all_bytes(int fd, std::string_view bytes, const std::filesystem::path &path);

#ifdef _WIN32
// Whether an open handle is a regular file on disk: not a folder, not a link or other
// reparse point, not a device or pipe.
bool is_regular_file_handle(void *handle);
#endif

// Whether `path` itself is a regular file (a link to one is not); never throws.
bool is_regular_file_entry(const std::filesystem::path &path);

// Flushes a folder's entries (a rename done in it) to disk on POSIX; failures are
// ignored, since the rename itself has already succeeded.
void flush_folder(const std::filesystem::path &folder);

// Makes a new, empty regular file at `name_for(token)` for a random token (a name
// that is taken, whatever stands there, is passed over for another) and gives its
// path: the output of a tool that writes it by name.
std::filesystem::path
create_empty_temporary_file(const std::function<std::filesystem::path(std::string_view)> &name_for);

// What a replace waits for. Durable: the new bytes reach the disk before the rename
// and the rename after it, so not even a power cut leaves a short or empty file (for
// the user's data). Atomic only: no flush, so readers and a killed program still see
// the old or the new file whole, and nothing waits on the disk (for diagnostics).
enum class Durability { durable, atomic_only };

// A new `<target>.<random><suffix>` written with `bytes` (and flushed to disk when
// durable). Until it is renamed onto its target it is removed again when this object
// goes away, so a failed write, check or rename leaves no temporary file behind.
class TemporaryFile {
public:
  TemporaryFile(const std::filesystem::path &target, std::string_view bytes, Durability durability,
                std::string_view suffix = TEMPORARY_SUFFIX);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;

  const std::filesystem::path &path() const { return path_; }
  // Renames the file onto its target in one step, replacing it. The folder is not
  // flushed: a durable replace follows with flush_folder.
  void rename_onto_target();

private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  bool pending_ = true;
};

// Replaces `target` whole through a TemporaryFile; durable unless told otherwise.
void write_file_atomically(const std::filesystem::path &target, std::string_view bytes,
                           Durability durability = Durability::durable, std::string_view suffix = TEMPORARY_SUFFIX);

// Copies the regular file `source` to a new `<target>.<random>.tmp` with its permissions and its access and
// modification times (to the nanosecond where the platform keeps them), flushes it to
// disk and renames it onto `target`; a failed copy leaves nothing under either name.
void copy_file_atomically(const std::filesystem::path &source, const std::filesystem::path &target);

// Creates a folder with its missing parents; an existing folder is fine.
void create_folders(const std::filesystem::path &folder);

} // namespace nimbrel
