/*
 * Drives the custom title bar with synthetic mouse events and checks the effect on the window
 * around it: maximizing, minimizing, closing, dragging and the language switch. The fixture places
 * a shown harness window at a known spot; two tests use a bar alone, without such a window. Clicks
 * on the language button end in HarnessWindow::toggle_ui_language, whose counter and error flag
 * let the tests see both a switch that works and one that throws.
 */
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"
#include "tests/widgets/widget_harness.h"
#include "trial_free_app/main/widgets/window_title_bar.h"

namespace nimbrel::testing {
namespace {

const QString NORMAL_GLYPH = QStringLiteral("\u25A1");
const QString MAXIMIZED_GLYPH = QStringLiteral("\u25A3");

class TitleBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Away from the screen corner, so that a drag to the left still ends at positive coordinates.
    window.move(100, 100);
    show_and_wait(&window);
  }
  WindowTitleBar *bar() { return window.title_bar; }
  // A point on the empty part of the bar, between the caption and the buttons.
  QPoint empty_point() { return QPoint(bar()->language_button->x() - 20, bar()->height() / 2); }

  HarnessWindow window;
};

TEST(TitleBar, ChildrenAndGlyphAfterConstruction) {
  WindowTitleBar bar;
  EXPECT_EQ(bar.objectName(), "WindowTitleBar");
  EXPECT_EQ(bar.height(), 34);
  EXPECT_EQ(bar.maximize_button->text(), NORMAL_GLYPH);
  struct Child {
    QWidget *widget;
    const char *name;
    QString text;
  };
  // Listed in layout order from left to right; the loop compares position i in the layout with
  // entry i.
  const Child children[] = {
      {bar.title_label, "WindowTitle", "Nimbrel Free"},
      {bar.language_button, "TitleActionButton", "EN"},
      {bar.minimize_button, "WindowMinimizeControl", QStringLiteral("\u2212")},
      {bar.maximize_button, "WindowControl", NORMAL_GLYPH},
      {bar.close_button, "WindowCloseControl", "x"},
  };
  const auto *layout = bar.layout();
  // Stops here on a wrong count, since itemAt returns null beyond the last item and the loop would
  // dereference it.
  ASSERT_EQ(layout->count(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(children[i].name);
    EXPECT_EQ(layout->itemAt(i)->widget(), children[i].widget);
    EXPECT_EQ(children[i].widget->objectName(), children[i].name);
    // Labels and buttons have no common text() method, but both expose a "text" property.
    EXPECT_EQ(children[i].widget->property("text").toString(), children[i].text);
  }
  EXPECT_EQ(bar.language_button->toolTip(), "Switch to English");
  EXPECT_TRUE(bar.language_button->property("skipUiTranslation").toBool());
  EXPECT_EQ(bar.language_button->minimumWidth(), 42);
  EXPECT_EQ(bar.language_button->maximumWidth(), 42);
}

TEST_F(TitleBarTest, MaximizeControlTogglesAndShowsTheState) {
  QTest::mouseClick(bar()->maximize_button, Qt::LeftButton);
  EXPECT_TRUE(window.isMaximized());
  EXPECT_EQ(bar()->maximize_button->text(), MAXIMIZED_GLYPH);
  QTest::mouseClick(bar()->maximize_button, Qt::LeftButton);
  EXPECT_FALSE(window.isMaximized());
  EXPECT_EQ(bar()->maximize_button->text(), NORMAL_GLYPH);
}

TEST_F(TitleBarTest, LeftDoubleClickTogglesOtherButtonsDoNot) {
  // Only the double-click event is sent, so a reaction to it cannot be confused with one to a
  // press.
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    send_mouse(bar(), QEvent::MouseButtonDblClick, empty_point(), button, button);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(bar()->maximize_button->text(), NORMAL_GLYPH);
  }
  // The state flips twice: the double click on the bar maximizes the window and the one on the
  // caption restores it, so both directions and both targets are covered.
  for (QWidget *target : {static_cast<QWidget *>(bar()), static_cast<QWidget *>(bar()->title_label)}) {
    const bool was_maximized = window.isMaximized();
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, target->height() / 2));
    EXPECT_NE(window.isMaximized(), was_maximized);
    EXPECT_EQ(bar()->maximize_button->text(), window.isMaximized() ? MAXIMIZED_GLYPH : NORMAL_GLYPH);
  }
}

