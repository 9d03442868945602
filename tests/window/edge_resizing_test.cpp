// Resize cursors and presses in the band along the frameless window's edges.
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/window/window_test_support.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/window_title_bar.h"

namespace nimbrel {
namespace {

// Drives the window's event filter with hand-made mouse events and checks the edges, the cursors
// and the return value. A global position is first turned into a set of edges, and the edges into
// a cursor shape; the filter then puts that shape on the widget that received the event. The
// window must be visible and not maximized for the band to exist, so the fixture shows it before
// each test. Cursors are checked through the widget's own attribute where inheritance from a
// parent could hide a mistake.
class EdgeResizing : public ::testing::Test {
protected:
  EdgeResizing() {
    // Away from the screen origin, so that mixing up local and global coordinates changes the
    // result.
    window.move(100, 50);
    window.show();
  }
  QRect frame() const { return window.frameGeometry(); }

  // Sends a mouse event at a global point to a widget of the window, as the
  // application would route it; true when the filter consumed it.
  bool send(QEvent::Type type, QWidget *widget, QPoint global, Qt::MouseButton button = Qt::NoButton) {
    // The event carries both positions: the local one mapped into the widget, and the global one
    // for the window's band.
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), button,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    // Calls the filter directly instead of sending the event, so the widget does not handle it and
    // the filter's verdict can be returned.
    return window.eventFilter(widget, &event);
  }

