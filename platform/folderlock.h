#pragma once
// One running copy of the program per data folder. The lock is an flock on a
// file in the folder, held through an open descriptor: it goes with the
// process however that ends, so a copy that crashed never keeps the next one
// from starting, and the file left behind means nothing by itself. Two locks
// of one process on the same folder exclude each other as two processes do.
#include <string>

namespace trevum {

class FolderLock {
 public:
  enum class State {
    held,         // this object holds the folder
    busy,         // another holder (another running copy) has it
    unavailable,  // the lock file could not be made or locked (read-only folder, no locks there)
  };
  static constexpr const char* FILE_NAME = "Trevum.lock";

  // Tries once, without waiting.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return state_; }
  bool busy() const { return state_ == State::busy; }
  // The lock file's path.
  const std::string& path() const { return path_; }
  // Why it is unavailable (an errno value); 0 otherwise.
  int error() const { return error_; }

 private:
  std::string path_;
  int fd_ = -1;
  State state_ = State::unavailable;
  int error_ = 0;
};

}  // namespace trevum
