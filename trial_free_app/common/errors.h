#pragma once

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// Error kinds shared by every part of the program. They keep default visibility so
// that a catch in one shared library matches a throw in the other.
#ifdef _WIN32
#define NIMBREL_VISIBLE
#else
#define NIMBREL_VISIBLE __attribute__((visibility("default")))
#endif

namespace nimbrel {

// Content that is not UTF-8, not JSON, not of the expected shape, or a value that
// cannot be converted.
class NIMBREL_VISIBLE InvalidDataError : public std::runtime_error {
public:
  explicit InvalidDataError(const std::string &message);
};

// A file or folder that cannot be read, written, created or moved into place. The
// message is the platform's description followed by the path.
class NIMBREL_VISIBLE FileSystemError : public std::runtime_error {
public:
  FileSystemError(std::error_code code, const std::filesystem::path &path);
  FileSystemError(const std::string &description, const std::filesystem::path &path);
  explicit FileSystemError(const std::string &message);
  // The error of the last failed C library call (errno).
  static FileSystemError from_errno(const std::filesystem::path &path);
};

// Any other failure, carrying one user-readable text.
class NIMBREL_VISIBLE RuntimeError : public std::runtime_error {
public:
  explicit RuntimeError(const std::string &message);
};

// What the event log records of an error.
struct ErrorReport {
  std::string type;      // bare class name, without namespace
  std::string message;   // the error's text
  std::string traceback; // one line per nested cause, innermost first, ending with "Type: message"
};

ErrorReport describe_exception(std::exception_ptr error);
std::string exception_type_name(const std::exception &error);
// The bare class name in a type name as a compiler spells it, demangled
// ("nimbrel::InvalidDataError") or MSVC's ("class nimbrel::InvalidDataError"); the
// wrapper of std::throw_with_nested gives the type it wraps.
std::string bare_type_name(std::string readable_name);
// Message text of any exception, never empty.
std::string exception_message(std::exception_ptr error);

} // namespace nimbrel
