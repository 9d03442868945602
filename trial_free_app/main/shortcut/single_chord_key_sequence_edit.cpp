#include "trial_free_app/main/shortcut/single_chord_key_sequence_edit.h"

#include "trial_free_app/main/core/unhandled_error.h"

namespace nimbrel {

SingleChordKeySequenceEdit::SingleChordKeySequenceEdit(const QKeySequence &sequence, QWidget *parent)
    : QKeySequenceEdit(sequence, parent) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  setMaximumSequenceLength(1);
#endif
}

// Before Qt 6.5 the editor records up to four chords until it has seen no key for a
// second. Setting the first chord back ends the recording at once, and the next
// press starts a new one, as a maximum length of one does.
void SingleChordKeySequenceEdit::keyPressEvent(QKeyEvent *event) {
  guarded([&] {
    QKeySequenceEdit::keyPressEvent(event);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    const QKeySequence recorded = keySequence();
    if (recorded.count() > 0)
      setKeySequence(QKeySequence(recorded[0]));
#endif
  });
}

} // namespace nimbrel
