/*
 * Compile-time values shared across the application: interface language codes, window sizes, file
 * names, and the identifiers and key masks of the system-wide shortcut.
 */
#pragma once

#include <cstdint>

#include "trial_free_app/common/platform.h"

// Library-wide constants of the application.
namespace nimbrel {

inline constexpr char UI_LANGUAGE_ZH_TW[] = "zh-TW";
inline constexpr char UI_LANGUAGE_EN[] = "en";

inline constexpr int WINDOW_WIDTH = 520;
inline constexpr int WINDOW_HEIGHT = 720;
inline constexpr int MIN_WINDOW_WIDTH = 420;
inline constexpr int MIN_WINDOW_HEIGHT = 420;
inline constexpr char APP_VERSION[] = "trial-add-card-context-v2";
inline constexpr char RUNTIME_LOG_NAME[] = "Tessora_trial_test.log";
inline constexpr char LATEST_RESULT_NAME[] = "Tessora_trial_LATEST_RESULT.json";
inline constexpr char DEFAULT_INSERT_SHORTCUT[] = "Ctrl+Alt+1";

// IS_WINDOWS and IS_MACOS come from the common platform header.

inline constexpr int32_t HOTKEY_ID_INSERT = 45329; // 0xB111
// CoreGraphics state id for the combined state of the event sources in the login session.
inline constexpr int32_t MAC_EVENT_SOURCE_COMBINED_SESSION = 0;
inline constexpr uint64_t MAC_MODIFIER_SHIFT = 0x20000;
inline constexpr uint64_t MAC_MODIFIER_CONTROL = 0x40000;
inline constexpr uint64_t MAC_MODIFIER_ALTERNATE = 0x80000;
inline constexpr uint64_t MAC_MODIFIER_COMMAND = 0x100000;
// The four modifier bits do not overlap, so their union is 0x1E0000. Masking a flags value with it
// drops other state, such as Caps Lock, before a comparison.
inline constexpr uint64_t MAC_RELEVANT_MODIFIERS =
    MAC_MODIFIER_SHIFT | MAC_MODIFIER_CONTROL | MAC_MODIFIER_ALTERNATE | MAC_MODIFIER_COMMAND;

} // namespace nimbrel
