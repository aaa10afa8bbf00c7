// The measurement window in the started program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/ui/seqprobe.h"
#include "platform/folderlock.h"
#include "platform/msgbox.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

TEST(SeqProbeInTheProgram, OpensBesideTheMainWindowAndClosesWithIt) {
  ShellEnv env;
  std::string cfg;
  {
    TTrevumMainForm form;
    form.move(30, 40);
    QPointer<TseqProbe> tool = new TseqProbe(&form, &form);
    form.seqProbe = tool;
    EXPECT_EQ(tool->pos(), QPoint(130, 140));
    tool->close();
    EXPECT_EQ(form.seqProbe, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tool.isNull());
    cfg = env.dataFile("seqprobe.cfg");
    std::remove(cfg.c_str());
    // A window still open when the program ends is closed with it: its files are written.
    form.seqProbe = new TseqProbe(&form, &form);
  }
  EXPECT_EQ(ShellEnv::read(cfg).size(), 16350u);
}

// A copy started on a data folder another running copy holds leaves the
// measurement's configuration and calibration there to that copy.
TEST(SeqProbeInTheProgram, ACopyOnAFolderInUseWritesNoFilesAtClose) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  FolderLock otherCopy(env.dataFolder());
  ASSERT_EQ(otherCopy.state(), FolderLock::State::held);
  // By name: a failure prints the names, not the files' bytes.
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : ShellEnv::folderFiles(env.dataFolder())) out.push_back(name);
    return out;
  };
  const std::vector<std::string> before = names();
  {
    TTrevumMainForm form;
    QPointer<TseqProbe> tool = new TseqProbe(&form, &form);
    form.seqProbe = tool;
    tool->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.seqProbe = new TseqProbe(&form, &form);
  }
  EXPECT_EQ(names(), before);
}

}  // namespace
}  // namespace trevum::testing
