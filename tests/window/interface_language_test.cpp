// Switching the interface language, and dialogs translated when they are shown.
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tests/support/logged_events.h"
#include "tests/window/window_test_support.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/widgets/window_title_bar.h"

namespace nimbrel {
namespace {
using testing::store_with;

class InterfaceLanguage : public ::testing::Test {
protected:
  testing::WindowFixtureFolders fixture;
};

// What the user reads of the window in one language.
struct Texts {
  QString title, title_label, language_text, language_tip, add_card, remove_sfx, insert, track_label, insert_tip;
};

// The strings are copied into the result, so a set taken before a switch keeps the old language
// for comparison. The track label is looked up by its object name; if that name changes, findChild
// returns null and the call on it crashes.
Texts texts_of(const MainWindow &window) {
  return {window.windowTitle(),
          window.title_bar->title_label->text(),
          window.title_bar->language_button->text(),
          window.title_bar->language_button->toolTip(),
          window.add_card_button->text(),
          window.remove_sfx_button->text(),
          window.insert_button->text(),
          window.findChild<QLabel *>("BottomInsertTrackLabel")->text(),
          window.insert_button->toolTip()};
}

TEST_F(InterfaceLanguage, EachPressSwitchesEveryTextAndSavesTheLanguage) {
  MainWindow window;
  const Texts zh = texts_of(window);
  EXPECT_EQ(zh.title, "Nimbrel Free");
  EXPECT_EQ(zh.title_label, "Nimbrel Free");
  // The button offers the other language and does not name the current one: EN in the Chinese
  // interface, 中 in the English one. Its tip is written in the language it leads to.
  EXPECT_EQ(zh.language_text, "EN");
  EXPECT_EQ(zh.language_tip, "Switch to English");
  EXPECT_EQ(zh.insert_tip, "插入目前選取的字卡與音效\n快捷鍵：Ctrl+Alt+1");
  EXPECT_EQ(window.shortcut_settings_button->toolTip(), "設定插入時間線快捷鍵\n快捷鍵：Ctrl+Alt+1");

  // A real click, so the connection from the button is tested along with the switch. The language
  // is in the file right afterwards, with no event loop turned in between.
  QTest::mouseClick(window.title_bar->language_button, Qt::LeftButton);
  const Texts en = texts_of(window);
  EXPECT_EQ(window.ui_language, "en");
  EXPECT_EQ(fixture.read_store()["ui_language"], "en");
  EXPECT_EQ(en.title, "Nimbrel Free");
  EXPECT_EQ(en.title_label, "Nimbrel Free");
  EXPECT_EQ(en.language_text, "中");
  EXPECT_EQ(en.language_tip, "切換為繁體中文");
  EXPECT_EQ(en.remove_sfx, "Remove Sound Effect");
  // The shortcut line is translated apart from its colon, which stays the full-width one in both
  // languages.
  EXPECT_EQ(en.insert_tip, "Insert the selected title cards and sound effects\nShortcut：Ctrl+Alt+1");
  EXPECT_EQ(window.shortcut_settings_button->toolTip(), "Set the Insert shortcut\nShortcut：Ctrl+Alt+1");

  QTest::mouseClick(window.title_bar->language_button, Qt::LeftButton);
  const Texts back = texts_of(window);
  EXPECT_EQ(fixture.read_store()["ui_language"], "zh-TW");
  // Compares all nine texts at once after a round trip. Texts has no comparison of its own, so a
  // field added to it must be added to both lists, at the same place.
  EXPECT_EQ(std::tie(back.title, back.title_label, back.language_text, back.language_tip, back.add_card,
                     back.remove_sfx, back.insert, back.track_label, back.insert_tip),
            std::tie(zh.title, zh.title_label, zh.language_text, zh.language_tip, zh.add_card, zh.remove_sfx, zh.insert,
                     zh.track_label, zh.insert_tip));
}

TEST_F(InterfaceLanguage, TheStoredLanguageIsNormalizedAndNotSavedAtConstruction) {
  // Spaces, case and region are ignored, so " EN-us" counts as English, and so does the full word.
  // Another language or a value that is not text falls back to zh-TW instead of failing.
  const std::pair<Json, std::string> cases[] = {{" EN-us", "en"}, {"english", "en"}, {"fr", "zh-TW"}, {7, "zh-TW"}};
  for (const auto &[stored, expected] : cases) {
    testing::WindowFixtureFolders fresh;
    // The file holds the raw value: the loader's own normalization is not what is tested.
    Json store = store_with({});
    store["ui_language"] = stored;
    fresh.write_store(store);
    const std::string before = fresh.store_bytes();
    MainWindow window;
    EXPECT_EQ(window.ui_language, expected) << stored;
    // The normalized value is in memory while the bytes of the file stay the same, as checked
    // below. Opening a window is no reason to write; the value goes out with the next save.
    EXPECT_EQ(window.store["ui_language"], expected);
    EXPECT_EQ(window.title_bar->language_button->text(), expected == "en" ? "中" : "EN");
    EXPECT_EQ(fresh.store_bytes(), before);
  }
}

TEST_F(InterfaceLanguage, ASwitchWhoseSaveFailsStillShowsTheNewLanguageAndALaterSaveKeepsIt) {
  // The window has to be built while the store is still good. With the file already broken,
  // construction would be about loading, and the failing save would not be reached.
  MainWindow window;
  // A main file that no longer reads as a store is never written over.
  testing::write_text_file(fixture.store_path(), "broken");
  ::testing::internal::CaptureStderr();
  QTest::mouseClick(window.title_bar->language_button, Qt::LeftButton);
  ::testing::internal::GetCapturedStderr();
  // The new texts are there although the save failed, so the exception does not undo the switch.
  // It gets as far as the log, where it is the last event.
  EXPECT_EQ(window.title_bar->language_button->text(), "中");
  EXPECT_EQ(window.add_card_button->text(), "Add Title Card");
  EXPECT_EQ(testing::logged_event_names(fixture.folders.log()).back(), "unhandled_exception");
  EXPECT_EQ(testing::read_text_file(fixture.store_path()), "broken");

  // With the broken file gone nothing forbids writing any more. The changed track saves the whole
  // store, not just its own key, so the language that could not be saved before goes out with it.
  std::filesystem::remove(fixture.store_path());
  window.insert_audio_track_spin->setValue(6);
  EXPECT_EQ(fixture.read_store()["ui_language"], "en");
}

TEST_F(InterfaceLanguage, DialogsAreTranslatedWhenShownAndComposedTextsStayAsWritten) {
  fixture.write_store(store_with({{"ui_language", "en"}}));
  MainWindow window;
  window.show();
  std::vector<std::pair<QString, QString>> shown;
  MessageBoxAnswerer answerer([&](QMessageBox &box) {
    // Reads the label QMessageBox puts on the screen, found by the name Qt gives it, so what is
    // checked is the text the user sees once the box is up.
    shown.emplace_back(box.windowTitle(), box.findChild<QLabel *>("qt_msgbox_label")->text());
    return QMessageBox::Ok;
  });
  show_warning(&window, "加入字卡失敗", "請先在 Media Pool 選取單純 Text+。");
  // Title and text are translated separately. The title is a known phrase; the text has a path
  // built into it, matches no known phrase and stays in Chinese.
  show_warning(&window, "部分音效未加入", "找不到音效檔案：/tmp/a.wav");
  // A dialog of no parent is translated too, and one shown after the switch back in zh-TW.
  show_information(nullptr, "Failed to Add Sound Effect", "Select an audio item in Media Pool first.");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (std::pair<QString, QString>{"Failed to Add Title Card",
                                                   "Select a plain Text+ item in Media Pool first."}));
  EXPECT_EQ(shown[1], (std::pair<QString, QString>{"Some Sound Effects Were Not Added", "找不到音效檔案：/tmp/a.wav"}));
  EXPECT_EQ(shown[2],
            (std::pair<QString, QString>{"Failed to Add Sound Effect", "Select an audio item in Media Pool first."}));

  // The same English strings now come out in Chinese, so the lookup works in both directions and
  // uses the language at the moment of showing, even for a box without a parent.
  window.toggle_ui_language();
  show_information(nullptr, "Failed to Add Sound Effect", "Select an audio item in Media Pool first.");
  EXPECT_EQ(shown[3], (std::pair<QString, QString>{"加入音效失敗", "請先在 Media Pool 選取音效素材。"}));
}

} // namespace
} // namespace nimbrel
