// One running copy per data folder: the lock on a file in the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/folderlock.h"
#include "tests/common/lockingchild.h"

using namespace trevum;

namespace {

// Two holders in one process exclude each other as two processes do; the
// folder is free again once the holder is gone, though its file stays.
TEST(FolderLock, OneHolderAtATime) {
  QTemporaryDir a, b;
  const std::string folder = a.path().toStdString();
  {
    FolderLock first(folder);
    EXPECT_EQ(first.state(), FolderLock::State::held);
    EXPECT_EQ(first.path(), folder + "/" + FolderLock::FILE_NAME);
    FolderLock second(folder + "/");
    EXPECT_EQ(second.state(), FolderLock::State::busy);
    EXPECT_TRUE(second.busy());
    // Another folder is another lock.
    FolderLock other(b.path().toStdString());
    EXPECT_EQ(other.state(), FolderLock::State::held);
  }
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/" + FolderLock::FILE_NAME)));
  FolderLock again(folder);
  EXPECT_EQ(again.state(), FolderLock::State::held);
}

// Held by another process, the folder is busy; once that process is killed
// without letting go, as a crash ends it, the next start takes it.
TEST(FolderLock, AKilledHolderLeavesTheFolderFree) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  test::LockingChild child(folder);
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.state(), FolderLock::State::held);
  {
    FolderLock mine(folder);
    EXPECT_EQ(mine.state(), FolderLock::State::busy);
  }
  child.kill();
  FolderLock mine(folder);
  EXPECT_EQ(mine.state(), FolderLock::State::held);
  // And the other way round: a second process finds this one's lock.
  test::LockingChild late(folder);
  ASSERT_TRUE(late.started());
  EXPECT_EQ(late.state(), FolderLock::State::busy);
}

// A folder where no lock file can be made is no other copy's.
TEST(FolderLock, NoFolderIsNotBusy) {
  QTemporaryDir dir;
  FolderLock lock(dir.path().toStdString() + "/gone/deeper");
  EXPECT_EQ(lock.state(), FolderLock::State::unavailable);
  EXPECT_FALSE(lock.busy());
  EXPECT_EQ(lock.error(), ENOENT);
}

// A folder this user may not write, without the lock file: the reason is
// that refusal, not the missing file of the read-only fallback. Root may
// write anywhere, so as root a child that has dropped to another user looks.
TEST(FolderLock, AFolderThatMayNotBeWrittenNamesTheRefusal) {
  // Below /tmp, which every user may pass through.
  QTemporaryDir dir("/tmp/folderlock-XXXXXX");
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  auto refusal = [&] {
    FolderLock lock(folder);
    return lock.state() == FolderLock::State::unavailable ? lock.error() : -1;
  };
  int error = -1;
  if (::geteuid() != 0) {
    error = refusal();
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
      ::_exit(refusal());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    error = WEXITSTATUS(status);
  }
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(error, EACCES) << std::strerror(error);
}

}  // namespace
