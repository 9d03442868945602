/*
 * Runs the Resolve-side scripts in a child Python process and watches them through the state file
 * in the bridge folder. The constructor launches the runner and blocks in a polling loop until
 * that file reports ok; stopping, by hand or from the destructor, goes through one routine.
 * Recorded calls come back through a file that is read anew on each lookup.
 */
#include "tests/fakes/fake_worker.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/running_mode.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/tamsel/resolve_protocol.h"

namespace nimbrel::testing {
namespace fs = std::filesystem;
namespace {

constexpr int READY_WAIT_MS = 20000;
constexpr int READY_POLL_MS = 20;
constexpr int STOP_WAIT_MS = 10000;

QString qt_path(const fs::path &path) { return QString::fromStdString(path_to_text(path)); }

// The state file's document, or null while there is none.
Json current_state() {
  const fs::path state = bridge_state_dir() / STATE_FILE_NAME;
  return is_existing_file(state) ? read_json_file(state) : Json();
}

} // namespace

FakeWorker::FakeWorker(const fs::path &fixture, const fs::path &calls, const fs::path &scripts_dir)
    : calls_(calls), process_(std::make_unique<QProcess>()) {
  // setProcessEnvironment replaces the child's environment, so it starts as a copy of this
  // process's own, from which the worker finds the bridge folder.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PYTHONDONTWRITEBYTECODE", "1"); // no caches in the source tree
  process_->setProcessEnvironment(environment);
  process_->setProcessChannelMode(QProcess::ForwardedChannels); // its complaints show in the test log
  process_->setWorkingDirectory(working_folder_.path());
  const fs::path runner = source_root() / "tests" / "scripts" / "run_fake_worker.py";
  process_->start(NIMBREL_PYTHON_EXECUTABLE, {qt_path(runner), "--fixture", qt_path(fixture), "--calls", qt_path(calls),
                                              "--scripts-dir", qt_path(scripts_dir)});
  if (!process_->waitForStarted())
    throw RuntimeError("the worker did not start: " + process_->errorString().toStdString());
  wait_until_ready();
}

FakeWorker::~FakeWorker() { stop(); }

void FakeWorker::wait_until_ready() {
  // Time is counted in poll steps, not measured: 20000 / 20 gives at most 1000 looks, and the time
  // spent reading the file comes on top.
  for (int waited = 0; waited < READY_WAIT_MS; waited += READY_POLL_MS) {
    if (is_set(member(current_state(), "ok")))
      return;
    // Doubles as the pause between looks, and tells a worker that has ended.
    if (process_->waitForFinished(READY_POLL_MS))
      throw RuntimeError("the worker ended before it was ready, status " + std::to_string(process_->exitCode()));
  }
  // A constructor that throws never reaches its destructor, so the worker is ended here.
  stop();
  throw RuntimeError("the worker was not ready in time; its state: " + json_compact(current_state()));
}

// A second call, such as the destructor's after an explicit stop, finds nothing running and only
// reports the status again.
int FakeWorker::stop() {
  if (process_->state() != QProcess::NotRunning) {
    process_->terminate();
    if (!process_->waitForFinished(STOP_WAIT_MS)) {
      process_->kill();
      process_->waitForFinished();
      return -1;
    }
  }
  return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

// An entry without a "call" reads as the empty name; no match gives an empty array, not null.
Json FakeWorker::recorded_calls(std::string_view name) const {
  Json named = Json::array();
  for (const Json &entry : read_json_file(calls_))
    if (entry.value("call", "") == name)
      named.push_back(entry);
  return named;
}

} // namespace nimbrel::testing
