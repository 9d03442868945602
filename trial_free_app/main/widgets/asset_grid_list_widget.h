#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QList>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QRubberBand;
class QTimer;

namespace nimbrel {

// Height of the zones along the top and bottom of a viewport `viewport_height`
// pixels high in which a rubber-band drag scrolls the grid: a sixth of the height,
// kept within 18 to 42.
int rubberband_edge_margin(int viewport_height);

// An icon grid whose left-button drag selects by a rubber band: every cell that
// touches the band is selected while the drag runs, everything else deselected, and
// the grid scrolls while the pointer is held near its top or bottom edge. A click
// selects exactly the item under the pointer. Presses with a modifier or another
// button keep the stock behaviour. Off until switched on.
class AssetGridListWidget : public QListWidget {
  Q_OBJECT

public:
  explicit AssetGridListWidget(QWidget *parent = nullptr);

  void enable_center_rubberband_selection(bool enabled);

  // Item widgets made on demand: with a maker, only the rows on screen and a screen's
  // height above and below it, and the first and the last row, carry an item widget,
  // made by `maker` as a row comes into that band (by a scroll, a resize or a new
  // layout) and dropped once it has left it, unless it holds the window's focus
  // widget (also while the window is inactive). A dropped widget is kept hidden and
  // handed back to the maker as `reused` for the next row that comes into the band:
  // the maker fills it for that row's item and returns it, and makes a new widget only
  // when `reused` is null, so scrolling makes no new widgets once the band is full.
  // Selection lives in the items, so rows without a widget select as any other. A null
  // maker ends it: the kept widgets are deleted, those on rows stay.
  //
  // Tab and Shift+Tab from inside a row's widget go to the next or previous row's,
  // made if need be, in reading order; the grid scrolls to a widget that Tab or
  // Shift+Tab gives the focus. The made widgets follow each other in the window's
  // focus chain in row order, so Tab from the last row and Shift+Tab from the first
  // leave the grid, and the window's own Tab order enters it at its first row and
  // Shift+Tab at its last, as when every row has its widget.
  using ItemWidgetMaker = std::function<QWidget *(QListWidgetItem *item, QWidget *reused)>;
  void set_item_widget_maker(ItemWidgetMaker maker);
  // The fixed size of every widget the maker makes, those made and those to come.
  void set_item_widget_size(QSize size);
  // Makes and drops the made-on-demand widgets for the rows now near the screen.
  void refresh_item_widgets();

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void _press(QMouseEvent *event);
  void _move(QMouseEvent *event);
  void _release(QMouseEvent *event);
  void _finish_click(const QPoint &point);

  QPoint _viewport_point_to_content_point(const QPoint &point) const;
  QPoint _content_point_to_viewport_point(const QPoint &point) const;
  QRect _current_rubberband_selection_rect() const;
  QRect _sync_rubberband_widget();
  QRubberBand *_ensure_rubberband_widget();
  void _hide_rubberband_widget();
  QRect _selection_target_rect(QListWidgetItem *item) const;
  QList<QListWidgetItem *> _matched_items_for_selection_rect(const QRect &rect) const;
  void _preview_center_rubberband_selection(const QRect &rect);
  void _update_rubberband_autoscroll_state(const QPoint &viewport_point);
  void _on_rubberband_autoscroll_tick();
  void _stop_rubberband_autoscroll();
  void _reset_rubberband_state();
  std::pair<int, int> _rows_near_screen() const;
  bool _keeps_item_widget(int row, int first, int last) const;
  void _set_aside_item_widget(QListWidgetItem *row_item);
  void _drop_item_widgets_outside(int first, int last);
  void _make_item_widgets(int first, int last);
  QWidget *_make_item_widget(int row);
  void _chain_item_widgets_in_row_order();
  int _row_of_item_widget_holding(const QWidget *widget) const;
  bool _focus_neighbour_row(bool next);

  bool _center_rubberband_selection = false;
  std::optional<QPoint> _rubberband_anchor;
  std::optional<QPoint> _rubberband_anchor_content;
  std::optional<QPoint> _rubberband_last_viewport_point;
  bool _rubberband_dragging = false;
  bool _rubberband_mouse_grabbed = false;
  QRubberBand *_rubberband_widget = nullptr;
  QTimer *_rubberband_autoscroll_timer = nullptr;

  ItemWidgetMaker _item_widget_maker;
  std::optional<QSize> _item_widget_size;
  std::vector<QPersistentModelIndex> _made_item_widgets;
  std::vector<QPointer<QWidget>> _spare_item_widgets;
  bool _refreshing_item_widgets = false;
};

} // namespace nimbrel
