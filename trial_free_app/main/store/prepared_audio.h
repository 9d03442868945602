#pragma once

#include <filesystem>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/store/ffmpeg_runner.h"

namespace nimbrel {

inline constexpr char MISSING_SOURCE_ERROR_TEXT[] = "找不到準備插入的音效：";
inline constexpr char MISSING_FFMPEG_ERROR_TEXT[] = "免費版 EXE 缺少音效處理工具 ffmpeg。";
inline constexpr char AUDIO_PROCESSING_ERROR_TEXT[] = "套用音效音量失敗。";

// The file to insert for a sound-effect record: its playable source itself when it
// has no mark range and its gain rounds to zero, else a 48 kHz stereo 16-bit WAV that
// ffmpeg cut to the range with the gain applied, kept in the prepared-audio cache and
// reused while it passes the WAV test and holds audio. RuntimeError with one of the
// texts above when there is no source, no ffmpeg, or no usable result (also a WAV
// without a sample, from a range that starts past the end of the sound); other
// errors pass through.
std::filesystem::path prepare_sfx_audio_file(const Json &asset,
                                             double timeout_seconds = PREPARED_AUDIO_FFMPEG_TIMEOUT_SECONDS);

} // namespace nimbrel
