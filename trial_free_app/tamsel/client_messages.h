#pragma once

// What a failed command tells the user. Shown unchanged; there is no English form.
namespace nimbrel {

inline constexpr char MESSAGE_NOT_STARTED[] = "Resolve 免費版內部連線尚未啟動。";
inline constexpr char MESSAGE_NOT_READY[] = "Resolve backend 尚未就緒。";
inline constexpr char MESSAGE_OTHER_VERSION[] =
    "Resolve 免費版 backend 尚未完成更新，為避免使用到其他版本的 Worker，本次操作已停止；請稍後再按一次。";
// Followed by the description of the failure.
inline constexpr char MESSAGE_READ_FAILED[] = "讀取 Resolve backend 回傳資料失敗：";
inline constexpr char MESSAGE_NOT_AN_OBJECT[] = "Resolve backend 回傳資料格式不正確。";
// Followed by the command name.
inline constexpr char MESSAGE_TIMED_OUT[] = "Resolve backend 命令逾時：";
inline constexpr char MESSAGE_COMMAND_FAILED[] = "Resolve backend 執行失敗。";
// Followed by the folder: a bridge folder that is no folder of this user (POSIX).
inline constexpr char MESSAGE_FOREIGN_BRIDGE_FOLDER[] = "Resolve 連線資料夾不屬於目前的使用者，已停止使用：";

} // namespace nimbrel
