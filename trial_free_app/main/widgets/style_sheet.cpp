/*
 * Gives Qt widgets their colours, borders, fonts and sizes through one constant style sheet text,
 * which the window's _apply_theme() hands to setStyleSheet(). Plain type selectors set the common
 * look; rules with an object name, such as QFrame#SfxCardFrame, single out widgets whose code
 * calls setObjectName() with that exact text, so a name changed on one side only loses its rules
 * without an error. States come from pseudo-states such as :hover, or from dynamic properties such
 * as selected and accent. Qt does not reapply a property rule when the property changes later, so
 * the widget must be re-polished then.
 */
#include "trial_free_app/main/widgets/style_sheet.h"

namespace nimbrel {

// Dark panels, light text, green for selection and accent. Later and more specific
// rules win by the usual cascade, so the order below matters.
QString interface_style_sheet() {
  // A selected and hovered cell matches both QListWidget::item:selected and :hover, which weigh
  // the same, so the later one wins where they clash: the background stays #264033 but the border
  // turns from #22c55e to #6a7380. Sound-effect cells are blanked in all three states, because the
  // card inside draws its own frame and selection. An object name outweighs a type, so
  // #SfxCardVolumeSpin keeps its 20px minimum height against the 28px of the general button and
  // box rule wherever it stands. Qt applies a qproperty- line once, when the widget is polished.
  // The raw string ends only at its css delimiter.
  return QStringLiteral(R"css(
QMainWindow, QWidget {
  background: #252a31;
  color: #e4e7eb;
  font-family: "Segoe UI", "Microsoft JhengHei UI";
  font-size: 12px;
}
QFrame#TitleBarCap, QWidget#ContentColumn {
  background: #1c2127;
}
QFrame#WindowTitleBar {
  background: #1c2127;
  border-bottom: 1px solid #3a4049;
}
QLabel#WindowTitle {
  background: transparent;
  color: #eef1f4;
  font-size: 12px;
  font-weight: 600;
}
QToolButton#WindowControl, QToolButton#WindowMinimizeControl, QToolButton#WindowCloseControl {
  min-width: 30px;
  max-width: 30px;
  min-height: 24px;
  max-height: 24px;
  padding: 0px;
  border-radius: 3px;
  background: transparent;
  border: none;
  color: #dfe4ea;
  font-size: 13px;
  font-weight: 600;
}
QToolButton#WindowMinimizeControl {
  font-size: 18px;
  font-weight: 700;
  padding-bottom: 3px;
}
QToolButton#WindowControl:hover, QToolButton#WindowMinimizeControl:hover {
  background: #414854;
}
QToolButton#WindowCloseControl:hover {
  background: #a93838;
  color: #ffffff;
}
QFrame#SectionFrame {
  background: #2f343c;
  border: 1px solid #454c58;
  border-radius: 6px;
}
QListWidget {
  background: #2b3037;
  border: 1px solid #4a515d;
  border-radius: 4px;
  padding: 4px;
  outline: none;
}
QListWidget::item {
  background: #343943;
  border: 1px solid #555d69;
  border-radius: 6px;
  padding: 2px;
  margin: 0px;
  color: #eef1f4;
}
QListWidget#CardAssetList::item {
  margin: 0px;
}
QListWidget::item:selected {
  background: #264033;
  border: 1px solid #22c55e;
}
QListWidget::item:hover {
  border: 1px solid #6a7380;
}
QListWidget#SfxAssetList::item, QListWidget#SfxAssetList::item:selected, QListWidget#SfxAssetList::item:hover {
  background: transparent;
  border: none;
  padding: 0px;
  margin: 0px;
}
QFrame#SfxCardFrame {
  background: #343943;
  border: 1px solid #555d69;
  border-radius: 6px;
}
QFrame#SfxCardFrame[selected="true"] {
  background: #264033;
  border: 1px solid #22c55e;
}
QLabel#SfxCardPreview, QLabel#SfxCardName {
  background: transparent;
}
QLabel#SfxCardName {
  color: #eef1f4;
  font-size: 11px;
  font-weight: 500;
}
QPushButton, QToolButton, QDoubleSpinBox, QSpinBox, QKeySequenceEdit {
  background: #414854;
  color: #f2f5f8;
  border: 1px solid #636d7b;
  border-radius: 4px;
  min-height: 28px;
}
QPushButton, QToolButton {
  padding: 4px 10px;
}
QPushButton:hover, QToolButton:hover, QDoubleSpinBox:hover, QSpinBox:hover, QKeySequenceEdit:hover {
  border-color: #7a8596;
  background: #4b5361;
}
QPushButton[accent="true"], QToolButton[accent="true"] {
  border-color: #22c55e;
  color: #dcfce7;
}
QToolButton#TitleActionIconButton, QPushButton#TitleActionButton {
  min-height: 24px;
  max-height: 24px;
  padding: 0px 10px;
  border-radius: 4px;
  background: #343943;
  border: 1px solid #596271;
  color: #eef1f4;
  font-size: 12px;
  font-weight: 600;
}
QToolButton#TitleActionIconButton {
  min-width: 24px;
  max-width: 24px;
  padding: 0px;
  font-size: 14px;
}
QWidget#BottomInsertTrackWidget {
  background: transparent;
  border: none;
}
QLabel#BottomInsertTrackLabel {
  background: transparent;
  color: #d7dce5;
  font-size: 11px;
  font-weight: 600;
  padding: 0px 0px 0px 2px;
}
QSpinBox#BottomInsertTrackSpin {
  min-width: 32px;
  max-width: 32px;
  min-height: 24px;
  max-height: 24px;
  padding: 0px 1px;
  font-size: 11px;
}
QSpinBox#BottomInsertTrackSpin QLineEdit {
  padding: 0px;
  margin: 0px;
  border: none;
  background: transparent;
  qproperty-alignment: AlignCenter;
}
QDoubleSpinBox#SfxCardVolumeSpin {
  min-height: 20px;
  max-height: 22px;
  padding: 0px 4px;
  font-size: 11px;
}
QScrollBar:vertical {
  background: #252a30;
  width: 10px;
  margin: 4px 2px;
  border: none;
  border-radius: 4px;
}
QScrollBar::handle:vertical {
  background: #697486;
  min-height: 28px;
  border-radius: 4px;
}
QScrollBar::handle:vertical:hover {
  background: #7c8798;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
  height: 0px;
}
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {
  background: transparent;
}
)css");
}

} // namespace nimbrel
