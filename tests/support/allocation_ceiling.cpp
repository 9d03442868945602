#include "tests/support/allocation_ceiling.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t NO_LIMIT = SIZE_MAX;
// Every block starts with its size, so that the bytes given back are known; the
// block's own part keeps the alignment of malloc.
constexpr std::size_t HEADER = alignof(std::max_align_t);

std::atomic<std::size_t> ceiling{NO_LIMIT};
std::atomic<std::size_t> largest{0};
// The bytes handed out and not given back, and what a budget allows them to reach.
std::atomic<std::size_t> taken{0};
std::atomic<std::size_t> taken_at_start{0};
std::atomic<std::size_t> taken_limit{NO_LIMIT};
std::atomic<std::size_t> taken_peak{0};

void raise_to(std::atomic<std::size_t> &mark, std::size_t value) {
  std::size_t seen = mark.load(std::memory_order_relaxed);
  while (value > seen && !mark.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

void check_ceiling(std::size_t size) {
  if (ceiling.load(std::memory_order_relaxed) == NO_LIMIT)
    return;
  raise_to(largest, size);
  if (size > ceiling.load(std::memory_order_relaxed))
    throw std::bad_alloc();
}

void check_budget(std::size_t size) {
  const std::size_t limit = taken_limit.load(std::memory_order_relaxed);
  if (limit == NO_LIMIT)
    return;
  const std::size_t after = taken.load(std::memory_order_relaxed) + size;
  if (after > limit)
    throw std::bad_alloc();
  raise_to(taken_peak, after);
}

} // namespace

// The replacement of the whole program: the array, nothrow and sized forms of the
// standard library come here too; aligned requests keep their own allocator.
void *operator new(std::size_t size) {
  check_ceiling(size);
  check_budget(size);
  void *block = size > SIZE_MAX - HEADER ? nullptr : std::malloc(HEADER + size);
  if (block == nullptr)
    throw std::bad_alloc();
  *static_cast<std::size_t *>(block) = size;
  taken.fetch_add(size, std::memory_order_relaxed);
  return static_cast<char *>(block) + HEADER;
}

void operator delete(void *memory) noexcept {
  if (memory == nullptr)
    return;
  void *block = static_cast<char *>(memory) - HEADER;
  taken.fetch_sub(*static_cast<std::size_t *>(block), std::memory_order_relaxed);
  std::free(block);
}
void operator delete(void *memory, std::size_t) noexcept { operator delete(memory); }

namespace nimbrel::testing {

AllocationCeiling::AllocationCeiling(std::size_t limit) {
  largest.store(0);
  ceiling.store(limit);
}

AllocationCeiling::~AllocationCeiling() { ceiling.store(NO_LIMIT); }

std::size_t AllocationCeiling::largest_request() const { return largest.load(); }

AllocationBudget::AllocationBudget(std::size_t budget) {
  const std::size_t now = taken.load();
  taken_at_start.store(now);
  taken_peak.store(now);
  taken_limit.store(budget >= NO_LIMIT - now ? NO_LIMIT - 1 : now + budget);
}

AllocationBudget::~AllocationBudget() { taken_limit.store(NO_LIMIT); }

std::size_t AllocationBudget::peak() const { return taken_peak.load() - taken_at_start.load(); }

} // namespace nimbrel::testing
