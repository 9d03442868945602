#include "trial_free_app/main/store/verified_store_bytes.h"

#include <utility>

#include "trial_free_app/common/atomic_file.h"

namespace nimbrel {
namespace {

struct VerifiedStore {
  std::filesystem::path path;
  std::string bytes;
};

VerifiedStore &verified() {
  static VerifiedStore instance;
  return instance;
}

} // namespace

std::string remember_verified_store(const std::filesystem::path &path, std::string bytes) {
  VerifiedStore &store = verified();
  store.path = path;
  return std::exchange(store.bytes, std::move(bytes));
}

bool file_holds_verified_store(const std::filesystem::path &path) {
  VerifiedStore &store = verified();
  // An empty path means that nothing was remembered yet; the file is then not compared at all.
  return !store.path.empty() && store.path == path && file_holds_bytes(path, store.bytes);
}

} // namespace nimbrel
