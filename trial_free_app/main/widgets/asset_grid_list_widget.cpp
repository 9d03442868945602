#include "trial_free_app/main/widgets/asset_grid_list_widget.h"

#include <algorithm>

#include <QApplication>
#include <QFocusEvent>
#include <QItemSelection>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include "trial_free_app/main/core/unhandled_error.h"

namespace nimbrel {
namespace {

constexpr int AUTOSCROLL_INTERVAL_MS = 16;

bool no_keyboard_modifier() { return QApplication::keyboardModifiers() == Qt::NoModifier; }

// What Tab gives the focus to inside `widget`: the widget itself or its first
// descendant that takes the focus by Tab; none when nothing in it does.
QWidget *tab_target(QWidget *widget) {
  QList<QWidget *> candidates{widget};
  candidates += widget->findChildren<QWidget *>();
  for (QWidget *candidate : candidates)
    if ((candidate->focusPolicy() & Qt::TabFocus) && candidate->isEnabled() && candidate->focusProxy() == nullptr)
      return candidate;
  return nullptr;
}

// -1 near the top edge (tested first), +1 near the bottom edge, 0 elsewhere.
int edge_direction(const QRect &viewport_rect, int y) {
  const int margin = rubberband_edge_margin(viewport_rect.height());
  // A position outside the viewport counts as near the edge it passed, so a drag carried out of
  // the grid goes on scrolling.
  if (y <= viewport_rect.top() + margin)
    return -1;
  if (y >= viewport_rect.bottom() - margin)
    return 1;
  return 0;
}

} // namespace

// A height of 300 gives 42 (300 / 6 = 50 is capped), 180 gives 30, and 60 gives 18.
int rubberband_edge_margin(int viewport_height) { return std::max(18, std::min(42, viewport_height / 6)); }

AssetGridListWidget::AssetGridListWidget(QWidget *parent) : QListWidget(parent) {
  _rubberband_autoscroll_timer = new QTimer(this);
  _rubberband_autoscroll_timer->setInterval(AUTOSCROLL_INTERVAL_MS);
  _rubberband_autoscroll_timer->setSingleShot(false);
  connect(_rubberband_autoscroll_timer, &QTimer::timeout, this,
          guarded_slot([this] { _on_rubberband_autoscroll_tick(); }));
}

void AssetGridListWidget::enable_center_rubberband_selection(bool enabled) { _center_rubberband_selection = enabled; }

void AssetGridListWidget::mousePressEvent(QMouseEvent *event) {
  guarded([&] { _press(event); });
}

void AssetGridListWidget::mouseMoveEvent(QMouseEvent *event) {
  guarded([&] { _move(event); });
}

void AssetGridListWidget::mouseReleaseEvent(QMouseEvent *event) {
  guarded([&] { _release(event); });
}

void AssetGridListWidget::resizeEvent(QResizeEvent *event) {
  guarded([&] {
    // The base class goes first, as it may change the scroll-bar values from which the band's
    // place is computed.
    QListWidget::resizeEvent(event);
    if (_rubberband_dragging)
      _sync_rubberband_widget();
  });
}

void AssetGridListWidget::scrollContentsBy(int dx, int dy) {
  QListWidget::scrollContentsBy(dx, dy);
  guarded([&] { refresh_item_widgets(); });
}

// Runs after every layout of the items, and so after a resize or new cell sizes.
void AssetGridListWidget::updateGeometries() {
  QListWidget::updateGeometries();
  guarded([&] { refresh_item_widgets(); });
}

bool AssetGridListWidget::focusNextPrevChild(bool next) {
  return guarded(false, [&] { return _focus_neighbour_row(next) || QListWidget::focusNextPrevChild(next); });
}

// Scrolls to the row whose made widget Tab or Shift+Tab has just given the focus.
bool AssetGridListWidget::eventFilter(QObject *watched, QEvent *event) {
  return guarded(false, [&] {
    if (event->type() == QEvent::FocusIn) {
      const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
      const int row = _row_of_item_widget_holding(qobject_cast<QWidget *>(watched));
      if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && row >= 0)
        scrollToItem(item(row));
    }
    return QListWidget::eventFilter(watched, event);
  });
}

