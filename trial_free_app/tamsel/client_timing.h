#pragma once

// Time-outs and pauses of one command exchange, in seconds.
namespace nimbrel {

inline constexpr double DEFAULT_EXECUTE_TIMEOUT = 12.0;
inline constexpr double DEFAULT_COMPATIBLE_STATE_TIMEOUT = 4.0;
// The wait for a compatible state inside a command: its time-out, clamped to this range.
inline constexpr double MIN_COMPATIBLE_STATE_WAIT = 0.5;
inline constexpr double MAX_COMPATIBLE_STATE_WAIT = 4.0;
// The wait for the result is the command's time-out, but never shorter than this.
inline constexpr double MIN_RESULT_WAIT = 0.5;
inline constexpr double STATE_POLL_PAUSE = 0.1;
// Between result polls, after a result of another request and after a busy claim.
inline constexpr double RESULT_POLL_PAUSE = 0.05;
// The request is written again this long after the previous write while no result has
// come, at most MAX_RESENDS times.
inline constexpr double RESEND_SPACING = 1.0;
inline constexpr int MAX_RESENDS = 2;

} // namespace nimbrel
