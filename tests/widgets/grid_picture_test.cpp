/*
 * Fills the harness window with title cards and sound effects, applies the style sheet, selects
 * some rows and saves the grabbed window as an image. The sounds come from the bundled ffmpeg and
 * go through the real waveform renderer, so the test fails where ffmpeg is absent or cannot run.
 * The checks cover the sounds, the waveforms, the picture's size and the saving; how the grids
 * look is left to the viewer.
 */
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "tests/widgets/widget_harness.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/store/ffmpeg_runner.h"
#include "trial_free_app/main/store/waveform_preview.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/grid_metrics.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/widgets/style_sheet.h"

// A picture of both grids filled with a dozen title cards and sound effects, for a
// person to look at. It is written to $NIMBREL_WIDGETS_PICTURE when that is set.
namespace nimbrel::testing {
namespace {

// Fixed loop bounds index this array and SFX_NAMES up to 11 and SOUNDS up to 3, so shortening one
// of them means changing its loop too.
const char *const CARD_NAMES[] = {"開場標題", "章節字卡", "重點提示", "人物介紹", "片尾名單", "訂閱提醒",
                                  "地點字幕", "時間標記", "引用文字", "警告標語", "感謝觀看", "下集預告與精彩片段"};
const char *const SFX_NAMES[] = {"關門聲.wav",   "腳步聲_木地板.wav", "玻璃碎裂.wav", "雷聲轟隆.wav",
                                 "鍵盤敲擊.wav", "手機震動.wav",      "掌聲歡呼.wav", "風聲呼嘯長版本二.wav",
                                 "水滴.wav",     "心跳聲.wav",        "汽車喇叭.wav", "轉場咻聲.wav"};
const char *const SOUNDS[] = {"aevalsrc=sin(2*PI*180*t)*exp(-4*t):d=1.5", "anoisesrc=d=1:a=0.4:c=pink",
                              "aevalsrc=sin(2*PI*440*t)*sin(2*PI*3*t):d=1.2", "sine=frequency=660:duration=0.6"};

// A title still: the name in large letters on a dark backdrop.
QImage title_still(const QString &name, int index) {
  QImage image(320, 180, QImage::Format_RGB32);
  // Steps of 37 degrees keep neighbouring cards apart in hue. The remainder wraps the circle:
  // index 10 gives 370 % 360 = 10.
  image.fill(QColor::fromHsv((index * 37) % 360, 120, 70));
  QPainter painter(&image);
  QFont font = painter.font();
  font.setPixelSize(48);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(image.rect(), Qt::AlignCenter, name.left(4));
  return image;
}

// Returns `path` once ffmpeg has written a 48 kHz stereo file from the lavfi `source`. A missing
// ffmpeg, a run without a result and a non-zero exit code all give an empty path.
std::filesystem::path make_sound(const std::filesystem::path &path, const char *source) {
  const auto ffmpeg = bundled_ffmpeg_path();
  if (!ffmpeg)
    return {};
  const auto run = run_ffmpeg(
      {ffmpeg->string(), "-v", "error", "-y", "-f", "lavfi", "-i", source, "-ac", "2", "-ar", "48000", path.string()},
      60);
  return run && run->exit_code == 0 ? path : std::filesystem::path();
}

TEST(GridPicture, TwelveCardsAndEffects) {
  IsolatedFolders folders;
  HarnessWindow window;
  for (int i = 0; i < 12; ++i)
    add_card(window.card_list, QString::fromUtf8(CARD_NAMES[i]), title_still(QString::fromUtf8(CARD_NAMES[i]), i));
  std::vector<std::filesystem::path> waveforms;
  for (int i = 0; i < 4; ++i) {
    const auto sound = make_sound(folders.root() / ("sound" + std::to_string(i) + ".wav"), SOUNDS[i]);
    ASSERT_FALSE(sound.empty()) << "the real ffmpeg makes the sounds";
    const auto picture = render_sfx_waveform_preview(sound);
    ASSERT_TRUE(picture);
    waveforms.push_back(*picture);
  }
  std::vector<SfxCardWidget *> cards;
  for (int i = 0; i < 12; ++i)
    cards.push_back(add_sfx(window.sfx_list, Json{{"name", SFX_NAMES[i]},
                                                  {"waveform_preview_path", waveforms[i % 4].string()},
                                                  {"volume_db", i % 3 == 0 ? -6.0 : -12.5 + i}}));
  window.setStyleSheet(interface_style_sheet());
  show_and_wait(&window);
  // Runs after the window is shown, because the sizes depend on viewport widths that the layout
  // has to settle first.
  refresh_grid_metrics(window.card_list, window.sfx_list);
  for (int row : {1, 2})
    window.card_list->item(row)->setSelected(true);
  // The item's selection and the card's own selected look are separate states, so both are set.
  for (int row : {0, 3}) {
    window.sfx_list->item(row)->setSelected(true);
    cards[row]->set_selected(true);
  }
  QApplication::processEvents();

  const QImage picture = window.grab().toImage();
  // grab() delivers device pixels: at a ratio of 2 the picture is 1040 x 1440.
  EXPECT_EQ(picture.size(), QSize(520, 720) * picture.devicePixelRatio());
  const std::string target = trimmed_environment_value("NIMBREL_WIDGETS_PICTURE");
  const auto path = target.empty() ? folders.root() / "grids.png" : path_from_text(target);
  EXPECT_TRUE(picture.save(path_to_qstring(path))) << path.string();
}

} // namespace
} // namespace nimbrel::testing
