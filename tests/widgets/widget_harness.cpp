/*
 * Builds the window that the widget tests share and supplies helpers to fill its grids, show it,
 * send it mouse events and read its pixels. A test adds its items, calls show_and_wait and then
 * samples or clicks, since geometry and grabbed colours mean little before the first layout. Every
 * widget made here has a Qt parent, so the pointers kept in the window or returned to a test are
 * borrowed.
 */
#include "tests/widgets/widget_harness.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/widgets/window_title_bar.h"

namespace nimbrel::testing {

HarnessWindow::HarnessWindow() {
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle("Nimbrel Free");
  resize(520, 720);
  auto *central = new QWidget(this);
  central->setObjectName("CentralWidget");
  auto *root = new QVBoxLayout(central);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto *cap = new QFrame(central);
  cap->setObjectName("TitleBarCap");
  cap->setFixedHeight(5);
  root->addWidget(cap);
  title_bar = new WindowTitleBar(central);
  root->addWidget(title_bar);
  // This column takes all height left under the fixed cap and the title bar, and the two sections
  // share it with equal stretch.
  auto *column = new QWidget(central);
  column->setObjectName("ContentColumn");
  auto *column_layout = new QVBoxLayout(column);
  const AssetSection cards = build_asset_section(column, "加入字卡", "移除字卡", "CardAssetList");
  const AssetSection effects = build_asset_section(column, "加入音效", "移除音效", "SfxAssetList");
  card_list = cards.list;
  sfx_list = effects.list;
  column_layout->addWidget(cards.frame, 1);
  column_layout->addWidget(effects.frame, 1);
  root->addWidget(column, 1);
  setCentralWidget(central);
}

void HarnessWindow::toggle_ui_language() {
  // Thrown before the count goes up, so a failed switch leaves `language_toggles` as it was.
  if (language_error)
    throw std::runtime_error("the store cannot be saved");
  ++language_toggles;
}

QListWidgetItem *add_card(QListWidget *list, const QString &name, const QImage &preview) {
  auto *item = new QListWidgetItem(name);
  item->setData(Qt::UserRole, name);
  item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  if (!preview.isNull())
    item->setIcon(QIcon(QPixmap::fromImage(preview)));
  list->addItem(item);
  return item;
}

SfxCardWidget *add_sfx(QListWidget *list, const Json &asset) {
  auto *item = new QListWidgetItem();
  // The item has to be in the list before setItemWidget can attach a card to it; from then on the
  // list owns the card. The size hint is a start value that refresh_grid_metrics replaces.
  list->addItem(item);
  auto *card = new SfxCardWidget(asset, QSize(66, 22), list);
  item->setSizeHint(QSize(84, 96));
  list->setItemWidget(item, card);
  return card;
}

void show_and_wait(QWidget *window) {
  window->show();
  // Ends the whole run, because a gtest assertion here would only leave the helper and let the
  // test go on with a window that has no pixels.
  if (!QTest::qWaitForWindowExposed(window))
    std::abort();
  for (auto *list : window->findChildren<QListWidget *>())
    list->doItemsLayout();
  QApplication::processEvents();
}

void send_mouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers) {
  QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, modifiers);
  QApplication::sendEvent(target, &event);
}

QColor grabbed_color(QWidget *widget, QPoint point) {
  const QImage image = widget->grab().toImage();
  // Scales the point to device pixels: at a ratio of 2, (10, 3) reads pixel (20, 6).
  const qreal ratio = image.devicePixelRatio();
  return image.pixelColor(QPoint(int(point.x() * ratio), int(point.y() * ratio)));
}

int color_distance(const QColor &a, const QColor &b) {
  // #264033 and #343943 differ by 14, 7 and 16, which gives 16.
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace nimbrel::testing
