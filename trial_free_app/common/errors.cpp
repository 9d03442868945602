#include "trial_free_app/common/errors.h"

#include <cerrno>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <vector>

#include "trial_free_app/common/paths.h"

namespace nimbrel {
namespace {

std::string non_empty(std::string message, const char *fallback) {
  return message.empty() ? std::string(fallback) : message;
}

std::string demangled(const std::type_info &type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string text = (status == 0 && name) ? name.get() : type.name();
  // std::throw_with_nested wraps the thrown type; report the type that was thrown.
  constexpr std::string_view nested = "std::_Nested_exception<";
  if (text.compare(0, nested.size(), nested) == 0 && text.back() == '>')
    text = text.substr(nested.size(), text.size() - nested.size() - 1);
  if (const auto template_start = text.find('<'); template_start != std::string::npos)
    text.erase(template_start);
  if (const auto scope = text.rfind("::"); scope != std::string::npos)
    text.erase(0, scope + 2);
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
  return FileSystemError(std::error_code(errno, std::generic_category()), path);
}

RuntimeError::RuntimeError(const std::string &message) : std::runtime_error(non_empty(message, "runtime error")) {}

std::string exception_type_name(const std::exception &error) { return demangled(typeid(error)); }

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
  for (auto line = chain.rbegin(); line != chain.rend(); ++line) {
    if (!report.traceback.empty())
      report.traceback += '\n';
    report.traceback += *line;
  }
  return report;
}

} // namespace nimbrel
