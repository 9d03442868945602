/*
 * Builds the title strip and turns its clicks and drags into calls on the top-level window. The
 * constructor lays out the children and then sets the maximize glyph. A left press first asks the
 * window system to move the window; if that fails, _drag_offset is kept for the move handler and
 * cleared on release. Mouse events of other buttons go on to QFrame.
 */
#include "trial_free_app/main/widgets/window_title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/widgets/language_toggle.h"

namespace nimbrel {
namespace {

const QString MAXIMIZED_GLYPH = QStringLiteral("\u25A3");
const QString NORMAL_GLYPH = QStringLiteral("\u25A1");

// The button belongs to the bar through its Qt parent; the object name picks its rules in the
// style sheet.
QToolButton *window_control(QWidget *bar, const char *object_name, const QString &text) {
  auto *button = new QToolButton(bar);
  button->setObjectName(object_name);
  button->setText(text);
  return button;
}

} // namespace

WindowTitleBar::WindowTitleBar(QWidget *parent) : QFrame(parent) {
  setObjectName("WindowTitleBar");
  setFixedHeight(34);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 6, 0);
  layout->setSpacing(8);
  _build_children();
  // Must follow _build_children(), which creates the maximize button whose text is set here.
  sync_window_state();
}

void WindowTitleBar::_build_children() {
  // The cast is unchecked: it relies on the constructor having installed a QHBoxLayout before this
  // call.
  auto *row = static_cast<QHBoxLayout *>(layout());
  title_label = new QLabel("Nimbrel Free", this);
  title_label->setObjectName("WindowTitle");
  row->addWidget(title_label, 1);

  language_button = new QPushButton("EN", this);
  language_button->setObjectName("TitleActionButton");
  language_button->setFixedWidth(42);
  language_button->setToolTip("Switch to English");
  // The window's apply_ui_language() writes this button's text and tooltip itself, before its pass
  // over the whole widget tree.
  language_button->setProperty("skipUiTranslation", true);
  row->addWidget(language_button, 0);

  minimize_button = window_control(this, "WindowMinimizeControl", QStringLiteral("\u2212"));
  row->addWidget(minimize_button, 0);
  // Starts without text, since sync_window_state() fills in the glyph.
  maximize_button = window_control(this, "WindowControl", QString());
  row->addWidget(maximize_button, 0);
  close_button = window_control(this, "WindowCloseControl", QStringLiteral("x"));
  row->addWidget(close_button, 0);

  // The window is looked up at click time: the bar may be built before it sits in it.
  connect(language_button, &QPushButton::clicked, this, guarded_slot([this] {
            // A cross-cast to the interface: if the top-level window does not implement
            // LanguageToggle, the result is null and the click does nothing.
            if (auto *toggle = dynamic_cast<LanguageToggle *>(window()))
              toggle->toggle_ui_language();
          }));
  connect(minimize_button, &QToolButton::clicked, this, guarded_slot([this] { window()->showMinimized(); }));
  connect(maximize_button, &QToolButton::clicked, this, guarded_slot([this] { toggle_maximize_restore(); }));
  connect(close_button, &QToolButton::clicked, this, guarded_slot([this] { window()->close(); }));
}

void WindowTitleBar::sync_window_state() {
  // While the bar has no parent, window() is the bar itself, so the glyph then shows the bar's own
  // state.
  maximize_button->setText(window()->isMaximized() ? MAXIMIZED_GLYPH : NORMAL_GLYPH);
}

void WindowTitleBar::toggle_maximize_restore() {
  QWidget *top = window();
  if (top->isMaximized())
    top->showNormal();
  else
    top->showMaximized();
  sync_window_state();
}

void WindowTitleBar::mousePressEvent(QMouseEvent *event) {
  guarded([&] {
    if (event->button() != Qt::LeftButton) {
      QFrame::mousePressEvent(event);
      return;
    }
    bool moved = false;
    // The native handle is null until the window has been created on the platform; the manual drag
    // covers that case too.
    if (QWindow *handle = window()->windowHandle())
      moved = handle->startSystemMove();
    if (!moved)
      _drag_offset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    event->accept();
  });
}

void WindowTitleBar::mouseMoveEvent(QMouseEvent *event) {
  guarded([&] {
    if (_drag_offset && (event->buttons() & Qt::LeftButton)) {
      // Keeps the grabbed point under the cursor: a press at (500, 310) on a frame at (400, 300)
      // stores (100, 10), so a pointer at (520, 330) moves the frame to (420, 320).
      window()->move(event->globalPosition().toPoint() - *_drag_offset);
      event->accept();
      return;
    }
    QFrame::mouseMoveEvent(event);
  });
}

void WindowTitleBar::mouseReleaseEvent(QMouseEvent *event) {
  guarded([&] {
    if (event->button() == Qt::LeftButton) {
      _drag_offset.reset();
      event->accept();
      return;
    }
    QFrame::mouseReleaseEvent(event);
  });
}

void WindowTitleBar::mouseDoubleClickEvent(QMouseEvent *event) {
  guarded([&] {
    if (event->button() == Qt::LeftButton) {
      // Qt sends the double-click in place of the second press, and QWidget's default would treat
      // it as a press; taking it here starts no second drag.
      toggle_maximize_restore();
      event->accept();
      return;
    }
    QFrame::mouseDoubleClickEvent(event);
  });
}

} // namespace nimbrel
