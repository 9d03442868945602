/*
 * Replaces the texts of a widget tree by their translations, one widget at a time. The text
 * currently shown is itself the input of the lookup, so a later call with another language starts
 * from what the earlier one left.
 */
#include "trial_free_app/main/core/widget_localization.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>

#include "trial_free_app/main/core/interface_language.h"

namespace nimbrel {
namespace {

// The empty/set rule for a dynamic property: absent, null, false, zero and empty
// texts or containers are empty; everything else is set.
bool is_set_property(const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return false;
  // The stored type decides, not what the value looks like: the number 0 is empty, while the text
  // "0" is set because it has a character.
  switch (value.typeId()) {
  case QMetaType::Bool: return value.toBool();
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double:
  case QMetaType::Float: return value.toDouble() != 0.0;
  case QMetaType::QString: return !value.toString().isEmpty();
  case QMetaType::QByteArray: return !value.toByteArray().isEmpty();
  case QMetaType::QVariantList:
  case QMetaType::QStringList: return !value.toList().isEmpty();
  case QMetaType::QVariantMap: return !value.toMap().isEmpty();
  // Types not listed count as set once they are valid and not null.
  default: return true;
  }
}

// Calls `set` with the translation of `current` only when it differs.
template <class Setter> void retext(std::string_view language, const QString &current, Setter &&set) {
  const QString translated = translated_ui_text(current, language);
  if (translated != current)
    set(translated);
}

void localize_widget(QWidget *widget, std::string_view language) {
  // A widget without the property yields an invalid QVariant, which is not set, so it is
  // translated.
  if (is_set_property(widget->property("skipUiTranslation")))
    return;
  if (auto *label = qobject_cast<QLabel *>(widget))
    retext(language, label->text(), [&](const QString &t) { label->setText(t); });
  if (qobject_cast<QPushButton *>(widget) || qobject_cast<QToolButton *>(widget)) {
    // Both tested classes derive from QAbstractButton, which makes the static cast valid. Check
    // boxes and radio buttons match neither, so their text stays while their tooltip below is
    // still handled.
    auto *button = static_cast<QAbstractButton *>(widget);
    retext(language, button->text(), [&](const QString &t) { button->setText(t); });
  }
  retext(language, widget->toolTip(), [&](const QString &t) { widget->setToolTip(t); });
  if (auto *dialog = qobject_cast<QDialog *>(widget))
    retext(language, dialog->windowTitle(), [&](const QString &t) { dialog->setWindowTitle(t); });
}

} // namespace

void localize_widget_tree(QWidget *root, std::string_view language) {
  if (root == nullptr)
    return;
  // findChildren leaves out the root itself but descends through all levels. Since the list is
  // flat, passing over one widget does not cut off those below it.
  QList<QWidget *> widgets{root};
  widgets += root->findChildren<QWidget *>();
  for (QWidget *widget : widgets)
    localize_widget(widget, language);
}

} // namespace nimbrel
