#pragma once
// Marks a thread that must never wait, allocate or touch a file while the
// mark stands: the audio callbacks around each block. The project lock and
// the file layer note a breach under the mark, and the test build's
// allocator hook does too; breaches are counted, never fatal, so a test reads
// them after the block.
#include <atomic>

namespace trevum {

enum class TAudioBreach : int { allocation, lockWait, fileAccess };

class TAudioThreadMark {
 public:
  TAudioThreadMark() { ++depth(); }
  ~TAudioThreadMark() { --depth(); }
  TAudioThreadMark(const TAudioThreadMark&) = delete;
  TAudioThreadMark& operator=(const TAudioThreadMark&) = delete;

  static bool marked() { return depth() > 0; }
  // Counts a breach when the calling thread is marked.
  static void note(TAudioBreach b) {
    if (marked()) counters()[static_cast<int>(b)].fetch_add(1, std::memory_order_relaxed);
  }
  static long count(TAudioBreach b) { return counters()[static_cast<int>(b)].load(std::memory_order_relaxed); }

 private:
  // Trivial statics: no allocation on first use, so the allocator hook may ask.
  static int& depth() {
    static thread_local int d = 0;
    return d;
  }
  static std::atomic<long>* counters() {
    static std::atomic<long> c[3];
    return c;
  }
};

}  // namespace trevum