  // Declared before the window, so the folders are there when the window loads its store and
  // outlive it on destruction.
  testing::WindowFixtureFolders fixture;
  MainWindow window;
};

TEST_F(EdgeResizing, TheBandIsSevenPixelsWideAtEveryEdgeAndCorner) {
  const QRect f = frame();
  struct Case {
    QPoint at;
    Qt::Edges edges;
    // Empty stands for "no resize cursor", which differs from an arrow that was set explicitly.
    std::optional<Qt::CursorShape> shape;
  };
  // The margin is 6 and counts inclusively: offsets 0 to 6 are in the band, 7 is out. right() and
  // bottom() name the last pixel inside a QRect, so right() - 6 is the seventh pixel from that
  // side. The point 40 pixels left of the frame still gives the left edge, because there is no
  // limit outwards.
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

// A cursor set on a container shows over all its children: the grid would keep the
// resize cursor after the pointer left the band over the content column.
TEST_F(EdgeResizing, OutsideTheBandNoWidgetShowsAResizeCursor) {
  auto *column = window.findChild<QWidget *>(QStringLiteral("ContentColumn"));
  ASSERT_NE(column, nullptr);
  // The viewport, not the list, is the widget that receives mouse events in a scroll area.
  QWidget *grid = window.sfx_list->viewport();
  const QPoint left_band(frame().left() + 3, column->mapToGlobal(column->rect().center()).y());
  const QPoint title_band(frame().left() + 3, window.title_bar->mapToGlobal(window.title_bar->rect().center()).y());
  // cursor() on a widget without its own cursor returns the parent's. A shape left on a container
  // is therefore reported for its children too, which is exactly the effect to catch.
  const auto resize_cursors = [&] {
    std::vector<std::string> holders;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
      const Qt::CursorShape shape = widget->cursor().shape();
      if (shape == Qt::SizeHorCursor || shape == Qt::SizeVerCursor || shape == Qt::SizeFDiagCursor ||
          shape == Qt::SizeBDiagCursor)
        holders.push_back(widget->objectName().toStdString() + ":" + widget->metaObject()->className());
    }
    return holders;
  };

  send(QEvent::MouseMove, column, left_band);
  EXPECT_EQ(column->cursor().shape(), Qt::SizeHorCursor);
  // No Leave event is sent to the column in between, so handling the move over the grid has to
  // remove the column's cursor.
  send(QEvent::MouseMove, grid, grid->mapToGlobal(grid->rect().center()));
  EXPECT_EQ(resize_cursors(), std::vector<std::string>{});

  send(QEvent::MouseMove, column, left_band);
  send(QEvent::MouseMove, window.title_bar, title_band);
  EXPECT_EQ(window.title_bar->cursor().shape(), Qt::SizeHorCursor);
  // Looks at the attribute because it tells a cursor set on the column itself from an inherited
  // one.
  EXPECT_FALSE(column->testAttribute(Qt::WA_SetCursor)) << "only the widget under the pointer holds it";
}

TEST_F(EdgeResizing, AMaximizedWindowHasNoBand) {
  window.showMaximized();
  // Read after maximizing, since the frame has changed; the points below lie on the new edges.
  const QRect f = frame();
  for (const QPoint at : {f.topLeft(), f.bottomRight(), QPoint(f.left(), f.center().y())})
    EXPECT_EQ(window._resize_edges_for_global_pos(at), Qt::Edges());
}

TEST_F(EdgeResizing, MovesSetTheCursorOnTheWidgetUnderThePointerAndLeavingClearsIt) {
  QWidget *bar = window.insert_button;
  const QRect f = frame();
  // False means that the move is not consumed: the button still gets its hover handling.
  EXPECT_FALSE(send(QEvent::MouseMove, bar, {f.right(), f.bottom()}));
  // setCursor() sets this attribute and unsetCursor() clears it, so it shows whether the widget
  // holds a cursor of its own.
  EXPECT_TRUE(bar->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(bar->cursor().shape(), Qt::SizeFDiagCursor);
  // On the window itself the cursor would be inherited by all children without their own.
  EXPECT_FALSE(window.testAttribute(Qt::WA_SetCursor));

  send(QEvent::MouseMove, bar, f.center());
  EXPECT_FALSE(bar->testAttribute(Qt::WA_SetCursor));

  send(QEvent::MouseMove, bar, {f.right(), f.center().y()});
  EXPECT_EQ(bar->cursor().shape(), Qt::SizeHorCursor);
  QEvent leave(QEvent::Leave);
  EXPECT_FALSE(window.eventFilter(bar, &leave));
  EXPECT_FALSE(bar->testAttribute(Qt::WA_SetCursor));

  // A cursor of another kind is the widget's own business.
  bar->setCursor(Qt::PointingHandCursor);
  // Neither a move outside the band nor an explicit clearing may drop a shape that is not a resize
  // cursor.
  send(QEvent::MouseMove, bar, f.center());
  window._clear_resize_cursors();
  EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(EdgeResizing, APressThatStartsNoSystemResizeReachesTheWidget) {
  const QRect f = frame();
  // The offscreen platform cannot resize windows: the press goes on to the widget.
  EXPECT_FALSE(send(QEvent::MouseButtonPress, window.insert_button, {f.right(), f.bottom()}, Qt::LeftButton));
  // A right press and a double click at the same corner also pass through unconsumed.
  EXPECT_FALSE(send(QEvent::MouseButtonPress, window.insert_button, {f.right(), f.bottom()}, Qt::RightButton));
  EXPECT_FALSE(send(QEvent::MouseButtonDblClick, window.insert_button, {f.right(), f.bottom()}, Qt::LeftButton));
}

TEST_F(EdgeResizing, OtherWindowsAndAHiddenWindowAreLeftAlone) {
  QWidget other;
  other.show();
  const QRect f = frame();
  // The point lies in this window's band, but the widget belongs to another top-level window, so
  // it must get no cursor.
  send(QEvent::MouseMove, &other, {f.right(), f.bottom()});
  EXPECT_FALSE(other.testAttribute(Qt::WA_SetCursor));
  other.setCursor(Qt::SizeHorCursor);
  // Clearing goes by ownership, not just by shape: the foreign widget keeps even a resize cursor.
  window._clear_resize_cursors();
  EXPECT_EQ(other.cursor().shape(), Qt::SizeHorCursor);

  // The frame was read while the window was visible, so the move below still aims at its corner.
  window.hide();
  send(QEvent::MouseMove, window.insert_button, {f.right(), f.bottom()});
  EXPECT_FALSE(window.insert_button->testAttribute(Qt::WA_SetCursor));
}

} // namespace
} // namespace nimbrel