void AssetGridListWidget::set_item_widget_maker(ItemWidgetMaker maker) {
  _item_widget_maker = std::move(maker);
  _made_item_widgets.clear();
  for (const QPointer<QWidget> &spare : _spare_item_widgets)
    delete spare.data();
  _spare_item_widgets.clear();
}

void AssetGridListWidget::set_item_widget_size(QSize size) {
  _item_widget_size = size;
  for (const QPersistentModelIndex &index : _made_item_widgets)
    if (QWidget *widget = index.isValid() ? indexWidget(index) : nullptr)
      widget->setFixedSize(size);
}

void AssetGridListWidget::refresh_item_widgets() {
  // Making a widget can lay the items out again, which calls back here.
  if (!_item_widget_maker || _refreshing_item_widgets)
    return;
  const QScopedValueRollback<bool> refreshing(_refreshing_item_widgets, true);
  const auto [first, last] = _rows_near_screen();
  _drop_item_widgets_outside(first, last);
  _make_item_widgets(first, last);
}

// The first and last rows whose cells reach into the viewport or a viewport's height
// above or below it; first > last when there are none. Rows are laid out in order, so
// their tops never decrease and a binary search finds both ends.
std::pair<int, int> AssetGridListWidget::_rows_near_screen() const {
  const int height = viewport()->height();
  const auto first_row_where = [this](const auto &holds) {
    int low = 0;
    int high = count();
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (holds(visualItemRect(item(middle))))
        high = middle;
      else
        low = middle + 1;
    }
    return low;
  };
  const int first = first_row_where([&](const QRect &rect) { return rect.bottom() >= -height; });
  const int past_last = first_row_where([&](const QRect &rect) { return rect.top() >= 2 * height; });
  return {first, past_last - 1};
}

// The rows on and near the screen, and the first and the last row, through which the
// window's Tab order enters the grid.
bool AssetGridListWidget::_keeps_item_widget(int row, int first, int last) const {
  return (row >= first && row <= last) || row == 0 || row == count() - 1;
}

void AssetGridListWidget::_drop_item_widgets_outside(int first, int last) {
  // The window's own focus widget: Qt keeps it while the window is inactive, when the
  // application has none, and gives it the focus again when the window comes back.
  const QWidget *focus = window()->focusWidget();
  std::vector<QPersistentModelIndex> kept;
  for (const QPersistentModelIndex &index : _made_item_widgets) {
    if (!index.isValid())
      continue;
    QListWidgetItem *row_item = item(index.row());
    QWidget *widget = itemWidget(row_item);
    if (widget == nullptr)
      continue;
    if (_keeps_item_widget(index.row(), first, last) || (focus != nullptr && widget->isAncestorOf(focus)))
      kept.push_back(index);
    else
      _set_aside_item_widget(row_item);
  }
  _made_item_widgets = std::move(kept);
}

// Takes the row's widget off the row without deleting it, as the view forgets a
// widget that is gone, and keeps it hidden for the next row to come. Each widget made
// anew costs memory that the style sheet's caches never give back (they keep an entry
// for every line edit of a spin box there has been), so widgets are reused rather
// than made and deleted at every scroll.
void AssetGridListWidget::_set_aside_item_widget(QListWidgetItem *row_item) {
  QWidget *widget = itemWidget(row_item);
  editorDestroyed(widget);
  widget->removeEventFilter(this);
  widget->hide();
  _spare_item_widgets.emplace_back(widget);
}

void AssetGridListWidget::_make_item_widgets(int first, int last) {
  bool made = false;
  const auto make = [&](int row) {
    if (row >= 0 && row < count() && itemWidget(item(row)) == nullptr) {
      _make_item_widget(row);
      made = true;
    }
  };
  make(0);
  for (int row = std::max(0, first); row <= last && row < count(); ++row)
    make(row);
  make(count() - 1);
  if (made)
    _chain_item_widgets_in_row_order();
}

