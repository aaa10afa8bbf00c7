// One running copy per data folder: the lock on a file in the folder.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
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

}  // namespace
