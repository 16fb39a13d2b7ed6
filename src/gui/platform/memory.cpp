#include "gui/platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

// Below this a handful of pages, faulted in or given back, cost no more than
// the call.
constexpr std::size_t kWorthACall = 64 * 1024;

std::uintptr_t PageSize() {
  static const std::uintptr_t page = [] {
    const long size = sysconf(_SC_PAGESIZE);
    return static_cast<std::uintptr_t>(size > 0 ? size : 4096);
  }();
  return page;
}

}  // namespace

void PrepareForWriting(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (data == nullptr || bytes < kWorthACall) return;
  const std::uintptr_t page = PageSize();
  // The pages the range touches, the partly covered ones at its ends too:
  // preparing a page never changes what it holds.
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
  // A kernel without it (before 5.14) says EINVAL: the pass then faults the
  // pages in as it goes, as it always did.
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

void ReleaseReadOnly(const void* data, std::size_t bytes) {
#ifdef MADV_PAGEOUT
  if (data == nullptr || bytes < kWorthACall) return;
  const std::uintptr_t page = PageSize();
  // Only the pages wholly inside the range: the partly covered ones at its
  // ends may hold what is still in use.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
  if (end <= begin) return;
  // Never loses data: a page of a file comes back from the file, any other
  // goes to swap or stays. A kernel without it (before 5.4) says EINVAL.
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_PAGEOUT);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace platform
