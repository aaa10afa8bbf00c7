#pragma once
// A two-way loudspeaker (crossover, two drivers, each radiating through a
// radiation component, or a tweeter described by measured data), and the
// same kept as the scratch pad of a data folder.
#include <string>
#include <vector>

#include "acoustics/driver.h"
#include "acoustics/drivercomponent.h"
#include "acoustics/radiation.h"
#include "acoustics/speaker.h"
#include "acoustics/tsdriver.h"
#include "model/data.h"
#include "tests/common/placedcircuit.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {

// The measured data files of a tweeter that replaces the Thiele/Small one.
struct MeasuredTweeter {
  std::string spl, impedance;
};

// Woofer through a series coil, tweeter through a series capacitor; each
// driver's front radiates through a radiation component, its rear is open.
struct TwoWaySpeaker : PlacedCircuit {
  void driver(TPoint o, const char* in, const char* front) {
    auto* d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER).release();
    d->pt[0] = o;
    place(d, {{in, {o.x - 7, o.y - 6}}, {"0", {o.x - 7, o.y - 2}}, {front, {o.x + 6, o.y - 5}}, {"0", {o.x + 6, o.y - 1}},
              {"0", {o.x + 6, o.y + 1}}, {"0", {o.x + 6, o.y + 5}}});
    for (TPoint g : {TPoint{o.x - 7, o.y - 2}, TPoint{o.x + 6, o.y + 1}, TPoint{o.x + 6, o.y + 5}}) ground(g);
    wire("0", {o.x + 6, o.y - 1}, {o.x + 12, o.y - 1});
    ground({o.x + 12, o.y - 1});
    auto* r = tp.make<TRadiationComponent>(COMP_RADIATION).release();
    r->pt[0] = {o.x + 10, o.y - 5};
    place(r, {{front, {o.x + 6, o.y - 5}}, {"0", {o.x + 14, o.y - 5}}});
    ground({o.x + 14, o.y - 5});
    links.emplace_back(r, d);
  }
  // A measured-data driver between `in` and ground, reading the files.
  void measured(TPoint o, const char* in, const MeasuredTweeter& files) {
    auto* d = tp.make<TDriverComponent>(COMP_DRIVER).release();
    d->pt[0] = o;
    place(d, {{in, {o.x, o.y - 6}}, {"0", {o.x, o.y + 6}}});
    ground({o.x, o.y + 6});
    TSpeaker& u = *d->currentDriver->speaker[0];
    u.splData->load(files.spl);
    u.impData->load(files.impedance);
    d->selectDriver();
  }
  void make(int points = 400, const MeasuredTweeter* tweeter = nullptr) {
    grid(20, 20000, points);
    generator("in", {20, 14});
    wire("in", {20, 14}, {25, 14});
    L(1.5e-3, "in", {25, 14}, "w", {33, 14});
    driver({40, 20}, "w", "wf");
    wire("in", {25, 14}, {25, 44});
    C(6.8e-6, "in", {25, 44}, "t", {33, 44});
    if (tweeter)
      measured({33, 50}, "t", *tweeter);
    else
      driver({40, 50}, "t", "tf");
    ASSERT_NO_FATAL_FAILURE(build());
    for (auto [r, d] : links) r->refNum = d->num;
    tp.p->components->head->resolveLinks(true);
    tp.store().rebuild();
    tp.p->editMode = false;
  }
  std::vector<std::pair<TRadiationComponent*, TTSDriverComponent*>> links;
};

// The speaker as " 3 Scratch pad" of the environment's data folder.
inline void writeTwoWayScratchPad(const ShellEnv& env, int points = 400, const MeasuredTweeter* tweeter = nullptr) {
  TwoWaySpeaker speaker;
  ASSERT_NO_FATAL_FAILURE(speaker.make(points, tweeter));
  auto f = TextFile::openWrite(env.dataFile("Trevum_scratch_pad.qel"));
  ASSERT_TRUE(f);
  speaker.tp.p->nickName = "Scratch pad";
  speaker.tp.p->save(*f);
  ASSERT_TRUE(f->close());
}

}  // namespace trevum::testing
