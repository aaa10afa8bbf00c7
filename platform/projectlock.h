#pragma once
// The project lock: recursive, taken by the user-interface thread around whole
// operations; audio callbacks only try it and output silence when it is busy.
#include <mutex>

#include "platform/audiothread.h"

namespace trevum {

class ProjectLock {
 public:
  void enter() {
    TAudioThreadMark::note(TAudioBreach::lockWait);
    m_.lock();
  }
  bool tryEnter() { return m_.try_lock(); }
  void leave() { m_.unlock(); }
  // BasicLockable, so std::lock_guard and std::unique_lock work.
  void lock() { enter(); }
  bool try_lock() { return tryEnter(); }
  void unlock() { leave(); }

 private:
  std::recursive_mutex m_;
};

}  // namespace trevum
