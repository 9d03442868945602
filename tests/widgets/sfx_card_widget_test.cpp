#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "tests/widgets/widget_harness.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/widgets/sfx_card_text.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/widgets/style_sheet.h"

namespace nimbrel::testing {
namespace {

// Finds the label by object name, which the style tests rely on too; the result is null when no
// child carries that name.
QLabel *name_label(SfxCardWidget &card) { return card.findChild<QLabel *>("SfxCardName"); }
QLabel *preview_label(SfxCardWidget &card) { return card.findChild<QLabel *>("SfxCardPreview"); }

QString repeated(const QString &part, int times) {
  QString text;
  for (int i = 0; i < times; ++i)
    text += part;
  return text;
}

// The label shows the last path component without its last suffix, and beyond 11 code points only
// the first 8 and "...". "Door Slam 03" has 12 and becomes "Door Sla...", while "archive.tar" has
// 11 and stays whole. The tooltip keeps the full stem.
TEST(SfxCard, NameIsTheStemShortenedOnCodePoints) {
  // This code point takes two QChars. Counting QChars would see 22 in eleven of them and shorten
  // the name, and cutting "abcdefg" plus clef after 8 QChars would split the pair.
  const QString clef = QString::fromUcs4(U"\U0001D11E");
  struct Case {
    const char *label;
    Json asset;
    QString shown, tooltip;
  };
  // A missing, null, empty, zero or false name falls back to the placeholder, but 42 is shown as
  // text. A dot at the very start or end begins no suffix. The markup tooltip is expected in
  // escaped form because Qt renders tooltips that look like HTML as rich text.
  const Case cases[] = {
      {"long", {{"name", "Door Slam 03.wav"}}, "Door Sla...", "Door Slam 03"},
      {"short", {{"name", "Impact01.wav"}}, "Impact01", "Impact01"},
      {"eleven", {{"name", "archive.tar.gz"}}, "archive.tar", "archive.tar"},
      {"leading dot", {{"name", ".wav"}}, ".wav", ".wav"},
      {"trailing dot", {{"name", "take."}}, "take.", "take."},
      {"path", {{"name", "library/doors/Slam.mp3"}}, "Slam", "Slam"},
      {"trailing separator", {{"name", "library/Slam.mp3/"}}, "Slam", "Slam"},
      {"zh-TW", {{"name", "關門聲與腳步聲混音版本一.wav"}}, "關門聲與腳步聲混...", "關門聲與腳步聲混音版本一"},
      {"twelve astral", {{"name", repeated(clef, 12).toStdString()}}, repeated(clef, 8) + "...", repeated(clef, 12)},
      {"eleven astral", {{"name", repeated(clef, 11).toStdString()}}, repeated(clef, 11), repeated(clef, 11)},
      {"astral at the cut",
       {{"name", ("abcdefg" + clef + "hijk").toStdString()}},
       "abcdefg" + clef + "...",
       "abcdefg" + clef + "hijk"},
      {"markup", {{"name", "<b>bold.wav"}}, "<b>bold", Qt::convertFromPlainText("<b>bold")},
      {"number", {{"name", 42}}, "42", "42"},
      {"missing", Json::object(), "未命名音效", "未命名音效"},
      {"null", {{"name", nullptr}}, "未命名音效", "未命名音效"},
      {"empty", {{"name", ""}}, "未命名音效", "未命名音效"},
      {"zero", {{"name", 0}}, "未命名音效", "未命名音效"},
      {"false", {{"name", false}}, "未命名音效", "未命名音效"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    SfxCardWidget card(c.asset, QSize(66, 22));
    QLabel *name = name_label(card);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), c.shown);
    EXPECT_EQ(name->toolTip(), c.tooltip);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->alignment(), Qt::AlignCenter);
  }
}

