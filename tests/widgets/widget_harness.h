#pragma once

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/widgets/language_toggle.h"

#include <ostream>

class QListWidget;
class QListWidgetItem;

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QRect &r, std::ostream *out) {
  *out << r.width() << "x" << r.height() << " at (" << r.x() << ", " << r.y() << ")";
}
inline void PrintTo(const QSize &s, std::ostream *out) { *out << s.width() << "x" << s.height(); }

namespace nimbrel {
class AssetGridListWidget;
class SfxCardWidget;
class WindowTitleBar;
} // namespace nimbrel

// A small frameless window that hosts the chrome and both grids the way the main
// window lays them out, for tests that need real widgets on a real screen.
namespace nimbrel::testing {

class HarnessWindow : public QMainWindow, public LanguageToggle {
public:
  HarnessWindow();
  // Counts the switches; throws instead while `language_error` is set.
  void toggle_ui_language() override;

  WindowTitleBar *title_bar = nullptr;
  AssetGridListWidget *card_list = nullptr;
  AssetGridListWidget *sfx_list = nullptr;
  int language_toggles = 0;
  bool language_error = false;
};

// An icon grid set up as the main window sets up both of its grids.
void configure_asset_grid(AssetGridListWidget *list, const char *object_name);

// Appends a title card with `name` and, when `preview` is not null, its icon.
QListWidgetItem *add_card(QListWidget *list, const QString &name, const QImage &preview = QImage());
// Appends a sound effect: an empty item carrying a card for `asset`, 66 x 22 preview.
SfxCardWidget *add_sfx(QListWidget *list, const Json &asset);

// Shows the window and waits until it is exposed; lays out pending items.
void show_and_wait(QWidget *window);

// Sends one mouse event to `target` with explicit buttons and a global position.
void send_mouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Colour of one pixel of a widget's grabbed picture, in device-independent pixels.
QColor grabbed_color(QWidget *widget, QPoint point);
// Largest channel difference between two colours.
int color_distance(const QColor &a, const QColor &b);

} // namespace nimbrel::testing
