#include "trial_free_app/main/workflow/change_saver.h"

#include <exception>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/workflow/workflow_report.h"

namespace nimbrel {

void ChangeSaver::save(const Json &store) {
  try {
    save_local_store(store);
    failing_ = false;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    write_runtime_event("store_save_failed", exception_fields(error));
    if (failing_)
      return;
    // Set before the box: a spin box stepping on while it is open adds no second one.
    failing_ = true;
    show_plain_warning(window_, QStringLiteral("素材資料儲存失敗"), QString::fromStdString(exception_message(error)));
  }
}

} // namespace nimbrel
