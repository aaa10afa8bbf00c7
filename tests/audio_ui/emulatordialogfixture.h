#pragma once
// The emulator window on a started main window whose current project is a
// 2-way crossover with two Thiele/Small drivers, read in as a user would
// open it. Streams are a stand-in unless a test runs the real ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "acoustics/tsdriver.h"
#include "app/shell/mainform.h"
#include "audio/emulator.h"
#include "audio/ui/emulatordialog.h"
#include "audio/ui/emulatorgraph.h"
#include "bench/shellproject.h"
#include "model/componentarray.h"
#include "model/dpozefilt.h"
#include "model/genfilter.h"
#include "model/mainformbase.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/common/placedcircuit.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {

// Generator → L → woofer and generator → C → tweeter, both drivers in free
// air (their rear pins on ground).
struct TwoWayDrivers : PlacedCircuit {
  TwoWayDrivers() {
    grid(20, 20000, 200);
    generator("in", {8, 14});
    wire("in", {8, 14}, {25, 14});
    L(2.7e-3, "in", {25, 14}, "w", {33, 14});
    driver("Woofer", "w", 20);
    wire("in", {25, -26}, {25, 14});
    C(6.8e-6, "in", {25, -26}, "t", {33, -26});
    driver("Tweeter", "t", -20);
    build();
  }
  // A driver whose coil's pin 1 stands at (33, y − 6) on node `in`.
  void driver(const char* name, const char* in, int y) {
    auto* d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER).release();
    d->nickName = name;
    d->pt[0] = {40, y};
    place(d, {{in, {33, y - 6}},
              {"0", {33, y - 2}},
              {"0", {46, y - 5}},
              {"0", {46, y - 1}},
              {"0", {46, y + 1}},
              {"0", {46, y + 5}}});
    ground({33, y - 2});
    wire("0", {46, y - 5}, {46, y + 5});
    ground({46, y + 5});
  }
  std::string text() {
    auto out = TextFile::memoryWriter();
    tp.p->save(*out);
    return out->contents();
  }
};

inline std::string twoWayText() { return TwoWayDrivers().text(); }

// Streams that open or fail as told, with two output devices and one input.
class FakeStreams : public TEmulatorStreams {
 public:
  bool opens = true;
  bool running = false;
  int starts = 0;
  int stops = 0;
  void start() override {
    ++starts;
    running = opens;
  }
  void stop() override {
    ++stops;
    running = false;
  }
  bool isRunning() const override { return running; }
  bool openWaveFile() override { return false; }
  void readInputBlock(int) override {}
  void fillOutputDevices(TChoiceList& box) override {
    box.items = {"Out 1", "Out 2"};
    box.selected = 1;
  }
  void fillInputDevices(TChoiceList& box) override {
    box.items = {"In 1"};
    box.selected = 0;
  }
  void pauseStream() override {}
  void resumeStream() override {}
};

class EmulatorWindowTest : public ::testing::Test {
 protected:
  explicit EmulatorWindowTest(const char* noAudio = "1") : env(std::string(noAudio)) {}

  // The project text becomes a new current project, computed.
  void loadProject(const std::string& text) { bench::openTextInMainForm(form, text); }
  void useFakeStreams() {
    auto s = std::make_unique<FakeStreams>();
    streams = s.get();
    engine()->io->streams = std::move(s);
    engine()->audio = nullptr;
  }
  // Tools > Emulator: the drivers are collected, then the window is built.
  void openWindow() {
    engine()->collectDrivers();
    dlg = new TEmulatorDialog(&form);
    form.emulatorDialog = dlg;
    dlg->show();
  }
  // The window on the 2-way project with stand-in streams.
  void openOnTwoWay() {
    useFakeStreams();
    loadProject(twoWayText());
    openWindow();
    ASSERT_EQ(engine()->nDrivers, 2);
  }
  TEmulator* engine() { return form.emulatorEngine; }
  TDPoZeFilt& filter(int i) { return *engine()->drivers[i]->driverFilter(); }
  std::string exportPath(int n) const {
    return dlg->exportFolder() + "Trevum_6_xo_emulator_" + std::to_string(n) + ".txt";
  }

  ShellEnv env;
  ScriptedMessageBoxes boxes;
  TTrevumMainForm form;
  FakeStreams* streams = nullptr;
  TEmulatorDialog* dlg = nullptr;  // owned by the main window
};

}  // namespace trevum::testing
