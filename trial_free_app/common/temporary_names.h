#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The names of temporary files: `<target>.<token><suffix>` beside the target, where
// the token is 16 lower-case hex digits from the system's random source.
namespace nimbrel {

inline constexpr char TEMPORARY_SUFFIX[] = ".tmp";
inline constexpr size_t TEMPORARY_TOKEN_LENGTH = 16;

// The token of the `attempt`-th name (1, 2, ...) that one new temporary file tries.
std::string temporary_token(int attempt);

// Whether `text` is not empty and holds only the digits 0 to 9 and a to f, as the
// random and hashed parts of the program's file names do.
bool is_lower_hex_text(std::string_view text);

// Whether `text` is a token as temporary_token makes it: 16 lower-case hex digits.
bool is_temporary_token(std::string_view text);

// `<target>.<token><suffix>` beside the target: a temporary file's name.
std::filesystem::path temporary_path(const std::filesystem::path &target, std::string_view token,
                                     std::string_view suffix = TEMPORARY_SUFFIX);

// The target's name in a temporary file's name `<target>.<token><suffix>`, when the
// name has that form with a token of temporary_token's kind and a non-empty target.
std::optional<std::string_view> temporary_target_name(std::string_view name,
                                                      std::string_view suffix = TEMPORARY_SUFFIX);

#ifdef NIMBREL_TEST_SEAMS
// Only in a build that builds the tests (a release build has none of this): tokens
// for the tests, which put something in a temporary file's way.

// Gives the token for an attempt, or nullopt for a random one.
using TemporaryTokenSource = std::function<std::optional<std::string>(int attempt)>;

// Tokens come from `source` until it is reset with an empty one. Every copy of this
// code (each shared library links its own) keeps its own source, which only code in
// the process can set: the shared libraries export a setter of their copy for the
// tests. The program never sets one.
void set_temporary_token_source(TemporaryTokenSource source);
#endif

} // namespace nimbrel
