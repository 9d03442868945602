/*
 * Builds the dialog from a thin cap, a title bar and a body, and holds the chord being edited in
 * the key editor alone. build_body creates that editor and hands it to the dialog; the buttons
 * clear it or end the dialog, and shortcut() reads it back. The caller must therefore ask for the
 * chord before deleting the dialog.
 */
#include "trial_free_app/main/shortcut/shortcut_settings_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/shortcut/shortcut_dialog_title_bar.h"
#include "trial_free_app/main/shortcut/shortcut_text.h"
#include "trial_free_app/main/shortcut/single_chord_key_sequence_edit.h"

namespace nimbrel {
namespace {

// The editor is returned through the reference to the dialog's own pointer. shortcut() and
// showEvent() use that pointer without a test, so this must run in the constructor.
QWidget *build_body(QDialog *dialog, QKeySequenceEdit *&shortcut_edit, const QString &shortcut_text) {
  auto *body = new QWidget(dialog);
  body->setObjectName("DialogChromeBody");
  auto *layout = new QVBoxLayout(body);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(10);

  auto *hint = new QLabel(QString::fromUtf8("工具開啟時，可在 Resolve 中按這組快捷鍵插入目前選取的字卡與音效。"), body);
  hint->setWordWrap(true);
  layout->addWidget(hint);

  auto *row = new QGridLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setHorizontalSpacing(8);
  shortcut_edit = new SingleChordKeySequenceEdit(QKeySequence(shortcut_text), body);
  auto *clear_button = new QPushButton(QString::fromUtf8("清除"), body);
  row->addWidget(new QLabel(QString::fromUtf8("插入時間線"), body), 0, 0);
  row->addWidget(shortcut_edit, 0, 1);
  row->addWidget(clear_button, 0, 2);
  row->setColumnStretch(1, 1);
  layout->addLayout(row);

  auto *buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto *cancel_button = new QPushButton(QString::fromUtf8("取消"), body);
  auto *save_button = new QPushButton(QString::fromUtf8("儲存"), body);
  save_button->setProperty("accent", true);
  buttons->addWidget(cancel_button);
  buttons->addWidget(save_button);
  layout->addLayout(buttons);

  // The lambda keeps its own copy of the pointer, and the editor is the connection's context, so
  // no click can reach a deleted editor.
  QKeySequenceEdit *edit = shortcut_edit;
  // Clearing does not close the dialog; saving afterwards returns "", which means no shortcut.
  QObject::connect(clear_button, &QPushButton::clicked, edit, guarded_slot([edit] { edit->clear(); }));
  QObject::connect(cancel_button, &QPushButton::clicked, dialog, guarded_slot([dialog] { dialog->reject(); }));
  QObject::connect(save_button, &QPushButton::clicked, dialog, guarded_slot([dialog] { dialog->accept(); }));
  return body;
}

} // namespace

ShortcutSettingsDialog::ShortcutSettingsDialog(const QString &shortcut_text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setModal(true);
  setFixedSize(410, 190);
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto *cap = new QFrame(this);
  cap->setObjectName("TitleBarCap");
  cap->setFixedHeight(5);
  root->addWidget(cap);
  root->addWidget(new ShortcutDialogTitleBar(this));
  // The body takes the height left over: 190 less 5 for the cap and 34 for the title bar is 151
  // pixels.
  root->addWidget(build_body(this, shortcut_edit, shortcut_text), 1);
}

QString ShortcutSettingsDialog::shortcut() const {
  return normalize_hotkey_sequence_text(shortcut_edit->keySequence().toString(QKeySequence::PortableText));
}

void ShortcutSettingsDialog::showEvent(QShowEvent *event) {
  guarded([&] {
    QDialog::showEvent(event);
    if (QWidget *parent = parentWidget()) {
      const QPoint centre = parent->frameGeometry().center();
      // For a parent centred at (960, 540), the 410 by 190 dialog goes to (755, 445).
      move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
    // With the focus here, the first key press is recorded without a click.
    shortcut_edit->setFocus();
  });
}

} // namespace nimbrel