// Names no media file would carry still make a card.
TEST(SfxCard, HostileNamesStillMakeACard) {
  Json nested = "deep";
  for (int level = 0; level < 200; ++level)
    nested = Json::array({nested});
  const std::string huge(1000000, 'a');
  struct Case {
    const char *label;
    Json name;
    QString shown;
  };
  // A name of separators only leaves an empty last component, and the label stays empty instead of
  // taking the placeholder that an empty name gets. The nested list is shown as its JSON text,
  // which starts with 200 opening brackets.
  const Case cases[] = {
      {"a million characters", huge, "aaaaaaaa..."},
      {"not UTF-8", std::string("\xff\xfe\xfd.wav"), QString(3, QChar::ReplacementCharacter)},
      {"nested lists", nested, QString::fromStdString(nested.dump()).left(8) + "..."},
      {"only separators", "///", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    SfxCardWidget card(Json{{"name", c.name}}, QSize(66, 22));
    EXPECT_EQ(name_label(card)->text(), c.shown);
  }
}

TEST(SfxCard, PathComponentFollowsThePlatformsSeparators) {
  struct Case {
    const char *name;
    bool windows;
    QString stem;
  };
  // Under POSIX rules a backslash is an ordinary character, so the whole Windows path stays in the
  // stem. Under Windows rules both slashes separate, a drive prefix is dropped even without a
  // slash after it, and a bare drive root leaves nothing.
  const Case cases[] = {
      {"C:\\sfx\\boom.wav", true, "boom"}, {"C:\\sfx\\boom.wav", false, "C:\\sfx\\boom"}, {"C:boom.wav", true, "boom"},
      {"sfx/a\\b.wav\\", true, "b"},       {"\\\\server\\share\\x.wav", true, "x"},       {"D:\\", true, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sfx_raw_name(Json{{"name", c.name}}, c.windows ? PathRules::windows : PathRules::posix), c.stem)
        << c.name << (c.windows ? " windows" : "");
}

TEST(SfxCard, VolumeIsClampedRoundedAndDefaulted) {
  struct Case {
    const char *label;
    Json asset;
    double value;
    QString text;
  };
  // Numbers and numeric text are held within -60 to 100 and rounded to one decimal; whatever gives
  // no finite number becomes -6. So 1e308, still a finite double, is clamped to 100, while the
  // text "1e999" overflows and gets the default.
  const Case cases[] = {
      {"above range", {{"volume_db", 150}}, 100.0, "100.0 dB"},
      {"below range", {{"volume_db", -80}}, -60.0, "-60.0 dB"},
      {"missing", Json::object(), -6.0, "-6.0 dB"},
      {"text", {{"volume_db", "3.5"}}, 3.5, "3.5 dB"},
      {"padded text", {{"volume_db", " 7 "}}, 7.0, "7.0 dB"},
      {"two decimals", {{"volume_db", 2.46}}, 2.5, "2.5 dB"},
      {"null", {{"volume_db", nullptr}}, -6.0, "-6.0 dB"},
      {"not a number", {{"volume_db", "loud"}}, -6.0, "-6.0 dB"},
      {"nan text", {{"volume_db", "nan"}}, -6.0, "-6.0 dB"},
      {"list", {{"volume_db", Json::array({1})}}, -6.0, "-6.0 dB"},
      {"huge", {{"volume_db", 1e308}}, 100.0, "100.0 dB"},
      {"overflowing text", {{"volume_db", "1e999"}}, -6.0, "-6.0 dB"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Clamping concerns the box only: an asset that holds 150 still holds 150 after its card shows
    // 100.
    const Json before = c.asset;
    SfxCardWidget card(c.asset, QSize(66, 22));
    ASSERT_NE(card.volume, nullptr);
    EXPECT_DOUBLE_EQ(card.volume->value(), c.value);
    EXPECT_EQ(card.volume->text(), c.text);
    EXPECT_EQ(c.asset, before);
  }
}

TEST(SfxCard, VolumeBoxSettings) {
  SfxCardWidget card(Json::object(), QSize(66, 22));
  QDoubleSpinBox *box = card.volume;
  EXPECT_EQ(box->objectName(), "SfxCardVolumeSpin");
  EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
  EXPECT_EQ(box->minimum(), -60.0);
  EXPECT_EQ(box->maximum(), 100.0);
  EXPECT_EQ(box->decimals(), 1);
  EXPECT_EQ(box->singleStep(), 1.0);
  EXPECT_TRUE(box->keyboardTracking());
  EXPECT_EQ(box->alignment(), Qt::AlignCenter);
  EXPECT_EQ(card.objectName(), "SfxCardFrame");
  // An unset property would be an invalid QVariant and differ from false, so this also proves that
  // the constructor sets it.
  EXPECT_EQ(card.property("selected"), QVariant(false));
}

// A 320 x 96 waveform picture in `folder`, as ffmpeg makes them.
std::filesystem::path waveform_file(const TempDir &folder) {
  QImage waveform(320, 96, QImage::Format_RGB32);
  waveform.fill(Qt::darkGreen);
  const std::filesystem::path path = folder / "wave.png";
  EXPECT_TRUE(waveform.save(path_to_qstring(path)));
  return path;
}

TEST(SfxCard, WaveformIsFittedOrReplacedByTheVolumeIcon) {
  IsolatedFolders folders; // the fitted picture's thumbnail goes to the data folder
  TempDir folder;
  const auto path = waveform_file(folder);

  SfxCardWidget with_picture(Json{{"waveform_preview_path", path.string()}}, QSize(66, 22));
  QLabel *preview = preview_label(with_picture);
  EXPECT_EQ(preview->size(), QSize(66, 22));
  EXPECT_EQ(preview->pixmap().size(), QSize(66, 19)); // 320 x 96 kept in proportion
  EXPECT_EQ(preview->alignment(), Qt::AlignCenter);

  for (const Json &asset : {Json::object(), Json{{"waveform_preview_path", (folder / "missing.png").string()}},
                            Json{{"waveform_preview_path", folder.path().string()}}}) {
    SfxCardWidget without(asset, QSize(66, 22));
    const QPixmap icon = preview_label(without)->pixmap();
    EXPECT_FALSE(icon.isNull());
    EXPECT_LE(icon.width(), 66);
    EXPECT_LE(icon.height(), 22);
  }
}

// A card shown again for another effect, as the grid reuses its cards: that effect's
// picture, name and volume, and nothing typed for the one shown before to undo.
TEST(SfxCard, ShowingAnotherEffectReplacesWhatTheCardShowed) {
  IsolatedFolders folders; // the fitted picture's thumbnail goes to the data folder
  TempDir folder;
  const auto path = waveform_file(folder);
  QWidget host;
  auto *card = new SfxCardWidget(Json{{"name", "Door Slam 03.wav"}, {"volume_db", -6.0}}, QSize(66, 22), &host);
  show_and_wait(&host);
  host.activateWindow();
  card->volume->setFocus();
  card->volume->selectAll();
  QTest::keyClicks(card->volume, "-8.0");
  ASSERT_EQ(card->volume->value(), -8.0);
  auto *edit = card->volume->findChild<QLineEdit *>();
  ASSERT_TRUE(edit->isUndoAvailable());

  // The same volume text as typed: only a fresh text drops what was typed.
  card->show_asset(Json{{"name", "Impact01.wav"}, {"volume_db", -8.0}}, path, {});
  EXPECT_EQ(name_label(*card)->text(), "Impact01");
  EXPECT_EQ(name_label(*card)->toolTip(), "Impact01");
  EXPECT_EQ(preview_label(*card)->pixmap().size(), QSize(66, 19));
  EXPECT_EQ(card->volume->value(), -8.0);
  EXPECT_EQ(card->volume->text(), "-8.0 dB");
  EXPECT_FALSE(edit->isUndoAvailable());
  card->show_asset(Json{{"name", "Hit.wav"}}, {}, {});
  SfxCardWidget without_picture(Json{{"name", "Hit.wav"}}, QSize(66, 22));
  EXPECT_EQ(preview_label(*card)->pixmap().toImage(), preview_label(without_picture)->pixmap().toImage())
      << "the volume icon, as for a card made without a picture";
}

// The sheet's selected look shows as soon as the property changes, and goes again.
TEST(SfxCard, SetSelectedRepolishesTheCard) {
  QWidget host;
  host.setStyleSheet(interface_style_sheet());
  auto *card = new SfxCardWidget(Json{{"name", "Door.wav"}}, QSize(66, 22), &host);
  card->setFixedSize(88, 96);
  host.resize(120, 120);
  show_and_wait(&host);
  // Two pixels down lies inside the card's border, while row 0 is the border itself.
  const QPoint inside(card->width() / 2, 2);
  const QPoint edge(card->width() / 2, 0);
  struct Step {
    bool selected;
    QColor background, border;
  };
  // Selecting twice shows that a repeated call keeps the look. Qt does not restyle a widget when a
  // property used in a sheet's selector changes, so the colours follow only if the card is
  // polished again.
  const Step steps[] = {{true, QColor("#264033"), QColor("#22c55e")},
                        {true, QColor("#264033"), QColor("#22c55e")},
                        {false, QColor("#343943"), QColor("#555d69")}};
  for (const Step &step : steps) {
    card->set_selected(step.selected);
    EXPECT_EQ(card->property("selected"), QVariant(step.selected));
    EXPECT_LE(color_distance(grabbed_color(card, inside), step.background), 2);
    EXPECT_LE(color_distance(grabbed_color(card, edge), step.border), 2);
  }
}

} // namespace
} // namespace nimbrel::testing
