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

// While it lives, operator new refuses with std::bad_alloc a request that would bring
// the bytes taken since it began, less those given back, above `budget`, as a machine
// with only that much memory left would, and records the most they came to. One at a
// time, never beside an AllocationCeiling.
class AllocationBudget {
public:
  explicit AllocationBudget(std::size_t budget);
  ~AllocationBudget();
  AllocationBudget(const AllocationBudget &) = delete;
  AllocationBudget &operator=(const AllocationBudget &) = delete;

  std::size_t peak() const;
};

} // namespace nimbrel::testing
