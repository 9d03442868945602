#pragma once

#include <cstddef>

namespace nimbrel::testing {

// While it lives, operator new refuses every request for more than `ceiling` bytes
// with std::bad_alloc, as a machine without that memory would, and records the
// largest request made meanwhile, refused or not. One at a time.
class AllocationCeiling {
public:
  explicit AllocationCeiling(std::size_t ceiling);
  ~AllocationCeiling();
  AllocationCeiling(const AllocationCeiling &) = delete;
  AllocationCeiling &operator=(const AllocationCeiling &) = delete;

  std::size_t largest_request() const;
};

} // namespace nimbrel::testing
