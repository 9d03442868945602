/*
 * Carries the program from its entry to the end of the event loop and turns the outcome into an
 * exit status. The data folder is prepared and the backend deployed before the application object
 * exists, so errors of those two steps are kept as RememberedError values and shown once boxes can
 * be opened. A data failure then ends the start, while a deployment failure only puts a warning
 * over the window. Any other error leaves run_startup and is turned into a status by run_main.
 */
#include "trial_free_app/main/core/startup.h"

#include <string>

#include <QIcon>
#include <QTimer>
#include <QWidget>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/core/data_folder_lock.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/display_platform.h"
#include "trial_free_app/main/core/event_text.h"
#include "trial_free_app/main/core/guarded_application.h"
#include "trial_free_app/main/core/legacy_migration.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/core/process_arguments.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/core/screenshot_mode.h"
#include "trial_free_app/main/core/unhandled_error.h"

namespace nimbrel {
namespace {

// What ended the data step, for the box it leads to.
enum class DataFolderFailure {
  cannot_make,      // the folders or the lock file cannot be made, or the migration failed
  in_use,           // another running program holds the data folder
  in_use_elsewhere, // without file locks: the lock file names a program on another machine
  lock_name_taken   // something other than a file stands at the lock's name
};

// An error caught during the start and shown later. It counts as present once
// caught, whatever its text.
struct RememberedError {
  bool present = false;
  DataFolderFailure data_failure = DataFolderFailure::cannot_make; // of the data step only
  std::string holder_host;                                         // of in_use_elsewhere only
  std::string message;

