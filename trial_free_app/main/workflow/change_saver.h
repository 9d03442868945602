#pragma once

#include <QPointer>
#include <QWidget>

#include "trial_free_app/common/json_text.h"

namespace nimbrel {

// Saves the store after a change the user made in the window (a volume, a removal, a
// track). A save that fails is logged as `store_save_failed` and shown in one warning
// box, "素材資料儲存失敗" over the error as plain text, for a whole run of failing
// saves: the first failure shows it, the next save that works ends the run. The
// change stays in the document in memory, and the next save that works writes it.
class ChangeSaver {
public:
  explicit ChangeSaver(QWidget *window) : window_(window) {}

  void save(const Json &store);

private:
  QPointer<QWidget> window_;
  bool failing_ = false;
};

} // namespace nimbrel
