// The allocator hook of the audio test executables: every allocation and
// release on a marked thread is a breach. All plain forms are replaced, so
// each pair meets.
#include <cstdlib>
#include <new>

#include "platform/audiothread.h"

namespace {
void* hookedAlloc(std::size_t n) noexcept {
  trevum::TAudioThreadMark::note(trevum::TAudioBreach::allocation);
  return std::malloc(n ? n : 1);
}
void hookedFree(void* p) noexcept {
  if (p) trevum::TAudioThreadMark::note(trevum::TAudioBreach::allocation);
  std::free(p);
}
void* hookedNew(std::size_t n) {
  if (void* p = hookedAlloc(n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return hookedNew(n); }
void* operator new[](std::size_t n) { return hookedNew(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return hookedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return hookedAlloc(n); }
void operator delete(void* p) noexcept { hookedFree(p); }
void operator delete[](void* p) noexcept { hookedFree(p); }
void operator delete(void* p, std::size_t) noexcept { hookedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { hookedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { hookedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { hookedFree(p); }