// The offscreen platform has no system move, so the bar moves the window itself.
TEST_F(TitleBarTest, LeftDragMovesTheWindowByThePointersDelta) {
  const QPoint start = window.pos();
  const QPoint press = empty_point();
  // Taken before the window moves and used as the fixed origin for all later positions. The window
  // must follow the distance from the press and not add up steps: after (37, 21) the pointer at
  // (-15, 4) puts it at start + (-15, 4).
  const QPoint press_global = bar()->mapToGlobal(press);
  send_mouse(bar(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  // send_mouse derives the global position from a local one, which shifts as the window moves.
  // Here the global position is given and the local one is computed from it at the time of each
  // move.
  const auto move_to = [&](QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent event(QEvent::MouseMove, QPointF(bar()->mapFromGlobal(global)), QPointF(global), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(bar(), &event);
  };
  move_to(press_global + QPoint(37, 21), Qt::LeftButton);
  EXPECT_EQ(window.pos(), start + QPoint(37, 21));
  move_to(press_global + QPoint(-15, 4), Qt::LeftButton);
  EXPECT_EQ(window.pos(), start + QPoint(-15, 4));

  // A right release keeps the drag; moves without the left button leave the window.
  send_mouse(bar(), QEvent::MouseButtonRelease, press, Qt::RightButton, Qt::LeftButton);
  // The drag is still on but this move reports no held button, so nothing happens; the next move,
  // with the left button held, goes on from the same origin.
  move_to(press_global + QPoint(5, 5), Qt::NoButton);
  EXPECT_EQ(window.pos(), start + QPoint(-15, 4));
  move_to(press_global + QPoint(6, 7), Qt::LeftButton);
  EXPECT_EQ(window.pos(), start + QPoint(6, 7));

  // Releasing the left button ends the drag for good: the following move is ignored although it
  // reports that button as held.
  send_mouse(bar(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
  move_to(press_global + QPoint(50, 50), Qt::LeftButton);
  EXPECT_EQ(window.pos(), start + QPoint(6, 7));
}

TEST_F(TitleBarTest, RightPressStartsNoDrag) {
  const QPoint start = window.pos();
  send_mouse(bar(), QEvent::MouseButtonPress, empty_point(), Qt::RightButton, Qt::RightButton);
  // The left button is reported as held, yet the window stays, because a drag has to begin with a
  // left press.
  send_mouse(bar(), QEvent::MouseMove, empty_point() + QPoint(30, 0), Qt::NoButton, Qt::RightButton | Qt::LeftButton);
  EXPECT_EQ(window.pos(), start);
}

TEST_F(TitleBarTest, ButtonsReachTheWindow) {
  QTest::mouseClick(bar()->language_button, Qt::LeftButton);
  EXPECT_EQ(window.language_toggles, 1);
  QTest::mouseClick(bar()->minimize_button, Qt::LeftButton);
  EXPECT_TRUE(window.isMinimized());
  // Brings the window back from its minimized state before the click that closes it. Closing only
  // hides the window, which is a fixture member and stays valid for the check.
  window.showNormal();
  QTest::mouseClick(bar()->close_button, Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
}

// A failing language switch (a save that fails) ends that click only: it is logged
// and the window goes on.
TEST_F(TitleBarTest, FailingLanguageSwitchIsLoggedAndTheWindowGoesOn) {
  // Set up before the click, so that the exception is logged where logged_payload looks for it.
  IsolatedFolders folders;
  window.language_error = true;
  QTest::mouseClick(bar()->language_button, Qt::LeftButton);
  const Json payload = logged_payload(folders.log(), "unhandled_exception");
  // value() needs a JSON object, so the test stops here when no such entry was logged.
  ASSERT_TRUE(payload.is_object());
  EXPECT_EQ(payload.value("exception", ""), "the store cannot be saved");
  window.language_error = false;
  QTest::mouseClick(bar()->language_button, Qt::LeftButton);
  // Only the second click counts, as the first one threw before the counter was raised.
  EXPECT_EQ(window.language_toggles, 1);
}

// A bar outside any window of its own is its own window: the language button does
// nothing there rather than fail.
TEST(TitleBar, LanguageButtonWithoutAHostWindowDoesNothing) {
  WindowTitleBar bar;
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QTest::mouseClick(bar.language_button, Qt::LeftButton);
  // The caption still offers English, so the click changed nothing on the bar.
  EXPECT_EQ(bar.language_button->text(), "EN");
}

} // namespace
} // namespace nimbrel::testing
