/*
 * Saves a picture of the window to a path from the command line and ends the program.
 * schedule_render_and_quit() settles the path at once and starts a timer; render_and_quit() then
 * grabs the window, encodes it and writes the file. An exception in either step leads to
 * fail_render(), which prints the reason and queues an exit with the failure status. For runs
 * without a user, boxes_on_standard_error() supplies an answerer that prints message boxes and
 * picks a button for them.
 */
#include "trial_free_app/main/core/screenshot_mode.h"

#include <algorithm>
#include <cstdio>

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/unhandled_error.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

void fail_render(const std::string &reason) {
  std::fprintf(stderr, "Cannot save the window picture: %s\n", reason.c_str());
  std::fflush(stderr);
  // The loop may not run yet; exit() only ends a running one.
  QTimer::singleShot(0, qApp, guarded_slot([] { QCoreApplication::exit(RENDER_FAILED_STATUS); }));
}

fs::path render_target(const std::vector<std::string> &arguments) {
  const auto option = std::find(arguments.begin(), arguments.end(), RENDER_UI_OPTION);
  // The option as the last argument has no path after it and is an error; otherwise the next
  // argument is taken as the path, whatever it looks like.
  if (option == arguments.end() || option + 1 == arguments.end())
    throw RuntimeError(std::string(RENDER_UI_OPTION) + " needs the path of the picture to save");
  return canonical_path(path_from_text(*(option + 1)));
}

// The picture is made in memory and written by path, so a path whose bytes are not
// UTF-8 (which a QString cannot carry) is saved where it names.
void save_picture(QWidget &window, const fs::path &target) {
  create_folders(target.parent_path());
  // The extension chooses the image format: ".PNG" loses its dot and becomes "png". The writer
  // sees only a memory buffer and has no file name to infer a format from, so a path without an
  // extension fails in write().
  const QByteArray format = QString::fromStdString(path_to_text(target.extension())).mid(1).toLower().toUtf8();
  QBuffer picture;
  picture.open(QIODevice::WriteOnly);
  QImageWriter writer(&picture, format);
  if (!writer.write(window.grab().toImage()))
    throw RuntimeError(writer.errorString().toStdString() + ": '" + path_to_text(target) + "'");
  write_file_atomically(target, std::string_view(picture.data().constData(), picture.data().size()));
}

// The button that Escape would press: the box's own, a lone button, or the one
// button that rejects or says no.
QAbstractButton *escape_button(const QMessageBox &box) {
  const QList<QAbstractButton *> buttons = box.buttons();
  if (box.escapeButton() != nullptr || buttons.size() == 1)
    return box.escapeButton() != nullptr ? box.escapeButton() : buttons.front();
  // A role counts only when exactly one button has it. Save, Discard and Cancel give Cancel by its
  // reject role; Yes and No have no reject button, so the second pass gives No. Two buttons of the
  // same role are ambiguous and are passed over.
  for (const QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
    QList<QAbstractButton *> found;
    for (QAbstractButton *button : buttons)
      if (box.buttonRole(button) == role)
        found.append(button);
    if (found.size() == 1)
      return found.front();
  }
  return nullptr;
}

QMessageBox::StandardButton closed_unattended(QMessageBox &box) {
  std::fprintf(stderr, "%s\n%s\n", box.windowTitle().toStdString().c_str(), box.text().toStdString().c_str());
  std::fflush(stderr);
  QAbstractButton *button = escape_button(box);
  // Without a clear way to cancel, the default button answers; NoButton is returned when there is
  // none either.
  if (button == nullptr)
    button = box.defaultButton();
  return button != nullptr ? box.standardButton(button) : QMessageBox::NoButton;
}

} // namespace

// The caller must keep the returned object for as long as boxes should be answered this way;
// destroying it brings back the previous behaviour.
std::unique_ptr<MessageBoxAnswerer> boxes_on_standard_error() {
  return std::make_unique<MessageBoxAnswerer>(&closed_unattended);
}

bool is_render_mode(const std::vector<std::string> &arguments) {
  return std::find(arguments.begin(), arguments.end(), RENDER_UI_OPTION) != arguments.end();
}

void schedule_render_and_quit(QWidget &window, const std::vector<std::string> &arguments,
                              std::chrono::milliseconds delay) {
  // The path is checked before the timer starts, so a missing one is reported without waiting for
  // the delay.
  fs::path target;
  try {
    target = render_target(arguments);
  } catch (const std::exception &error) {
    fail_render(error.what());
    return;
  }
  // The window is the timer's context object, so the callback is dropped if the window is
  // destroyed first and its reference is not used afterwards. The path is captured by copy because
  // the local goes out of scope.
  QTimer::singleShot(delay, &window, guarded_slot([&window, target] { render_and_quit(window, target); }));
}

void render_and_quit(QWidget &window, const fs::path &target) {
  try {
    save_picture(window, target);
  } catch (const std::exception &error) {
    fail_render(error.what());
    return;
  }
  // Reached only after the picture is written, so a normal exit status means that the file was
  // saved.
  QCoreApplication::quit();
}

} // namespace nimbrel
