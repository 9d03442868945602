#pragma once

// The texts the insert shortcut shows or returns, in zh-TW; the dialog translation
// gives the English ones.
namespace nimbrel {

inline constexpr char SHORTCUT_KEY_NAME[] = "shortcut_insert_timeline";

inline constexpr char MAC_UNSUPPORTED_KEY_MESSAGE[] = "macOS 目前只支援英數鍵、方向鍵與 F1-F20 類型的快捷鍵。";
inline constexpr char MAC_COMPONENT_MISSING_MESSAGE[] = "macOS 系統快捷鍵元件載入失敗。";
inline constexpr char WINDOWS_UNSUPPORTED_KEY_MESSAGE[] = "Windows 版目前只支援英數鍵、方向／編輯鍵與 F1-F24 快捷鍵。";
inline constexpr char WINDOWS_REFUSED_CODE_PREFIX[] = "系統無法註冊快捷鍵（錯誤碼 ";
inline constexpr char WINDOWS_REFUSED_CODE_SUFFIX[] = "），這組鍵可能已被其他程式占用。";
inline constexpr char WINDOWS_REFUSED_MESSAGE[] = "系統無法註冊快捷鍵，這組鍵可能已被其他程式占用。";

inline constexpr char SHORTCUT_REGISTRATION_FAILED_TITLE[] = "快捷鍵註冊失敗";
inline constexpr char SHORTCUT_SAVE_FAILED_TITLE[] = "快捷鍵儲存失敗";

} // namespace nimbrel
