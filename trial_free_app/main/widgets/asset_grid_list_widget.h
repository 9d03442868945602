#pragma once

#include <optional>

#include <QList>
#include <QListWidget>
#include <QPoint>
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

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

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

  bool _center_rubberband_selection = false;
  std::optional<QPoint> _rubberband_anchor;
  std::optional<QPoint> _rubberband_anchor_content;
  std::optional<QPoint> _rubberband_last_viewport_point;
  bool _rubberband_dragging = false;
  bool _rubberband_mouse_grabbed = false;
  QRubberBand *_rubberband_widget = nullptr;
  QTimer *_rubberband_autoscroll_timer = nullptr;
};

} // namespace nimbrel
