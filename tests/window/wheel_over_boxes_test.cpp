// The wheel over a volume box or a track box: it scrolls what lies under the box
// unless the box has the keyboard focus.
#include <QDoubleSpinBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "tests/window/window_test_support.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"

namespace nimbrel {
namespace {

// One notch of the wheel at the centre of `widget`, as the window system delivers it:
// to the deepest widget there, then offered to its parents until one accepts it.
void turn_wheel_over(QWidget *widget, int notches) {
  QWidget *top = widget->window();
  const QPoint at = widget->mapTo(top, widget->rect().center());
  QWidget *target = top->childAt(at);
  ASSERT_NE(target, nullptr);
  const QPointF local = target->mapFrom(top, at);
  QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::instance()->notify(target, &event); // as Qt's own delivery, which keeps the event spontaneous
}

class WheelOverBoxes : public ::testing::Test {
protected:
  void SetUp() override {
    testing::write_text_file(media / "hit.wav", "RIFF");
    Json records = Json::array();
    for (int i = 0; i < 40; ++i)
      records.push_back({{"id", "s" + std::to_string(i)},
                         {"name", "hit"},
                         {"file_path", path_to_text(media / "hit.wav")},
                         {"asset_kind", "sfx"},
                         {"volume_db", -6.0}});
    fixture.write_store(testing::store_with({{"sfx", records}}));
    window.emplace();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
    QCoreApplication::processEvents();
  }

  QDoubleSpinBox *first_volume_box() const {
    auto *card = qobject_cast<SfxCardWidget *>(window->sfx_list->itemWidget(window->sfx_list->item(0)));
    return card == nullptr ? nullptr : card->volume;
  }

  testing::WindowFixtureFolders fixture;
  testing::TempDir media;
  testing::TempDir no_tools;
  testing::ScopedEnv path{"PATH", no_tools.path().string()}; // no ffmpeg: no waveform
  std::optional<MainWindow> window;
};

TEST_F(WheelOverBoxes, WithoutFocusTheWheelScrollsTheGridAndSavesNothing) {
  QDoubleSpinBox *volume = first_volume_box();
  ASSERT_NE(volume, nullptr);
  QScrollBar *scroll = window->sfx_list->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0) << "the grid must be able to scroll";
  const std::string before = fixture.store_bytes();

  turn_wheel_over(volume, -1);
  EXPECT_GT(scroll->value(), 0);
  EXPECT_EQ(volume->value(), -6.0);
  EXPECT_FALSE(volume->hasFocus()) << "the wheel gives no focus";
  for (QSpinBox *track : {window->insert_video_track_spin, window->insert_audio_track_spin}) {
    turn_wheel_over(track, 1);
    EXPECT_EQ(track->value(), 2);
  }
  EXPECT_EQ(fixture.store_bytes(), before);
}

TEST_F(WheelOverBoxes, AFocusedBoxTakesTheWheel) {
  QDoubleSpinBox *volume = first_volume_box();
  ASSERT_NE(volume, nullptr);
  QTest::mouseClick(volume, Qt::LeftButton);
  ASSERT_TRUE(volume->hasFocus());
  turn_wheel_over(volume, 1);
  EXPECT_EQ(volume->value(), -5.0);
  EXPECT_EQ(window->sfx_list->verticalScrollBar()->value(), 0);
  EXPECT_EQ(fixture.read_store()["sfx"][0]["volume_db"], -5.0);

  window->insert_audio_track_spin->setFocus(Qt::TabFocusReason);
  turn_wheel_over(window->insert_audio_track_spin, 1);
  EXPECT_EQ(window->insert_audio_track_spin->value(), 3);
  EXPECT_EQ(fixture.read_store()["insert_audio_track"], 3);
}

} // namespace
} // namespace nimbrel
