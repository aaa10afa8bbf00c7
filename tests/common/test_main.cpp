// Shared main of every test executable: a display-free Qt application of the
// kind the tests need, scripted message boxes, a private data and temporary
// folder, no audio, and the component kinds registered.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#if defined(TREVUM_TEST_APP_WIDGETS)
#include <QApplication>

#include "platform/titlefit.h"
#endif
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "platform/msgbox.h"
#if defined(TREVUM_TEST_SUPPORT)
#include "common/globalsguard.h"

namespace {
// Tests run many to a process: each starts from the simulation values the
// program starts with, whatever the test before it left behind.
class FreshGlobals : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    start_.restore();
    std::string dropped;
    trevum::takePendingMessage(dropped);
  }

 private:
  trevum::testing::GlobalsGuard start_;
};
}  // namespace
#endif

void registerTestKinds();

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("TREVUM6_NO_AUDIO")) setenv("TREVUM6_NO_AUDIO", "1", 1);

  ::testing::InitGoogleTest(&argc, argv);
#if defined(TREVUM_TEST_SUPPORT)
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshGlobals);
#endif

  QTemporaryDir tmp;
  if (tmp.isValid()) {
    QByteArray base = tmp.path().toLocal8Bit();
    setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    setenv("TREVUM6TEMP", (base + "/temp").constData(), 1);
    setenv("HOME", base.constData(), 1);
  }

#if defined(TREVUM_TEST_APP_WIDGETS)
  QApplication app(argc, argv);
  trevum::fitWindowTitles(app);
#elif defined(TREVUM_TEST_APP_GUI)
  QGuiApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  QCoreApplication::setApplicationName("Trevum");

  // Any box a test does not script answers with its first button and is recorded.
  trevum::ScriptedMessageBoxes boxes;
  registerTestKinds();
  return RUN_ALL_TESTS();
}
