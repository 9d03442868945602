/*
 * Pins down which file names count as the program's own temporary files: a table of near misses
 * fixes the exact shape, then a freshly made name is read back to its target.
 */
#include "trial_free_app/common/temporary_names.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

TEST(TemporaryNames, TheTargetComesOnlyFromANameOfTheProgramsOwnShape) {
  const struct {
    const char *name, *suffix;
    // Empty when the name must be refused; otherwise what is left before the dot, the 16
    // lower-case hex digits and the suffix.
    std::optional<std::string_view> target;
  } cases[] = {
      {"a.json.0123456789abcdef.tmp", ".tmp", "a.json"},
      {"x.0123456789abcdef.tessora_trial_tmp", ".tessora_trial_tmp", "x"},
      {"a.json.0123456789abcdef", "", "a.json"},
      {".0123456789abcdef.tmp", ".tmp", std::nullopt},        // no target
      {"a.json.0123456789ABCDEF.tmp", ".tmp", std::nullopt},  // upper case
      {"a.json.0123456789abcde.tmp", ".tmp", std::nullopt},   // 15 digits
      {"a.json.0123456789abcdef0.tmp", ".tmp", std::nullopt}, // 17 digits
      {"a.json.4194305.tmp", ".tmp", std::nullopt},           // a process id
      {"a.json_0123456789abcdef.tmp", ".tmp", std::nullopt},  // no dot before the token
      {"a.json.0123456789abcdef.tmp.keep", ".tmp", std::nullopt},
      {"a.json.0123456789abcdef.tmp", ".tessora_trial_tmp", std::nullopt},
  };
  for (const auto &example : cases)
    EXPECT_EQ(temporary_target_name(example.name, example.suffix), example.target) << example.name;
  // Neither call names a suffix, so their defaults must agree. The temporary string lives only
  // until this comparison ends.
  EXPECT_EQ(temporary_target_name(temporary_path("f.txt", temporary_token(1)).string()),
            std::optional<std::string_view>("f.txt"));
  // Equal arguments must still give different tokens.
  EXPECT_NE(temporary_token(1), temporary_token(1));
}

} // namespace
} // namespace nimbrel
