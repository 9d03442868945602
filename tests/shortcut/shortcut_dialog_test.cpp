/*
 * Tests the shortcut settings dialog on its own, without a hotkey behind it: its fixed frame, the
 * recording of one chord, how it closes, where it appears and its translation. The later tests
 * send mouse events straight to its title bar to check dragging. Chords go in through the
 * constructor or the edit field and come out of shortcut() in normalized form.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "tests/shortcut/hotkey_fakes.h"
#include "trial_free_app/main/core/widget_localization.h"
#include "trial_free_app/main/shortcut/shortcut_dialog_title_bar.h"
#include "trial_free_app/main/shortcut/shortcut_settings_dialog.h"

namespace nimbrel {
namespace {
using testing::button;

// Collects the label texts first and then the button texts. Callers only ask whether a text is
// present, so the order has no meaning.
QStringList texts(QWidget &dialog) {
  QStringList all;
  for (QLabel *label : dialog.findChildren<QLabel *>())
    all << label->text();
  for (QAbstractButton *control : dialog.findChildren<QAbstractButton *>())
    all << control->text();
  return all;
}

TEST(ShortcutDialog, IsAFixedFramelessModalDialogWithItsOwnTitleBar) {
  ShortcutSettingsDialog dialog("Ctrl+Alt+1");
  // Compared for equality, so any further window hint would fail the test.
  EXPECT_EQ(dialog.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(dialog.minimumSize(), QSize(410, 190));
  EXPECT_EQ(dialog.maximumSize(), QSize(410, 190));
  // The caption the user sees is a label in the dialog's own title bar, so the window title stays
  // empty.
  EXPECT_EQ(dialog.windowTitle(), "");
  auto *cap = dialog.findChild<QFrame *>("TitleBarCap");
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->maximumHeight(), 5);
  auto *bar = dialog.findChild<ShortcutDialogTitleBar *>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->objectName(), "WindowTitleBar");
  EXPECT_EQ(bar->height(), 34);
  EXPECT_EQ(bar->findChild<QLabel *>("WindowTitle")->text(), QString::fromUtf8("快捷鍵設定"));
  EXPECT_EQ(bar->findChild<QToolButton *>("WindowCloseControl")->text(), "x");
  ASSERT_NE(dialog.findChild<QWidget *>("DialogChromeBody"), nullptr);
  EXPECT_EQ(button(dialog, "儲存")->property("accent"), true);
}

TEST(ShortcutDialog, GivesTheRecordedChordNormalized) {
  struct Case {
    const char *opened_with;
    bool clear;
    const char *result;
  };
  // The last row opens with two chords and gets just the first one back.
  for (const Case &c : {Case{"", false, ""}, Case{"Ctrl+Alt+1", false, "Ctrl+Alt+1"}, Case{"Ctrl+Alt+1", true, ""},
                        Case{"Ctrl+Alt+1, Ctrl+B", false, "Ctrl+Alt+1"}}) {
    ShortcutSettingsDialog dialog(c.opened_with);
    if (c.clear)
      QTest::mouseClick(button(dialog, "清除"), Qt::LeftButton);
    EXPECT_EQ(dialog.shortcut(), c.result) << c.opened_with;
  }
}

TEST(ShortcutDialog, RecordsOneChordAndTheNextReplacesIt) {
  ShortcutSettingsDialog dialog("Ctrl+Alt+1");
  dialog.show();
  // Recording depends on keyboard focus, so the window must be on screen before the focus is
  // checked.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.focusWidget(), dialog.shortcut_edit);
  QTest::keyClick(dialog.shortcut_edit, Qt::Key_B, Qt::ControlModifier);
  // A Qt key sequence can hold several chords; here the field must stop at one.
  EXPECT_EQ(dialog.shortcut_edit->keySequence().count(), 1);
  EXPECT_EQ(dialog.shortcut(), "Ctrl+B");
  // Two chords straight after each other: had the field appended them, the count would be above 1
  // and the text would still contain Ctrl+B and Shift+F5.
  QTest::keyClick(dialog.shortcut_edit, Qt::Key_F5, Qt::ShiftModifier);
  QTest::keyClick(dialog.shortcut_edit, Qt::Key_7, Qt::AltModifier);
  EXPECT_EQ(dialog.shortcut_edit->keySequence().count(), 1);
  EXPECT_EQ(dialog.shortcut(), "Alt+7");
}

TEST(ShortcutDialog, SaveAcceptsWhileCancelAndTheCloseControlReject) {
  struct Case {
    const char *control;
    int result;
  };
  for (const Case &c :
       {Case{"儲存", QDialog::Accepted}, Case{"取消", QDialog::Rejected}, Case{"x", QDialog::Rejected}}) {
    ShortcutSettingsDialog dialog("Ctrl+Alt+1");
    // open() returns at once, unlike exec(), so the test itself can click and then read the
    // result.
    dialog.open();
    // The close control is found by its object name, the others by their text. The comparison goes
    // through std::string because == on two char pointers would compare addresses.
    QAbstractButton *control =
        std::string(c.control) == "x"
            ? static_cast<QAbstractButton *>(dialog.findChild<QToolButton *>("WindowCloseControl"))
            : button(dialog, c.control);
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible()) << c.control;
    EXPECT_EQ(dialog.result(), c.result) << c.control;
  }
}

TEST(ShortcutDialog, IsCentredOnItsParentAtEveryShow) {
  QWidget parent;
  parent.setGeometry(100, 80, 520, 720);
  parent.show();
  ShortcutSettingsDialog dialog("", &parent);
  // The second position shows that the dialog is centred again at each show and does not keep its
  // first place.
  for (const QPoint parent_at : {QPoint(100, 80), QPoint(333, 15)}) {
    parent.move(parent_at);
    dialog.show();
    const QPoint centre = parent.frameGeometry().center();
    // 205 and 95 are half of the dialog's 410 by 190. For a parent at (100, 80) with no frame
    // around it, the integer centre is (359, 439), which puts the dialog at (154, 344).
    EXPECT_EQ(dialog.pos(), QPoint(centre.x() - 205, centre.y() - 95));
    dialog.hide();
  }
}

TEST(ShortcutDialog, EveryTextHasItsEnglishRow) {
  ShortcutSettingsDialog dialog("");
  localize_widget_tree(&dialog, "en");
  const QStringList shown = texts(dialog);
  for (const char *english :
       {"Shortcut Settings", "Insert into Timeline", "Clear", "Cancel", "Save",
        "While Nimbrel is running, use this shortcut in Resolve to insert the selected title cards and sound effects."})
    EXPECT_TRUE(shown.contains(english)) << english;
  // The close control's text has no translation and must come through unchanged.
  EXPECT_TRUE(shown.contains("x"));
  // Going back to Chinese on the same widgets proves that the source texts survive the switch to
  // English.
  localize_widget_tree(&dialog, "zh-TW");
  EXPECT_TRUE(texts(dialog).contains(QString::fromUtf8("快捷鍵設定")));
}

// The offscreen platform has no system move, so the bar drags by hand.
class TitleBarDrag : public ::testing::Test {
protected:
  void SetUp() override {
    dialog.move(200, 150);
    dialog.show();
    // The tests turn bar positions into global ones, so the window must be in place first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    bar = dialog.findChild<ShortcutDialogTitleBar *>();
  }
  // Sends the event directly to the bar with matching local and global positions. button is the
  // one that caused the event and buttons are those held down, so a move passes NoButton for the
  // first.
  void send(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(bar->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &event);
  }
  QPoint on_bar(int x, int y) const { return bar->mapToGlobal(QPoint(x, y)); }

  ShortcutSettingsDialog dialog{""};
  // Owned by the dialog; the pointer is looked up in SetUp and stays valid as long as the dialog
  // lives.
  ShortcutDialogTitleBar *bar = nullptr;
};

TEST_F(TitleBarDrag, ALeftDragMovesTheDialogWithTheCursor) {
  const QPoint start = dialog.frameGeometry().topLeft();
  const QPoint press = on_bar(40, 10);
  send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, press + QPoint(30, 25), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dialog.frameGeometry().topLeft(), start + QPoint(30, 25));
  send(QEvent::MouseButtonRelease, press + QPoint(30, 25), Qt::LeftButton, Qt::NoButton);
  // The event still reports the left button as held, so the bar must remember that the release
  // ended the drag.
  send(QEvent::MouseMove, press + QPoint(90, 90), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dialog.frameGeometry().topLeft(), start + QPoint(30, 25)) << "the release ends the drag";
}

TEST_F(TitleBarDrag, OtherButtonsAndMovesWithoutTheLeftButtonNeverMove) {
  const QPoint start = dialog.pos();
  const QPoint press = on_bar(40, 10);
  // A right press must not begin a drag.
  send(QEvent::MouseButtonPress, press, Qt::RightButton, Qt::RightButton);
  send(QEvent::MouseMove, press + QPoint(30, 30), Qt::NoButton, Qt::RightButton);
  send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  // The middle button is released while the left one stays down, so the drag begun just before
  // goes on.
  send(QEvent::MouseButtonRelease, press, Qt::MiddleButton, Qt::LeftButton);
  // During a drag, a move that reports no held button is ignored, yet it does not end the drag:
  // the move after it still counts.
  send(QEvent::MouseMove, press + QPoint(5, 5), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(dialog.pos(), start);
  send(QEvent::MouseMove, press + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dialog.pos(), start + QPoint(5, 5)) << "a middle release leaves the left drag on";
}

TEST_F(TitleBarDrag, ADoubleClickIsOneMorePress) {
  const QPoint press = on_bar(2, 2); // near the dialog's edge: still the bar's
  // Qt sends a double click event in place of the second press, so the bar has to treat it as a
  // press or a drag begun with the second click would do nothing.
  send(QEvent::MouseButtonDblClick, press, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.isMaximized());
  const QPoint start = dialog.pos();
  send(QEvent::MouseMove, press + QPoint(-7, 12), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dialog.pos(), start + QPoint(-7, 12));
}

} // namespace
} // namespace nimbrel