QWidget *AssetGridListWidget::_make_item_widget(int row) {
  QListWidgetItem *row_item = item(row);
  QWidget *reused = nullptr;
  while (reused == nullptr && !_spare_item_widgets.empty()) {
    reused = _spare_item_widgets.back();
    _spare_item_widgets.pop_back();
  }
  QWidget *widget = _item_widget_maker(row_item, reused);
  if (_item_widget_size)
    widget->setFixedSize(*_item_widget_size);
  setItemWidget(row_item, widget);
  _made_item_widgets.emplace_back(indexFromItem(row_item));
  if (QWidget *target = tab_target(widget))
    target->installEventFilter(this);
  return widget;
}

// Widgets join the window's focus chain at its end, in the order they are made: each
// made widget's Tab target is moved right after the one of the row before it, from
// the first row's on, which stays where it was made.
void AssetGridListWidget::_chain_item_widgets_in_row_order() {
  std::vector<int> rows;
  for (const QPersistentModelIndex &index : _made_item_widgets)
    if (index.isValid())
      rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  QWidget *previous = nullptr;
  for (int row : rows) {
    QWidget *widget = itemWidget(item(row));
    QWidget *target = widget != nullptr ? tab_target(widget) : nullptr;
    if (target == nullptr)
      continue;
    if (previous != nullptr)
      QWidget::setTabOrder(previous, target);
    previous = target;
  }
}

// The row whose made widget is or holds `widget`; -1 when there is none.
int AssetGridListWidget::_row_of_item_widget_holding(const QWidget *widget) const {
  if (widget == nullptr)
    return -1;
  for (const QPersistentModelIndex &index : _made_item_widgets) {
    const QWidget *made = index.isValid() ? indexWidget(index) : nullptr;
    if (made != nullptr && made->isAncestorOf(widget))
      return index.row();
  }
  return -1;
}

// Moves the focus from inside a made widget to the next or previous row's, made now
// when it is missing. False when the focus is in no made widget, or in the last row
// going on (the first going back), or the row has nothing to focus: Qt's own Tab
// order goes on from there.
bool AssetGridListWidget::_focus_neighbour_row(bool next) {
  const int row = _row_of_item_widget_holding(window()->focusWidget());
  const int neighbour = next ? row + 1 : row - 1;
  if (row < 0 || neighbour < 0 || neighbour >= count())
    return false;
  QWidget *widget = itemWidget(item(neighbour));
  if (widget == nullptr) {
    widget = _make_item_widget(neighbour);
    _chain_item_widgets_in_row_order();
  }
  QWidget *target = tab_target(widget);
  if (target == nullptr)
    return false;
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void AssetGridListWidget::_press(QMouseEvent *event) {
  // The application's modifier state decides, not the event's own.
  if (event->button() == Qt::LeftButton && no_keyboard_modifier() && _center_rubberband_selection) {
    const QPoint anchor = event->position().toPoint();
    // The viewport form measures the drag distance; the content form is the band's fixed corner.
    _rubberband_anchor = anchor;
    _rubberband_anchor_content = _viewport_point_to_content_point(anchor);
    _rubberband_last_viewport_point = anchor;
    _rubberband_dragging = false;
    _hide_rubberband_widget();
    _stop_rubberband_autoscroll();
    // QListWidget does not get this press, so it neither selects nor starts a drag of its own;
    // _release sets the selection.
    event->accept();
    return;
  }
  // Clearing the anchor makes the moves that follow go to the base class.
  _reset_rubberband_state();
  QListWidget::mousePressEvent(event);
}

void AssetGridListWidget::_move(QMouseEvent *event) {
  // A move event carries no button of its own, so the held buttons are asked for.
  if (!_center_rubberband_selection || !_rubberband_anchor || !_rubberband_anchor_content ||
      !(event->buttons() & Qt::LeftButton)) {
    QListWidget::mouseMoveEvent(event);
    return;
  }
  const QPoint current = event->position().toPoint();
  _rubberband_last_viewport_point = current;
  // With a start distance of 10, a move of 6 across and 4 down begins the drag. Once begun, it
  // stays a drag even when the pointer returns to the anchor.
  if (!_rubberband_dragging && (current - *_rubberband_anchor).manhattanLength() >= QApplication::startDragDistance()) {
    _rubberband_dragging = true;
    if (!_rubberband_mouse_grabbed) {
      // The grab keeps moves and the release coming after the pointer leaves the viewport. The
      // flag lets _reset_rubberband_state release it exactly when it was taken here.
      viewport()->grabMouse();
      _rubberband_mouse_grabbed = true;
    }
  }
  if (!_rubberband_dragging) {
    QListWidget::mouseMoveEvent(event);
    return;
  }
  _update_rubberband_autoscroll_state(current);
  _preview_center_rubberband_selection(_sync_rubberband_widget());
  event->accept();
}

void AssetGridListWidget::_release(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && _center_rubberband_selection && _rubberband_anchor_content &&
      no_keyboard_modifier()) {
    // A drag ends at the point of the last move; the release position counts only for a click. The
    // reset has to follow, since it clears the points the rectangle is built from.
    if (_rubberband_dragging)
      _preview_center_rubberband_selection(_current_rubberband_selection_rect());
    else
      _finish_click(event->position().toPoint());
    _reset_rubberband_state();
    event->accept();
    return;
  }
  QListWidget::mouseReleaseEvent(event);
  _reset_rubberband_state();
}

