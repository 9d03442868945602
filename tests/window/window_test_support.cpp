/*
 * Gives window tests direct access to the store file and a count of how often a file is replaced.
 * Paths come from the program's own folder functions, so what a test writes is what the window
 * reads. The counter uses inotify on Linux and reports zero elsewhere.
 */
#include "tests/window/window_test_support.h"

#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#endif

namespace nimbrel::testing {
namespace fs = std::filesystem;

// The folders member is built before this body runs, so the layout lands in the test's own
// folders.
WindowFixtureFolders::WindowFixtureFolders() { ensure_portable_data_layout(); }

fs::path WindowFixtureFolders::store_path() const { return local_store_path(); }

void WindowFixtureFolders::write_store(const Json &store) const { write_text_file(store_path(), json_pretty(store)); }

Json WindowFixtureFolders::read_store() const { return parse_json_text(store_bytes()); }

std::string WindowFixtureFolders::store_bytes() const { return read_text_file(store_path()); }

Json store_with(const Json &changes) {
  Json store = default_store();
  // Merges top-level keys only: a nested object in the changes replaces the default one whole.
  for (const auto &[key, value] : changes.items())
    store[key] = value;
  return store;
}

#ifdef __linux__
ReplacementCounter::ReplacementCounter(const fs::path &file) : name_(file.filename().string()) {
  descriptor_ = inotify_init1(IN_NONBLOCK);
  // The folder is watched, not the file, because a rename onto the name brings a new inode that a
  // file watch would miss.
  if (descriptor_ >= 0 && inotify_add_watch(descriptor_, file.parent_path().c_str(), IN_MOVED_TO) < 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

ReplacementCounter::~ReplacementCounter() {
  if (descriptor_ >= 0)
    ::close(descriptor_);
}

int ReplacementCounter::count() {
  alignas(inotify_event) char buffer[4096 + NAME_MAX + 1];
  for (;;) {
    const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
    // The descriptor does not block, so a drained queue returns -1 and ends the loop with the
    // running total.
    if (length <= 0)
      return seen_;
    for (ssize_t offset = 0; offset < length;) {
      const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
      if (event->len > 0 && name_ == event->name)
        ++seen_;
      // Events vary in size: len covers the name with its padding.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}
#else
ReplacementCounter::ReplacementCounter(const fs::path &) {}
ReplacementCounter::~ReplacementCounter() = default;
int ReplacementCounter::count() { return 0; }
#endif

} // namespace nimbrel::testing
