/*
 * Turns exceptions into text: the error classes replace an empty message with a fallback, and
 * describe_exception gathers type, message and traceback into a report. An exception_ptr cannot be
 * inspected directly, so the functions that take one rethrow it and read it in a catch block. The
 * pointer must not be null, because rethrowing a null one is undefined behaviour.
 */
#include "trial_free_app/common/errors.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "trial_free_app/common/paths.h"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define NIMBREL_HAS_CXXABI 1
#endif

namespace nimbrel {
namespace {

std::string non_empty(std::string message, const char *fallback) {
  return message.empty() ? std::string(fallback) : message;
}

// Drops the "class " or "struct " that MSVC's type names begin with.
std::string without_type_keyword(std::string text) {
  for (const std::string_view keyword : {"class ", "struct "})
    if (text.compare(0, keyword.size(), keyword) == 0)
      text.erase(0, keyword.size());
  return text;
}

// The type's name as source spells it: demangled where the C++ ABI library offers it
// (GCC, Clang, MinGW), else the compiler's readable name (MSVC).
std::string readable_type_name(const std::type_info &type) {
#ifdef NIMBREL_HAS_CXXABI
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it fails,
  // the raw type.name() below is returned.
  std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status == 0 && name)
    return name.get();
#endif
  return type.name();
}

// std::throw_with_nested throws a wrapper of the library (std::_Nested_exception<T>,
// std::_With_nested<T>, ...): its template argument is the type that was thrown.
std::string unwrapped_nested_type(std::string text) {
  // "ested" matches both `_Nested_exception` and `_With_nested`. In "std::_Nested_exception<int>"
  // the bracket is at 22 and the size is 27, so substr(23, 3) gives "int".
  const auto open = text.find('<');
  if (text.compare(0, 5, "std::") == 0 && open != std::string::npos && text.back() == '>' &&
      text.substr(0, open).find("ested") != std::string::npos)
    return without_type_keyword(text.substr(open + 1, text.size() - open - 2));
  return text;
}

std::string with_path(const std::string &description, const std::filesystem::path &path) {
  return non_empty(description, "file system error") + ": '" + path_to_text(path) + "'";
}

// Walks an error and its nested causes, outermost first.
void collect_chain(std::exception_ptr error, std::vector<std::string> &lines) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    lines.push_back(exception_type_name(e) + ": " + non_empty(e.what(), "error"));
    try {
      // Throws the stored cause if `e` carries one, and the handler below recurses on it;
      // otherwise it returns and the chain ends.
      std::rethrow_if_nested(e);
    } catch (...) {
      collect_chain(std::current_exception(), lines);
    }
  } catch (...) {
    lines.push_back("unknown: unknown error");
  }
}

} // namespace

InvalidDataError::InvalidDataError(const std::string &message)
    : std::runtime_error(non_empty(message, "invalid data")) {}

FileSystemError::FileSystemError(std::error_code code, const std::filesystem::path &path)
    : std::runtime_error(with_path(code.message(), path)) {}

FileSystemError::FileSystemError(const std::string &description, const std::filesystem::path &path)
    : std::runtime_error(with_path(description, path)) {}

FileSystemError::FileSystemError(const std::string &message)
    : std::runtime_error(non_empty(message, "file system error")) {}

FileSystemError FileSystemError::from_errno(const std::filesystem::path &path) {
  // errno must still hold the value of the failed call, so no other library call may come between
  // that call and this one.
  return FileSystemError(std::error_code(errno, std::generic_category()), path);
}

RuntimeError::RuntimeError(const std::string &message) : std::runtime_error(non_empty(message, "runtime error")) {}

std::string bare_type_name(std::string readable_name) {
  std::string text = unwrapped_nested_type(without_type_keyword(std::move(readable_name)));
  // Template arguments are cut before the namespace because they may contain "::" themselves:
  // "a::Box<b::Item>" becomes "a::Box", then "Box". The other order would leave "Item>".
  if (const auto template_start = text.find('<'); template_start != std::string::npos)
    text.erase(template_start);
  if (const auto scope = text.rfind("::"); scope != std::string::npos)
    text.erase(0, scope + 2);
  return text;
}

std::string exception_type_name(const std::exception &error) {
  // typeid on a reference to a polymorphic class gives the dynamic type, so a derived error caught
  // as std::exception keeps its own name.
  return bare_type_name(readable_type_name(typeid(error)));
}

std::string exception_message(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return non_empty(e.what(), "error");
  } catch (...) {
    return "unknown error";
  }
}

ErrorReport describe_exception(std::exception_ptr error) {
  ErrorReport report;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    report.type = exception_type_name(e);
  } catch (...) {
    report.type = "unknown";
  }
  report.message = exception_message(error);
  std::vector<std::string> chain;
  collect_chain(error, chain);
  // The chain is listed outermost first; walking it backwards puts the root cause on the first
  // line and the error that was caught on the last.
  for (auto line = chain.rbegin(); line != chain.rend(); ++line) {
    if (!report.traceback.empty())
      report.traceback += '\n';
    report.traceback += *line;
  }
  return report;
}

} // namespace nimbrel
