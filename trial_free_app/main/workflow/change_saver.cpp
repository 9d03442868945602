#include "trial_free_app/main/workflow/change_saver.h"

#include <exception>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/workflow/workflow_report.h"

namespace nimbrel {

bool ChangeSaver::save(const Json &store) {
  try {
    save_local_store(store);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    write_runtime_event("store_save_failed", exception_fields(error));
    // Set before the box: a spin box stepping on while it is open adds no second one.
    const bool first_of_run = !failing_;
    failing_ = true;
    if (first_of_run)
      show_plain_warning(window_, QStringLiteral("素材資料儲存失敗"), QString::fromStdString(exception_message(error)));
    return false;
  }
  failing_ = false;
  return true;
}

} // namespace nimbrel
