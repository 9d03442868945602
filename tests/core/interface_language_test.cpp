/*
 * Covers the two-language interface: choosing a language from a stored value, looking texts up in
 * a table of Chinese and English pairs, and rewriting the texts of a live widget tree. The table
 * is searched in both directions, so the same localize_widget_tree call can switch a window to
 * English and back. This needs the two sides of the table to stay disjoint, which one test checks
 * row by row. Texts without a row pass through unchanged. Qt requires a QApplication to exist
 * before the widget tests build their first widget.
 */
#include "trial_free_app/main/core/interface_language.h"

#include <set>

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "trial_free_app/main/core/interface_text_table.h"
#include "trial_free_app/main/core/widget_localization.h"

namespace nimbrel {
namespace {

TEST(InterfaceLanguage, OnlyTheFirstTwoLettersOfTheTrimmedLowerCasedTextDecide) {
  // "  EN  " becomes "en" and matches, "enx" matches by its first two letters, and "e" is too
  // short. Other texts and values that are not text fall back to zh-TW, so a damaged setting still
  // yields a usable language.
  const std::pair<Json, const char *> cases[] = {
      {nullptr, "zh-TW"}, {"  EN  ", "en"},   {"english", "en"}, {"EN-us", "en"},
      {"enx", "en"},      {"zh-tw", "zh-TW"}, {"", "zh-TW"},     {"fr", "zh-TW"},
      {"e", "zh-TW"},     {5, "zh-TW"},       {false, "zh-TW"},  {Json::array(), "zh-TW"},
  };
  for (const auto &[value, expected] : cases)
    EXPECT_EQ(normalize_ui_language(value), expected) << value.dump();
  EXPECT_EQ(normalize_ui_language(nullptr), "zh-TW"); // an absent value
}

TEST(InterfaceLanguage, TextsAreLookedUpWholeInBothDirections) {
  struct Case {
    const char *text, *language, *expected;
  };
  // The trailing space in one row is enough to miss the table, since nothing is trimmed or matched
  // in part. The language argument is normalized first, which is why " EN" and "english" work as
  // well.
  const Case cases[] = {
      {"插入", "en", "Insert"},
      {"插入", "zh-TW", "插入"},
      {"Insert", "zh-TW", "插入"},
      {"Insert", "en", "Insert"},
      {"插入 ", "en", "插入 "},
      {"", "en", ""},
      {"", "zh-TW", ""},
      {"Shortcut Settings", "zh-TW", "快捷鍵設定"}, // the later of the two rows wins
      {"Shortcut Settings", " EN", "Shortcut Settings"},
      {"設定快捷鍵", "english", "Shortcut Settings"},
      {"免費版資料夾建立失敗：/tmp/x", "en", "免費版資料夾建立失敗：/tmp/x"}, // composed texts stay
      {"請先在 Media Pool 選取單純 Text+。", "en", "Select a plain Text+ item in Media Pool first."},
      {"Windows 版目前只支援英數鍵、方向／編輯鍵與 F1-F24 快捷鍵。", "en",
       "Windows currently supports letters, numbers, navigation/editing keys, and F1-F24 shortcuts."},
      {"加入中...", "en", "Adding..."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(translated_ui_text(c.text, c.language).toStdString(), c.expected) << c.text << " / " << c.language;
}

TEST(InterfaceLanguage, TheTableHasUniqueKeysAndNoKeyIsAValue) {
  // English values go into a set without a uniqueness check because two Chinese rows may share one
  // English text; a Chinese key may occur once only.
  std::set<std::string_view> keys, values;
  for (const auto &row : FREE_UI_ENGLISH) {
    EXPECT_TRUE(keys.insert(row.zh_tw).second) << row.zh_tw;
    values.insert(row.english);
  }
  // A text standing on both sides would have no clear direction, and a repeated pass could
  // translate it again.
  for (const auto key : keys)
    EXPECT_EQ(values.count(key), 0u) << key;
  EXPECT_EQ(FREE_UI_ENGLISH.front().zh_tw, "加入字卡");
  EXPECT_EQ(FREE_UI_ENGLISH.back().english, "Restore Window");
}

// Counts the tooltip and title changes a widget is told about.
class ChangeCounter : public QObject {
public:
  int changes = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::ToolTipChange || event->type() == QEvent::WindowTitleChange)
      ++changes;
    // Returning false lets the event travel on to the widget, so counting does not alter its
    // behaviour.
    return false;
  }
};

TEST(WidgetLocalization, DialogTitlesLabelsButtonsAndTooltipsAreTranslated) {
  QDialog dialog;
  dialog.setWindowTitle("快捷鍵設定");
  auto *label = new QLabel("插入時間線", &dialog);
  auto *button = new QPushButton("取消", &dialog);
  button->setToolTip("設定插入時間線快捷鍵");
  auto *tool = new QToolButton(&dialog);
  tool->setText("最大化");
  auto *unknown = new QLabel("測試素材", &dialog);

  localize_widget_tree(&dialog, "en");
  EXPECT_EQ(dialog.windowTitle(), "Shortcut Settings");
  EXPECT_EQ(label->text(), "Insert into Timeline");
  EXPECT_EQ(button->text(), "Cancel");
  EXPECT_EQ(button->toolTip(), "Set the Insert shortcut");
  EXPECT_EQ(tool->text(), "Maximize");
  EXPECT_EQ(unknown->text(), "測試素材");

  // Going back starts from the English texts now in the widgets.
  localize_widget_tree(&dialog, "zh-TW");
  EXPECT_EQ(dialog.windowTitle(), "快捷鍵設定");
  EXPECT_EQ(button->text(), "取消");
}

TEST(WidgetLocalization, ASkippedWidgetKeepsItsTextsButItsChildrenAreTranslated) {
  QWidget root;
  auto *button = new QPushButton("插入", &root);
  button->setToolTip("插入");
  button->setProperty("skipUiTranslation", true);
  // The flag covers just the widget that carries it. This label sits inside the skipped button and
  // is still translated.
  auto *inner = new QLabel("插入", button);
  auto *flagged_by_text = new QPushButton("儲存", &root);
  // The property is read for truth and not for its type: the text "yes" skips the widget, the
  // boolean false below does not.
  flagged_by_text->setProperty("skipUiTranslation", "yes");
  auto *not_skipped = new QPushButton("清除", &root);
  not_skipped->setProperty("skipUiTranslation", false);

  localize_widget_tree(&root, "en");
  EXPECT_EQ(button->text(), "插入");
  EXPECT_EQ(button->toolTip(), "插入");
  EXPECT_EQ(inner->text(), "Insert");
  EXPECT_EQ(flagged_by_text->text(), "儲存");
  EXPECT_EQ(not_skipped->text(), "Clear");
}

TEST(WidgetLocalization, OtherWidgetKindsKeepTheirTextsAndTitles) {
  QMainWindow window;
  window.setWindowTitle("快捷鍵設定");
  // A check box shows the split: its own text is left alone, while its tooltip is translated like
  // that of a button.
  auto *check = new QCheckBox("清除", &window);
  check->setToolTip("清除");

  localize_widget_tree(&window, "en");
  EXPECT_EQ(window.windowTitle(), "快捷鍵設定");
  EXPECT_EQ(check->text(), "清除");
  EXPECT_EQ(check->toolTip(), "Clear");
}

TEST(WidgetLocalization, ASecondPassInTheSameLanguageChangesNothing) {
  QDialog dialog;
  dialog.setWindowTitle("快捷鍵設定");
  auto *button = new QPushButton("設定快捷鍵", &dialog);
  button->setToolTip("儲存");
  // The filter is installed after the Chinese texts are set, so the setup is not counted. The
  // counter dies before the dialog, and Qt drops a destroyed filter by itself.
  ChangeCounter counter;
  dialog.installEventFilter(&counter);
  button->installEventFilter(&counter);

  localize_widget_tree(&dialog, "en");
  // One change is the dialog title and the other the button's tooltip. The count must still be 2
  // after the next pass, so texts that already fit are not set again.
  EXPECT_EQ(counter.changes, 2);
  localize_widget_tree(&dialog, "en");
  EXPECT_EQ(counter.changes, 2);
  // A row that shares its English with a later row comes back as that row.
  localize_widget_tree(&dialog, "zh-TW");
  EXPECT_EQ(button->text(), "快捷鍵設定");
}

} // namespace
} // namespace nimbrel