  void remember(std::exception_ptr error) {
    present = true;
    message = exception_message(error);
  }
  void remember_data_failure(std::exception_ptr error) {
    remember(error);
    try {
      // Rethrowing is how the type held by an exception_ptr is found. Handlers are tried from top
      // to bottom, so a type derived from another one caught here must stand before it.
      std::rethrow_exception(error);
    } catch (const DataFolderInUseElsewhereError &in_use) {
      data_failure = DataFolderFailure::in_use_elsewhere;
      holder_host = in_use.host();
    } catch (const DataFolderInUseError &) {
      data_failure = DataFolderFailure::in_use;
    } catch (const LockNameTakenError &) {
      data_failure = DataFolderFailure::lock_name_taken;
    } catch (...) {
      data_failure = DataFolderFailure::cannot_make;
    }
  }
};

// The lock is taken before anything is made in the data folder or read from it.
RememberedError prepare_data_folders(DataFolderLock &lock) {
  RememberedError failure;
  try {
    // When this throws, neither the layout step nor the migration runs, so the data of the program
    // holding the folder is not touched by them.
    lock.take(local_data_dir());
    ensure_portable_data_layout();
    const LegacyMigrationResult migration = migrate_legacy_local_data();
    Json fields{{"data_dir", event_text(path_to_text(local_data_dir()))}, {"legacy_data_migrated", migration.migrated}};
    if (!migration.skipped.empty())
      fields["legacy_entries_skipped"] = skipped_entries_field(migration.skipped);
    write_runtime_event("portable_data_ready", fields);
  } catch (...) {
    failure.remember_data_failure(std::current_exception());
    write_runtime_event(
        "portable_data_failed",
        exception_fields(std::current_exception(), Json{{"data_dir", event_text(path_to_text(local_data_dir()))}}));
  }
  return failure;
}

// Gives the error back instead of letting it out, so the window still opens; open_window shows the
// message later.
RememberedError deploy_backend(const StartupSteps &steps) {
  RememberedError failure;
  try {
    const auto [updated, target] = steps.deploy_backend();
    write_runtime_event("backend_deployed", Json{{"updated", updated}, {"target", event_text(path_to_text(target))}});
    // Unchanged scripts cost no wait. After an update the pause runs before any window exists, so
    // it delays the first window but freezes nothing on screen.
    if (updated)
      steps.pause(BACKEND_UPDATE_PAUSE);
  } catch (...) {
    failure.remember(std::current_exception());
    write_runtime_event("backend_deploy_failed", exception_fields(std::current_exception()));
  }
  return failure;
}

void show_data_folder_failure(const RememberedError &failure) {
  const QString text = QString("無法在 EXE 同層建立字卡、音效與快取資料。\n\n"
                               "請將整個免費版移到具有寫入權限的本機資料夾後再開啟。\n\n資料位置：") +
                       path_to_qstring(local_data_dir()) + "\n\n錯誤：" + QString::fromStdString(failure.message);
  // No window exists yet, hence no parent. Plain text keeps characters such as < or & in a path or
  // message from being read as markup.
  show_critical(nullptr, "免費版資料夾建立失敗", text, {QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText});
}

QString data_folder_in_use_text() { return "Nimbrel Free 已在執行\n\n資料位置：" + path_to_qstring(local_data_dir()); }

void show_data_folder_in_use() {
  show_critical(nullptr, "Nimbrel Free 已在執行", data_folder_in_use_text(),
                {QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText});
}

// No running copy here can be asked; the user can tell whether one runs there.
void show_data_folder_in_use_elsewhere(const RememberedError &failure) {
  const QString lock = path_to_qstring(local_data_dir() / DATA_FOLDER_LOCK_NAME);
  show_critical(nullptr, "Nimbrel Free 已在執行",
                data_folder_in_use_text() + "\n\n鎖定檔記載它在另一台電腦上執行：" +
                    QString::fromStdString(failure.holder_host) +
                    "\n若那台電腦上沒有執行中的 Nimbrel Free，請刪除鎖定檔後再開啟：\n" + lock,
                {QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText});
}

void show_lock_name_taken() {
  const QString lock = path_to_qstring(local_data_dir() / DATA_FOLDER_LOCK_NAME);
  show_critical(nullptr, "免費版資料夾鎖定失敗",
                "無法建立資料夾的鎖定檔，這個名稱已被資料夾、連結或其他特殊檔案佔用：\n" + lock +
                    "\n\n請移除這個項目後再開啟。\n\n資料位置：" + path_to_qstring(local_data_dir()),
                {QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText});
}

void show_data_step_failure(const RememberedError &failure) {
  // Without a default label, a compiler that checks enum switches can point out a new enumerator
  // that has no box.
  switch (failure.data_failure) {
  case DataFolderFailure::in_use: return show_data_folder_in_use();
  case DataFolderFailure::in_use_elsewhere: return show_data_folder_in_use_elsewhere(failure);
  case DataFolderFailure::lock_name_taken: return show_lock_name_taken();
  case DataFolderFailure::cannot_make: return show_data_folder_failure(failure);
  }
}

void set_application_icon(QApplication &app) {
  // Without the icon file the program starts with the default icon.
  if (const auto icon = app_icon_path(); is_existing_file(icon))
    app.setWindowIcon(QIcon(path_to_qstring(icon)));
}

// Builds and shows the window; a failure is logged and leaves the start.
std::unique_ptr<QWidget> open_window(const StartupSteps &steps, const RememberedError &deployment) {
  try {
    std::unique_ptr<QWidget> window = steps.make_window();
    window->show();
    write_runtime_event("window_shown", Json{{"size", Json::array({window->width(), window->height()})}});
    // In render mode no deployment was tried, so nothing is present and no box covers the picture.
    if (deployment.present) {
      QWidget *parent = window.get();
      const QString text = QString::fromStdString(deployment.message);
      // The zero delay puts the box into the event loop, after this function has handed the window
      // to its owner. With the window as context, Qt drops the call if the window is destroyed
      // first.
      QTimer::singleShot(0, parent, guarded_slot([parent, text] {
                           show_warning(parent, "Resolve 連線元件部署失敗", text,
                                        {QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText});
                         }));
    }
    return window;
  } catch (...) {
    write_runtime_event("startup_failed", exception_fields(std::current_exception()));
    // Rethrown so that run_main ends the program; the same error is therefore logged twice, here
    // as startup_failed and there as unhandled.
    throw;
  }
}

int run_startup(const StartupSteps &steps) {
  set_environment_default("QT_ENABLE_HIGHDPI_SCALING", "1");
  install_unhandled_error_hook();
  const std::vector<std::string> &arguments = process_argument_texts();
  write_runtime_event("application_start", Json{{"arguments", arguments}});
  const bool render_mode = is_render_mode(arguments);
  // Must come before the application object, because Qt loads its platform plugin while that is
  // constructed. Without a display the start ends here, with no data folder touched.
  if (!choose_display_platform(render_mode, arguments))
    return NO_DISPLAY_STATUS;
  const auto unattended_boxes = render_mode ? boxes_on_standard_error() : nullptr;

  // Locals are destroyed in reverse order: window, application, then lock. Declared ahead of both,
  // the lock outlives everything that may still use the folder.
  DataFolderLock lock; // held until the program ends
  const RememberedError data_failure = prepare_data_folders(lock);
  // The step is optional, and calling an empty std::function would throw.
  if (!data_failure.present && steps.remove_leftovers)
    steps.remove_leftovers();
  RememberedError deployment_failure;
  if (!render_mode && !data_failure.present)
    deployment_failure = deploy_backend(steps);

  GuardedApplication app(qt_argument_count(), qt_argument_vector(), &log_unhandled_exception);
  if (data_failure.present) {
    show_data_step_failure(data_failure);
    return DATA_FOLDER_FAILED_STATUS;
  }
  // Connected after the data check, so a start that ends with a data failure box logs no
  // application_exit.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, guarded_slot([] { write_runtime_event("application_exit"); }));
  set_application_icon(app);
  // Declared after the application because a widget must be destroyed before it.
  const std::unique_ptr<QWidget> window = open_window(steps, deployment_failure);
  if (render_mode)
    schedule_render_and_quit(*window, process_argument_bytes(), steps.render_delay);
  return QApplication::exec();
}

} // namespace

int run_main(const StartupSteps &steps) {
  try {
    return run_startup(steps);
  } catch (...) {
    // Unwinding has already destroyed the locals of run_startup, so the application is gone and
    // the error can no longer be shown in a box.
    log_unhandled_exception(std::current_exception());
    return UNHANDLED_ERROR_STATUS;
  }
}

} // namespace nimbrel
