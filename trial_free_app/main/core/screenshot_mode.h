#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "trial_free_app/main/core/message_box.h"

class QWidget;

// "--render-ui <path>": a picture of the main window is saved shortly after it is
// shown, then the application quits.
namespace nimbrel {

inline constexpr char RENDER_UI_OPTION[] = "--render-ui";
inline constexpr std::chrono::milliseconds RENDER_DELAY{250};
// Exit status when the picture cannot be made.
inline constexpr int RENDER_FAILED_STATUS = 2;

bool is_render_mode(const std::vector<std::string> &arguments);

// Nobody is there to close a box in screenshot mode: while the answerer lives, every
// box prints its title and text on standard error and counts as closed at once (by
// its escape button, else its default one), so the run goes on to the status that
// closing the box leads to.
std::unique_ptr<MessageBoxAnswerer> boxes_on_standard_error();

// Schedules render_and_quit for the path after the option's first occurrence, made
// absolute with links resolved. Without a usable path the reason goes to standard
// error and the application quits with RENDER_FAILED_STATUS.
// `delay` after the event loop starts.
void schedule_render_and_quit(QWidget &window, const std::vector<std::string> &arguments,
                              std::chrono::milliseconds delay = RENDER_DELAY);

// Saves a picture of the window (format from the suffix) and quits with status 0;
// when the folder cannot be made or the picture cannot be written, the reason goes
// to standard error and the status is RENDER_FAILED_STATUS.
void render_and_quit(QWidget &window, const std::filesystem::path &target);

} // namespace nimbrel
