#pragma once
// Saves tried where they fail on a user's machine: a full disk (a small tmpfs
// filled to its last byte, or, where nothing can be mounted, a file-size limit
// that makes the writes fail the same way) and an unprivileged user.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace trevum::test {

// A folder whose disk runs full. With a tmpfs, the mount lives in a mount
// namespace of this process's own, so it goes with the process whatever
// happens, and is unmounted when the object goes.
class FullDisk {
 public:
  // kilobytes: the tmpfs' size, room for what a test writes before it fills it.
  explicit FullDisk(int kilobytes = 64) {
    if (!tmp_.isValid()) {
      reason_ = "no temporary folder";
      return;
    }
    folder_ = tmp_.path().toStdString();
    if (::geteuid() != 0) {
      reason_ = "not root, so no tmpfs can be mounted";
    } else if (!privateMounts()) {
      reason_ = std::string("no private mount namespace: ") + std::strerror(errno);
    } else if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       ("size=" + std::to_string(kilobytes) + "k,mode=0777").c_str()) != 0) {
      reason_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
    if (!mounted_) std::printf("[ note ] %s; a file-size limit stands in for the full disk\n", reason_.c_str());
  }
  ~FullDisk() {
    release();
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& folder() const { return folder_; }
  std::string at(const std::string& name) const { return folder_ + "/" + name; }

  // From here on no byte more fits: the tmpfs is filled, or the process may
  // not write files beyond a few bytes (the signal that would end it is ignored).
  void fill() {
    if (mounted_) {
      const std::string filler = at(".filler");
      int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      char block[512] = {};
      for (std::size_t n = sizeof block; n > 0; n /= 2)
        while (::write(fd, block, n) == ssize_t(n)) {
        }
      ::close(fd);
      return;
    }
    if (limited_) return;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = saved_;
    lim.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    limited_ = true;
  }
  // Room again.
  void release() {
    if (mounted_) ::unlink(at(".filler").c_str());
    if (limited_) {
      ::setrlimit(RLIMIT_FSIZE, &saved_);
      std::signal(SIGXFSZ, oldSignal_);
      limited_ = false;
    }
  }

 private:
  static bool privateMounts() {
    static const bool done = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
  }

  QTemporaryDir tmp_{QDir::tempPath() + "/trevum_fulldisk-XXXXXX"};
  std::string folder_;
  std::string reason_;
  bool mounted_ = false;
  bool limited_ = false;
  struct rlimit saved_ {};
  void (*oldSignal_)(int) = SIG_DFL;
};

// Runs body as an unprivileged user: in a child process that gives up root
// for "nobody" when the tests run as root, in this process otherwise. The
// body's result, or -1 when it could not run (reason says why).
inline int asUnprivileged(const std::function<int()>& body, std::string& reason) {
  if (::geteuid() != 0) return body();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    reason = std::string("fork failed: ") + std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    constexpr uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0)
      ::_exit(125);
    const int r = body();
    std::fflush(nullptr);
    ::_exit(r & 0x7f);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    reason = "the unprivileged child did not end normally";
    return -1;
  }
  if (WEXITSTATUS(status) == 125) {
    reason = "the child could not become nobody";
    return -1;
  }
  return WEXITSTATUS(status);
}

// A folder the unprivileged user may write in (the files in it stay root's).
inline void openToAll(const std::string& folder) { ::chmod(folder.c_str(), 0777); }

}  // namespace trevum::test
