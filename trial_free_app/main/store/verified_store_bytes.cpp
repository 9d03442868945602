#include "trial_free_app/main/store/verified_store_bytes.h"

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

void remember_verified_store(const std::filesystem::path &path, std::string bytes) {
  VerifiedStore &store = verified();
  store.path = path;
  store.bytes = std::move(bytes);
}

bool is_verified_store(const std::filesystem::path &path, std::string_view bytes) {
  VerifiedStore &store = verified();
  return !store.path.empty() && store.path == path && store.bytes == bytes;
}

} // namespace nimbrel
