/*
 * Checks how a caught exception becomes a report of type, message and chain of causes, and how the
 * bare type name is cut out of a compiler's spelling. The report is built from an exception_ptr,
 * so it also has to cope with thrown values that are no std::exception.
 */
#include "trial_free_app/common/errors.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

TEST(Errors, ReportNamesTheBareTypeAndTheNestedCauses) {
  std::exception_ptr caught;
  try {
    try {
      throw FileSystemError(std::make_error_code(std::errc::no_such_file_or_directory), "/x/last_good.json");
    } catch (...) {
      // throw_with_nested picks up the exception being handled, so it has to be called inside the
      // catch block for the file error to become the cause.
      std::throw_with_nested(RuntimeError("讀取失敗"));
    }
  } catch (...) {
    caught = std::current_exception();
  }
  const ErrorReport report = describe_exception(caught);
  EXPECT_EQ(report.type, "RuntimeError");
  EXPECT_EQ(report.message, "讀取失敗");
  // The innermost cause comes first and the outermost error last, one per line.
  EXPECT_EQ(report.traceback, "FileSystemError: No such file or directory: '/x/last_good.json'\n"
                              "RuntimeError: 讀取失敗");
}

// Type names as GCC's demangler and as MSVC spell them.
TEST(Errors, BareTypeNameFromEitherCompilersSpelling) {
  const std::pair<const char *, const char *> cases[] = {
      {"nimbrel::InvalidDataError", "InvalidDataError"},
      {"class nimbrel::InvalidDataError", "InvalidDataError"},
      {"struct nimbrel::ErrorReport", "ErrorReport"},
      {"std::_Nested_exception<nimbrel::RuntimeError>", "RuntimeError"},
      {"struct std::_With_nested<class nimbrel::TrialBackendError>", "TrialBackendError"},
      {"class std::basic_string<char>", "basic_string"},
      {"std::out_of_range", "out_of_range"},
      {"Plain", "Plain"},
  };
  // Wrappers added for nesting give way to the type inside them, while basic_string<char> just
  // loses its arguments.
  for (const auto &[readable, bare] : cases)
    EXPECT_EQ(bare_type_name(readable), bare) << readable;
}

TEST(Errors, MessagesAreNeverEmpty) {
  EXPECT_STRNE(InvalidDataError("").what(), "");
  EXPECT_STRNE(RuntimeError("").what(), "");
  // An int has no what(), so the report needs a type and message of its own.
  const ErrorReport unknown = describe_exception(std::make_exception_ptr(42));
  EXPECT_EQ(unknown.type, "unknown");
  EXPECT_FALSE(unknown.message.empty());
  EXPECT_EQ(describe_exception(std::make_exception_ptr(std::out_of_range("r"))).type, "out_of_range");
}

} // namespace
} // namespace nimbrel
