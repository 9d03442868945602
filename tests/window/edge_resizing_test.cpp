// Resize cursors and presses in the band along the frameless window's edges.
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/window/window_test_support.h"

namespace nimbrel {
namespace {

// The constructor shows the window because the filter leaves a hidden one alone, as the last test
// checks; without show() no cursor would be set in the other tests.
class EdgeResizing : public ::testing::Test {
protected:
  EdgeResizing() {
    // Away from the screen's origin local and global coordinates differ, so code that mixed them
    // up would miss the band.
    window.move(100, 50);
    window.show();
  }
  QRect frame() const { return window.frameGeometry(); }

  // Sends a mouse event at a global point to a widget of the window, as the
  // application would route it; true when the filter consumed it.
  bool send(QEvent::Type type, QWidget *widget, QPoint global, Qt::MouseButton button = Qt::NoButton) {
    // The event carries the point in both coordinate systems. For a move the set of held buttons
    // is empty, which makes it a hover and not a drag; for a press it holds the pressed button.
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), button,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    // The filter is called directly and nothing is dispatched, so the widget itself does not get
    // the event. The tests see just what the filter did and whether it wanted the event for
    // itself.
    return window.eventFilter(widget, &event);
  }

  // Has to stay above the window: members are built in the order of declaration, and MainWindow
  // reads its store while it is being built. Destruction runs the other way round.
  testing::WindowFixtureFolders fixture;
  MainWindow window;
};

TEST_F(EdgeResizing, TheBandIsSevenPixelsWideAtEveryEdgeAndCorner) {
  const QRect f = frame();
  struct Case {
    QPoint at;
    Qt::Edges edges;
    std::optional<Qt::CursorShape> shape;
  };
  // The margin is 6 and the border itself counts, so distances 0 to 6 are inside: seven pixels.
  // QRect's right() and bottom() are the last pixels within the frame, which is why right() - 6 is
  // in the band and right() - 7 is not. The test is open to the outside: a point 40 pixels left of
  // the frame still counts as the left edge. Two edges at once make a corner with a diagonal
  // cursor.
  const Case cases[] = {
      {{f.left() + 6, f.top() + 6}, Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor},
      {{f.left() + 7, f.top() + 7}, {}, std::nullopt},
      {{f.right() - 6, f.bottom()}, Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor},
      {{f.right() - 7, f.bottom() - 7}, {}, std::nullopt},
      {{f.right(), f.top()}, Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor},
      {{f.right() - 7, f.top() + 7}, {}, std::nullopt},
      {{f.left(), f.bottom() - 6}, Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor},
      {{f.left() + 7, f.bottom() - 7}, {}, std::nullopt},
      {{f.left() - 40, f.center().y()}, Qt::LeftEdge, Qt::SizeHorCursor},
      {{f.right() - 6, f.center().y()}, Qt::RightEdge, Qt::SizeHorCursor},
      {{f.center().x(), f.top() + 3}, Qt::TopEdge, Qt::SizeVerCursor},
      {{f.center().x(), f.bottom() - 6}, Qt::BottomEdge, Qt::SizeVerCursor},
      {f.center(), {}, std::nullopt},
  };
  for (const Case &c : cases) {
    const Qt::Edges edges = window._resize_edges_for_global_pos(c.at);
    EXPECT_EQ(edges, c.edges) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(MainWindow::_cursor_shape_for_edges(edges), c.shape) << c.at.x() << "," << c.at.y();
  }
}

TEST_F(EdgeResizing, AMaximizedWindowHasNoBand) {
  window.showMaximized();
  // Taken after maximizing, so the points lie on the edges of the enlarged frame, where a normal
  // window would report a corner or an edge.
  const QRect f = frame();
  for (const QPoint at : {f.topLeft(), f.bottomRight(), QPoint(f.left(), f.center().y())})
    EXPECT_EQ(window._resize_edges_for_global_pos(at), Qt::Edges());
}

TEST_F(EdgeResizing, MovesSetTheCursorOnTheWidgetUnderThePointerAndLeavingClearsIt) {
  QWidget *bar = window.insert_button;
  const QRect f = frame();
  // False although the cursor changes: the move is watched, not consumed, and the button still
  // gets its hover.
  EXPECT_FALSE(send(QEvent::MouseMove, bar, {f.right(), f.bottom()}));
  // Qt sets this attribute in setCursor and clears it in unsetCursor. It tells a cursor of the
  // button's own from one inherited from a parent, which cursor() alone cannot do.
  EXPECT_TRUE(bar->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(bar->cursor().shape(), Qt::SizeFDiagCursor);
  EXPECT_FALSE(window.testAttribute(Qt::WA_SetCursor));

  send(QEvent::MouseMove, bar, f.center());
  EXPECT_FALSE(bar->testAttribute(Qt::WA_SetCursor));

  send(QEvent::MouseMove, bar, {f.right(), f.center().y()});
  EXPECT_EQ(bar->cursor().shape(), Qt::SizeHorCursor);
  // A leave event has no position, so the filter has to drop the cursor without asking where the
  // pointer is.
  QEvent leave(QEvent::Leave);
  EXPECT_FALSE(window.eventFilter(bar, &leave));
  EXPECT_FALSE(bar->testAttribute(Qt::WA_SetCursor));

  // A cursor of another kind is the widget's own business.
  bar->setCursor(Qt::PointingHandCursor);
  // Neither way of clearing, a move off the band or the direct call, may take away a shape that
  // the resizing did not set.
  send(QEvent::MouseMove, bar, f.center());
  window._clear_resize_cursors();
  EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
}

// All three return false. If the filter swallowed a press without a resize having started, a click
// on a button close to the edge would be lost.
TEST_F(EdgeResizing, APressThatStartsNoSystemResizeReachesTheWidget) {
  const QRect f = frame();
  // The offscreen platform cannot resize windows: the press goes on to the widget.
  EXPECT_FALSE(send(QEvent::MouseButtonPress, window.insert_button, {f.right(), f.bottom()}, Qt::LeftButton));
  EXPECT_FALSE(send(QEvent::MouseButtonPress, window.insert_button, {f.right(), f.bottom()}, Qt::RightButton));
  EXPECT_FALSE(send(QEvent::MouseButtonDblClick, window.insert_button, {f.right(), f.bottom()}, Qt::LeftButton));
}

TEST_F(EdgeResizing, OtherWindowsAndAHiddenWindowAreLeftAlone) {
  QWidget other;
  other.show();
  const QRect f = frame();
  // The point is inside the main window's band, so nothing but the widget's belonging to another
  // window can keep the cursor from being set.
  send(QEvent::MouseMove, &other, {f.right(), f.bottom()});
  EXPECT_FALSE(other.testAttribute(Qt::WA_SetCursor));
  // This is a shape the band uses itself. Clearing must therefore go by the window a widget
  // belongs to, and not by the shape alone.
  other.setCursor(Qt::SizeHorCursor);
  window._clear_resize_cursors();
  EXPECT_EQ(other.cursor().shape(), Qt::SizeHorCursor);

  window.hide();
  // The frame was read before hiding, so this is the same corner that gives a resize cursor while
  // the window is visible.
  send(QEvent::MouseMove, window.insert_button, {f.right(), f.bottom()});
  EXPECT_FALSE(window.insert_button->testAttribute(Qt::WA_SetCursor));
}

} // namespace
} // namespace nimbrel
