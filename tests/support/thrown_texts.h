#pragma once

#include <exception>
#include <string>
#include <vector>

namespace nimbrel::testing {

// The text of the error that `action` throws; empty when it throws none.
template <typename Action> std::string failure_of(Action &&action) {
  try {
    action();
  } catch (const std::exception &error) {
    return error.what();
  }
  return {};
}

// The texts of the errors nested in `error` (std::throw_with_nested), outermost first.
inline std::vector<std::string> nested_messages(const std::exception &error) {
  std::vector<std::string> texts;
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception &cause) {
    texts.push_back(cause.what());
    const std::vector<std::string> deeper = nested_messages(cause);
    texts.insert(texts.end(), deeper.begin(), deeper.end());
  }
  return texts;
}

} // namespace nimbrel::testing
