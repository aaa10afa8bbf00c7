#pragma once
// The optimizer window in a started main window, and the projects its tests
// run on: an RC low-pass drawn on the grid and handed to the main window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <string>

#include "platform/textfile.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/passive.h"
#include "optimizer/netoptsettings.h"
#include "optimizer/ui/netopt.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "tests/common/placedcircuit.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {

// 10 ohm into a capacitor, the transfer function from the generator to the
// capacitor: a first-order low-pass at 1/(2 pi R C), as a project file.
inline std::string rcLowPassText(double capacitance, int points = 200) {
  PlacedCircuit c;
  c.grid(20, 20000, points);
  c.generator("in", {0, 0});
  c.R(10, "in", {0, 0}, "out", {8, 0});
  c.C(capacitance, "out", {8, 0}, "0", {8, 8});
  c.ground({8, 8});
  c.build();
  c.tp.p->tfNum[1] = c.node("out");
  c.tp.p->tfDen[1] = c.node("in");
  c.tp.p->nickName = "RC";
  c.tp.p->editMode = false;
  auto out = TextFile::memoryWriter();
  c.tp.p->save(*out);
  return out->contents();
}

// The capacitor of a 1 kHz corner behind 10 ohm.
inline double cornerCapacitance() { return 1 / (2 * M_PI * 10 * 1000); }

// The capacitor of such a project.
inline TPassiveComponent* capacitorOf(const TGenFilter* p) {
  for (TComponentBase* c : p->components->rlc)
    if (auto* part = dynamic_cast<TPassiveComponent*>(c); part && part->current().val < 1e-3) return part;
  return nullptr;
}

struct OptimizerWindow : ::testing::Test {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  TTrevumMainForm form;

  // File > Open of an RC low-pass (see rcLowPassText), in simulate mode.
  TGenFilter* openRcLowPass(TTrevumMainForm& f, double capacitance) {
    const std::string path = env.tempBase() + "rc" + std::to_string(++files_) + ".qel";
    EXPECT_TRUE(TextFile::saveBytes(path, rcLowPassText(capacitance)));
    dialogs.queueFile(path);
    f.projOpenMenuClick();
    return f.currentProject;
  }
  int files_ = 0;

  // Tools > Optimizer.
  TNetOpt* open() {
    form.optimizeMenuClick();
    return dynamic_cast<TNetOpt*>(form.netOpt);
  }
  template <class T>
  T* control(TNetOpt* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // n ticks of the timer with their steps delivered.
  static void ticks(TNetOpt* w, int n) {
    for (int i = 0; i < n; ++i) {
      w->timerTimer();
      QCoreApplication::sendPostedEvents(w);
    }
  }
};

}  // namespace trevum::testing
