#include "platform/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace trevum {

FolderLock::FolderLock(const std::string& folder) : path_(joinPath(folder, FILE_NAME)) {
  // The file is never removed: one removed while a copy opens it would let
  // two copies hold locks on two different files.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    const int refused = errno;
    // A file there that this user may not write still locks.
    if (refused == EACCES || refused == EROFS) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      // No file to fall back on: the first refusal is the reason.
      error_ = errno == ENOENT ? refused : errno;
      return;
    }
  }
  int r;
  do r = ::flock(fd_, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r == 0) {
    state_ = State::held;
    return;
  }
  if (errno == EWOULDBLOCK)
    state_ = State::busy;
  else
    error_ = errno;
  ::close(fd_);
  fd_ = -1;
}

FolderLock::~FolderLock() {
  // Closing the descriptor drops the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace trevum
