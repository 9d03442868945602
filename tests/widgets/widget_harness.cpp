#include "tests/widgets/widget_harness.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "trial_free_app/main/widgets/asset_grid_item_delegate.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/widgets/window_title_bar.h"

namespace nimbrel::testing {
namespace {

QFrame *asset_section(QWidget *parent, const QString &add_text, const QString &remove_text, AssetGridListWidget *&list,
                      const char *list_name) {
  auto *section = new QFrame(parent);
  section->setObjectName("SectionFrame");
  section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  auto *layout = new QVBoxLayout(section);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  auto *buttons = new QHBoxLayout();
  buttons->setSpacing(6);
  buttons->addWidget(new QPushButton(add_text, section));
  buttons->addWidget(new QPushButton(remove_text, section));
  buttons->addStretch(1);
  layout->addLayout(buttons);
  list = new AssetGridListWidget(section);
  configure_asset_grid(list, list_name);
  layout->addWidget(list, 1);
  return section;
}

} // namespace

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
  auto *column = new QWidget(central);
  column->setObjectName("ContentColumn");
  auto *column_layout = new QVBoxLayout(column);
  column_layout->addWidget(asset_section(column, "加入字卡", "移除字卡", card_list, "CardAssetList"), 1);
  column_layout->addWidget(asset_section(column, "加入音效", "移除音效", sfx_list, "SfxAssetList"), 1);
  root->addWidget(column, 1);
  setCentralWidget(central);
}

void HarnessWindow::toggle_ui_language() {
  if (language_error)
    throw std::runtime_error("the store cannot be saved");
  ++language_toggles;
}

void configure_asset_grid(AssetGridListWidget *list, const char *object_name) {
  list->setObjectName(object_name);
  list->setViewMode(QListView::IconMode);
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
  list->setSpacing(2);
  list->setWordWrap(false);
  list->setTextElideMode(Qt::ElideRight);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionRectVisible(false);
  list->enable_center_rubberband_selection(true);
  if (QByteArray(object_name) == "CardAssetList")
    list->setItemDelegate(new AssetGridItemDelegate(list));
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
  list->addItem(item);
  auto *card = new SfxCardWidget(asset, QSize(66, 22), list);
  item->setSizeHint(QSize(84, 96));
  list->setItemWidget(item, card);
  return card;
}

void show_and_wait(QWidget *window) {
  window->show();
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
  const qreal ratio = image.devicePixelRatio();
  return image.pixelColor(QPoint(int(point.x() * ratio), int(point.y() * ratio)));
}

int color_distance(const QColor &a, const QColor &b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace nimbrel::testing
