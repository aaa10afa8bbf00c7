// The measurement window in the started program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <cstdio>
#include <string>

#include "audio/ui/seqprobe.h"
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

}  // namespace
}  // namespace trevum::testing
