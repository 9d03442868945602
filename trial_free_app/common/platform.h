#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel {

#if defined(_WIN32)
inline constexpr bool IS_WINDOWS = true;
inline constexpr bool IS_MACOS = false;
#elif defined(__APPLE__)
inline constexpr bool IS_WINDOWS = false;
inline constexpr bool IS_MACOS = true;
#else
inline constexpr bool IS_WINDOWS = false;
inline constexpr bool IS_MACOS = false;
#endif

// The three platforms the program knows, for rules that differ between them. Functions
// that take one as a value can be exercised for every platform on any machine.
enum class PlatformKind { windows, macos, other };
inline constexpr PlatformKind NATIVE_PLATFORM = IS_WINDOWS ? PlatformKind::windows
                                                : IS_MACOS ? PlatformKind::macos
                                                           : PlatformKind::other;

// The platform's text-file line break.
inline constexpr std::string_view platform_newline() { return IS_WINDOWS ? "\r\n" : "\n"; }

int64_t current_process_id();
std::string host_name();
// One line: operating-system name, release and version.
std::string platform_description();

// The variable's value, or nullopt when it is not in the environment.
std::optional<std::string> environment_value(const char *name);
// The value with white space trimmed; "" when absent.
std::string trimmed_environment_value(const char *name);
// Sets the variable only when it is absent (an empty value counts as present).
void set_environment_default(const char *name, const char *value);
// The user's home folder: off Windows the bytes of HOME as they are, when it is set.
std::string home_folder();

} // namespace nimbrel
