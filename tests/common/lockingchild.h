#pragma once
// Another running copy of the program, as far as the data folder's lock goes:
// a child process that takes the folder's lock and holds it until it is
// killed, as a copy that crashes is.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/folderlock.h"

namespace trevum::test {

class LockingChild {
 public:
  // Returns once the child has tried the lock; state() says what it got.
  explicit LockingChild(const std::string& folder) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      FolderLock lock(folder);
      const char got = char('0' + int(lock.state()));
      if (::write(fds[1], &got, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char got = 0;
    // The child writes once; nothing read means it died first.
    if (pid_ > 0 && ::read(fds[0], &got, 1) == 1) state_ = FolderLock::State(got - '0');
    ::close(fds[0]);
  }
  ~LockingChild() { kill(); }
  LockingChild(const LockingChild&) = delete;
  LockingChild& operator=(const LockingChild&) = delete;

  bool started() const { return pid_ > 0; }
  FolderLock::State state() const { return state_; }
  // Ends the child the way a crash does: it gets no chance to let go.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  FolderLock::State state_ = FolderLock::State::unavailable;
};

}  // namespace trevum::test
