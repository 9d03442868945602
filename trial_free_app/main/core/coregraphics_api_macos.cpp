/*
 * Looks up two CoreGraphics functions at run time and wraps their pointers in the interface that
 * the rest of the program calls. The lookup runs on the first call of coregraphics_binding(), and
 * its outcome is kept for later calls.
 */
#include "trial_free_app/main/core/coregraphics_api.h"

#include <dlfcn.h>
#include <memory>

namespace nimbrel {
namespace {

constexpr char COREGRAPHICS_LIBRARY[] = "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";

using KeyStateFunction = bool (*)(int32_t, uint16_t);
using FlagsStateFunction = uint64_t (*)(int32_t);

class BoundCoreGraphics final : public CoreGraphicsApi {
public:
  BoundCoreGraphics(KeyStateFunction key_state, FlagsStateFunction flags_state)
      : key_state_(key_state), flags_state_(flags_state) {}

  bool CGEventSourceKeyState(int32_t state_id, uint16_t key_code) override { return key_state_(state_id, key_code); }
  uint64_t CGEventSourceFlagsState(int32_t state_id) override { return flags_state_(state_id); }

private:
  KeyStateFunction key_state_;
  FlagsStateFunction flags_state_;
};

// Both functions or nothing; the library stays loaded for the whole run.
std::unique_ptr<CoreGraphicsApi> bind_coregraphics() {
  void *library = ::dlopen(COREGRAPHICS_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr)
    return nullptr;
  // dlsym returns an untyped pointer, so nothing checks these casts: the aliases above must match
  // the C signatures exactly.
  const auto key_state = reinterpret_cast<KeyStateFunction>(::dlsym(library, "CGEventSourceKeyState"));
  const auto flags_state = reinterpret_cast<FlagsStateFunction>(::dlsym(library, "CGEventSourceFlagsState"));
  if (key_state == nullptr || flags_state == nullptr)
    return nullptr;
  return std::make_unique<BoundCoreGraphics>(key_state, flags_state);
}

} // namespace

CoreGraphicsApi *coregraphics_binding() {
  // Initialised once, even when threads race here; a failed lookup is remembered as null and not
  // retried. The static keeps ownership, so callers must not delete the pointer.
  static const std::unique_ptr<CoreGraphicsApi> binding = bind_coregraphics();
  return binding.get();
}

} // namespace nimbrel
