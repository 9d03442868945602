#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QTimer>

// Test failures show texts as they read (found by argument lookup, beside QString).
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// Reads and closes the modal boxes that the code under test shows: a short repeating
// timer, which also runs inside a box's own event loop, takes the active modal box,
// records it and closes it with OK.
namespace nimbrel::testing {

struct SeenBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString label; // the text of the box's label, as the user reads it
  Qt::TextFormat format = Qt::AutoText;
  QString note; // what the test's `look` found while the box was open
};

class ModalBoxReader {
public:
  // `look` runs while each box is open.
  explicit ModalBoxReader(std::function<QString()> look = {});
  const std::vector<SeenBox> &seen() const { return seen_; }

private:
  void read_active_box();

  std::function<QString()> look_;
  std::vector<SeenBox> seen_;
  QTimer timer_;
};

} // namespace nimbrel::testing
