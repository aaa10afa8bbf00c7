#pragma once
// A project, current on a recording main window, with one Thiele/Small
// driver on a small grid; the project and the unit start unmodified.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "acoustics/tsdriver.h"
#include "platform/messages.h"
#include "platform/textfile.h"
#include "tests/common/componentfixture.h"
#include "tests/common/gridfixture.h"

namespace trevum::testing {

struct TSDriverFixture : ::testing::Test {
  TestProject<RecordingMainForm> tp;
  std::unique_ptr<TTSDriverComponent> driver;

  void SetUp() override {
    tp.p->activate();
    setLogGrid(tp.settings(), 10, 20000, 40);
    driver = tp.make<TTSDriverComponent>(COMP_TS_DRIVER);
    ASSERT_TRUE(driver);
    tp.p->modified = false;
    unit().modified = false;
  }
  TTSSpeaker& unit() { return *driver->current; }
  // The unit as its file would hold it.
  std::string written() {
    auto f = TextFile::memoryWriter();
    unit().save(*f);
    return f->contents();
  }
  // The update bits posted to the main window since the last call.
  std::vector<std::uintptr_t> posted() {
    QCoreApplication::sendPostedEvents();
    std::vector<std::uintptr_t> bits;
    for (const auto& m : tp.mf.target.received)
      if (m.msg == WM_VALUE_CHANGED) bits.push_back(m.wParam);
    tp.mf.target.received.clear();
    return bits;
  }
};

}  // namespace trevum::testing
