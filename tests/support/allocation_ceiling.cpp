#include "tests/support/allocation_ceiling.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t NO_CEILING = SIZE_MAX;
std::atomic<std::size_t> ceiling{NO_CEILING};
std::atomic<std::size_t> largest{0};

void record(std::size_t size) {
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

} // namespace

// The replacement of the whole program: the array, nothrow and sized forms of the
// standard library come here too; aligned requests keep their own allocator.
void *operator new(std::size_t size) {
  if (ceiling.load(std::memory_order_relaxed) != NO_CEILING) {
    record(size);
    if (size > ceiling.load(std::memory_order_relaxed))
      throw std::bad_alloc();
  }
  if (void *memory = std::malloc(size == 0 ? 1 : size))
    return memory;
  throw std::bad_alloc();
}

void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }

namespace nimbrel::testing {

AllocationCeiling::AllocationCeiling(std::size_t limit) {
  largest.store(0);
  ceiling.store(limit);
}

AllocationCeiling::~AllocationCeiling() { ceiling.store(NO_CEILING); }

std::size_t AllocationCeiling::largest_request() const { return largest.load(); }

} // namespace nimbrel::testing
