#pragma once

#include <QKeySequenceEdit>

namespace nimbrel {

// A key-sequence editor that records one chord: each new chord replaces the last.
class SingleChordKeySequenceEdit : public QKeySequenceEdit {
  Q_OBJECT

public:
  SingleChordKeySequenceEdit(const QKeySequence &sequence, QWidget *parent);

protected:
  void keyPressEvent(QKeyEvent *event) override;
};

} // namespace nimbrel
