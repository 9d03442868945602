#pragma once

#include <QDialog>
#include <QKeySequenceEdit>
#include <QString>

namespace nimbrel {

// The modal, frameless dialog in which the user records the insert shortcut's one
// chord. It only records: binding and saving are the caller's.
class ShortcutSettingsDialog : public QDialog {
  Q_OBJECT

public:
  explicit ShortcutSettingsDialog(const QString &shortcut_text, QWidget *parent = nullptr);

  // The recorded chord, normalized; "" when the editor is empty.
  QString shortcut() const;

  QKeySequenceEdit *shortcut_edit = nullptr;

protected:
  // Centres the dialog on its parent at every show and gives the editor the focus.
  void showEvent(QShowEvent *event) override;
};

} // namespace nimbrel
