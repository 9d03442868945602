#pragma once

#include <cstdint>

// The two CoreGraphics functions behind the macOS system-wide shortcut, as one
// small interface of ours.
namespace nimbrel {

// A call that cannot be made at all throws; the shortcut's poll then skips its tick
// (the real binding never does).
class CoreGraphicsApi {
public:
  virtual ~CoreGraphicsApi() = default;
  // True while the key is down.
  virtual bool CGEventSourceKeyState(int32_t state_id, uint16_t key_code) = 0;
  virtual uint64_t CGEventSourceFlagsState(int32_t state_id) = 0;
};

// The bound CoreGraphics on macOS, with both functions; nullptr when it could not
// be bound and on every other platform. nullptr means the macOS system-wide
// shortcut is unavailable.
CoreGraphicsApi *coregraphics_binding();

} // namespace nimbrel