// A click on empty space leaves neither a selection nor a current item.
void AssetGridListWidget::_finish_click(const QPoint &point) {
  QListWidgetItem *item = itemAt(point);
  clearSelection();
  if (item) {
    item->setSelected(true);
    setCurrentItem(item);
  } else {
    setCurrentItem(nullptr);
  }
}

// This needs scroll-bar values that count pixels: y = 10 at scroll value 300 is content y = 310,
// which shows at y = -10 once the value is 320.
QPoint AssetGridListWidget::_viewport_point_to_content_point(const QPoint &point) const {
  return point + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPoint AssetGridListWidget::_content_point_to_viewport_point(const QPoint &point) const {
  return point - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRect AssetGridListWidget::_current_rubberband_selection_rect() const {
  if (!_rubberband_anchor_content || !_rubberband_last_viewport_point)
    return QRect();
  const QPoint current = _viewport_point_to_content_point(*_rubberband_last_viewport_point);
  // Normalized because the pointer may be above or left of the anchor.
  return QRect(*_rubberband_anchor_content, current).normalized();
}

QRect AssetGridListWidget::_sync_rubberband_widget() {
  const QRect rect = _current_rubberband_selection_rect();
  if (!rect.isValid() || rect.isEmpty()) {
    _hide_rubberband_widget();
    return rect;
  }
  QRubberBand *band = _ensure_rubberband_widget();
  band->setGeometry(QRect(_content_point_to_viewport_point(rect.topLeft()), rect.size()));
  band->show();
  return rect;
}

QRubberBand *AssetGridListWidget::_ensure_rubberband_widget() {
  // Made on first use as a child of the viewport, which gives it viewport coordinates and deletes
  // it in the end.
  if (!_rubberband_widget)
    _rubberband_widget = new QRubberBand(QRubberBand::Rectangle, viewport());
  return _rubberband_widget;
}

void AssetGridListWidget::_hide_rubberband_widget() {
  if (_rubberband_widget)
    _rubberband_widget->hide();
}

// An item's widget may reach beyond the item's own rectangle, so touching either one counts.
QRect AssetGridListWidget::_selection_target_rect(QListWidgetItem *item) const {
  QRect target = visualItemRect(item);
  if (QWidget *widget = itemWidget(item))
    target = target.united(widget->geometry());
  return target.translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QList<QListWidgetItem *> AssetGridListWidget::_matched_items_for_selection_rect(const QRect &rect) const {
  QList<QListWidgetItem *> matched;
  if (!rect.isValid())
    return matched;
  // Band and cell each grow by one pixel, so a band ending at x = 98 still touches a cell starting
  // at x = 100, but not one at 101.
  const QRect grown = rect.adjusted(-1, -1, 1, 1);
  for (int row = 0; row < count(); ++row) {
    QListWidgetItem *row_item = item(row);
    if (!row_item)
      continue;
    const QRect target = _selection_target_rect(row_item);
    if (target.isValid() && grown.intersects(target.adjusted(-1, -1, 1, 1)))
      matched.append(row_item);
  }
  return matched;
}

// The selection becomes exactly the matched items. It is handed to the selection
// model in one step (consecutive rows as one range), so a step over many cells
// emits one selection change rather than one per cell.
void AssetGridListWidget::_preview_center_rubberband_selection(const QRect &rect) {
  const QList<QListWidgetItem *> matched = _matched_items_for_selection_rect(rect);
  QItemSelection selection;
  int first = -1;
  int last = -1;
  const auto flush = [&] {
    if (first >= 0)
      selection.select(indexFromItem(item(first)), indexFromItem(item(last)));
  };
  // The matches come in ascending row order, which the grouping relies on: rows 2, 3, 4 and 7
  // become the ranges 2-4 and 7-7.
  for (QListWidgetItem *matched_item : matched) {
    const int row_of_item = row(matched_item);
    // The test of first is needed for row 0, which equals last + 1 before any range is open.
    if (row_of_item != last + 1 || first < 0) {
      flush();
      first = row_of_item;
    }
    last = row_of_item;
  }
  flush();
  // With no matches the selection is empty, and this call deselects everything.
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void AssetGridListWidget::_update_rubberband_autoscroll_state(const QPoint &viewport_point) {
  if (edge_direction(viewport()->rect(), viewport_point.y()) != 0) {
    // Starting a running timer restarts its interval, so without this test a steady stream of
    // moves could hold off the ticks.
    if (!_rubberband_autoscroll_timer->isActive())
      _rubberband_autoscroll_timer->start();
  } else {
    _stop_rubberband_autoscroll();
  }
}

// A pointer held still sends no moves, so the tick reuses the last viewport point; scrolling
// shifts the content under it, and the band grows.
void AssetGridListWidget::_on_rubberband_autoscroll_tick() {
  if (!_rubberband_dragging || !_rubberband_last_viewport_point) {
    _stop_rubberband_autoscroll();
    return;
  }
  const int direction = edge_direction(viewport()->rect(), _rubberband_last_viewport_point->y());
  if (direction == 0) {
    _stop_rubberband_autoscroll();
    return;
  }
  QScrollBar *bar = verticalScrollBar();
  // setValue keeps the value within the bar's range, so at either end of the grid the ticks scroll
  // no further.
  bar->setValue(bar->value() + direction * std::max(1, bar->singleStep()));
  const QRect rect = _sync_rubberband_widget();
  if (rect.isValid() && !rect.isEmpty())
    _preview_center_rubberband_selection(rect);
}

void AssetGridListWidget::_stop_rubberband_autoscroll() {
  if (_rubberband_autoscroll_timer->isActive())
    _rubberband_autoscroll_timer->stop();
}

void AssetGridListWidget::_reset_rubberband_state() {
  _stop_rubberband_autoscroll();
  _hide_rubberband_widget();
  if (_rubberband_mouse_grabbed)
    viewport()->releaseMouse();
  _rubberband_mouse_grabbed = false;
  _rubberband_anchor.reset();
  _rubberband_anchor_content.reset();
  _rubberband_last_viewport_point.reset();
  _rubberband_dragging = false;
}

} // namespace nimbrel
