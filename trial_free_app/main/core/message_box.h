#pragma once

#include <functional>

#include <QMessageBox>

// Every message box of the program is shown through here, so that a box can be
// answered without a modal loop (tests, automation).
namespace nimbrel {

struct MessageBoxOptions {
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  // Qt::PlainText for texts that come from outside the program.
  Qt::TextFormat text_format = Qt::AutoText;
};

// Shows a modal box and waits for the user; gives the button that closed it.
QMessageBox::StandardButton show_message_box(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                             const QString &text, const MessageBoxOptions &options = {});

inline QMessageBox::StandardButton show_information(QWidget *parent, const QString &title, const QString &text,
                                                    const MessageBoxOptions &options = {}) {
  return show_message_box(QMessageBox::Information, parent, title, text, options);
}
inline QMessageBox::StandardButton show_warning(QWidget *parent, const QString &title, const QString &text,
                                                const MessageBoxOptions &options = {}) {
  return show_message_box(QMessageBox::Warning, parent, title, text, options);
}
inline QMessageBox::StandardButton show_critical(QWidget *parent, const QString &title, const QString &text,
                                                 const MessageBoxOptions &options = {}) {
  return show_message_box(QMessageBox::Critical, parent, title, text, options);
}

// While one lives, boxes are shown without a modal loop and handed, shown (so event
// filters have seen them), to `answer`, whose button closes them. The newest one
// answers; the one before it answers again once it is gone.
class MessageBoxAnswerer {
public:
  using Answer = std::function<QMessageBox::StandardButton(QMessageBox &box)>;
  explicit MessageBoxAnswerer(Answer answer);
  ~MessageBoxAnswerer();
  MessageBoxAnswerer(const MessageBoxAnswerer &) = delete;
  MessageBoxAnswerer &operator=(const MessageBoxAnswerer &) = delete;

private:
  friend QMessageBox::StandardButton show_message_box(QMessageBox::Icon, QWidget *, const QString &, const QString &,
                                                      const MessageBoxOptions &);
  Answer answer_;
  MessageBoxAnswerer *previous_;
};

} // namespace nimbrel
