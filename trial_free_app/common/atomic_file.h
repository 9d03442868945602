#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File writes that never leave a half-written target. Every function throws
// FileSystemError naming the path on failure.
namespace nimbrel {

// The whole content of a file as bytes.
std::string read_file_bytes(const std::filesystem::path &path);

// Creates or truncates `path`, writes `bytes`, checks every write and flushes the
// file to disk before closing it.
void write_file_synced(const std::filesystem::path &path, std::string_view bytes);

// Appends `bytes` to `path` (created when missing) with one append-mode write, so
// that whole lines from two processes never interleave.
void append_to_file(const std::filesystem::path &path, std::string_view bytes);

// Renames `from` onto `to`, replacing it, then flushes the folder on POSIX.
void replace_file(const std::filesystem::path &from, const std::filesystem::path &to);

// `<target>.<pid>.tmp` beside the target.
std::filesystem::path process_temp_path(const std::filesystem::path &target);

// Writes `<target>.<pid>.tmp` and renames it onto `target`.
void write_file_atomically(const std::filesystem::path &target, std::string_view bytes);

// Copies `source` to `<target>.<pid>.tmp` with its permissions and its access and
// modification times (to the nanosecond where the platform keeps them), flushes it to
// disk and renames it onto `target`; a failed copy leaves nothing under either name.
void copy_file_atomically(const std::filesystem::path &source, const std::filesystem::path &target);

// Creates a folder with its missing parents; an existing folder is fine.
void create_folders(const std::filesystem::path &folder);

} // namespace nimbrel
