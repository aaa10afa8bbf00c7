#pragma once
// What every fuzz target of the model shares: an offscreen application
// object (blocks draw their miniature plots with fonts), a private data and
// temporary folder, every kind registered, and a main window with pool, FFT
// plans, work buffers and emulator tables, made once per process.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "acoustics/register.h"
#include "model/componentbase.h"
#include "model/emulatorservices.h"
#include "model/fft.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "devices/register.h"
#include "filters/register.h"
#include "model/register.h"
#include "platform/msgbox.h"

namespace trevum::fuzz {

struct Env {
  TMainFormBase form;
  TFFT fft;
  std::unique_ptr<std::complex<double>[]> buffers[7];
  std::unique_ptr<TDPoZeFiltList> pool;
  std::unique_ptr<TEmulatorServices> emulator;
  // Private; the projects' folder, where relative data-file names are
  // looked for when the working directory has no such file.
  std::string folder;
  int points = 0;
  int step = 1;

  Env() {
    for (int i = 0; i < 7; ++i) {
      buffers[i] = std::make_unique<std::complex<double>[]>(FFT_MAX_SIZE);
      form.fftx[i] = buffers[i].get();
    }
    form.fft = &fft;
    pool = std::make_unique<TDPoZeFiltList>(&form);
    form.dFiltList = pool.get();
    emulator = std::make_unique<TEmulatorServices>(&form);
    form.emulator = emulator.get();
    points = getNumPoints();
    step = getPointStep();
  }

  // The program-wide values a run may change, as they were at start.
  void restoreGlobals() {
    setNumPoints(points);
    setPointStep(step);
    setQuickMode(false);
    nonlinearBlend = 1.0;
    importMode = false;
    clearLinksOnDelete = true;
    form.currentProject = nullptr;
    form.missingFiles.clear();
    form.missingWindows.clear();
    form.collectMissing = false;
  }
};

// While set, every question is answered "No"; otherwise every box answers
// with its first button.
inline bool& answerNo() {
  static bool no = false;
  return no;
}

// Call from LLVMFuzzerInitialize: application, folders, kinds, the window.
inline Env& setUp() {
  static Env* env = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TREVUM6_NO_AUDIO", "1", 1);
    static QTemporaryDir tmp(QDir::tempPath() + "/trevum_fuzz-XXXXXX");
    const std::string base = tmp.path().toStdString();
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("TREVUM6TEMP", (base + "/temp").c_str(), 1);
    setenv("HOME", base.c_str(), 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("Trevum");
    // Nothing is shown and nothing recorded.
    setMessageBoxHandler([](const MessageBoxCall& box) {
      return answerNo() && (box.flags & 0xf) == MB_YESNO ? IDNO : defaultAnswer(box.flags);
    });
    registerModelKinds();
    registerAcousticKinds();
    registerFilterKinds();
    registerDeviceKinds();
    // Response files an input may name ("reference.txt", "power.txt",
    // "response.txt"), so that reading them on the input's grid is reached.
    for (const char* file : {"reference.txt", "power.txt", "response.txt"}) {
      std::FILE* out = std::fopen((base + "/" + file).c_str(), "wb");
      if (!out) std::abort();
      std::fputs("10 80 0\r\n100 85 -45\r\n1000 90 -90\r\n10000 84 120\r\n"
                 "## EXTENDED DATA ## OFF AXIS 30,0\r\n10 79 0\r\n10000 70 100\r\n", out);
      std::fclose(out);
    }
    // A driver unit with its Bl(x) and Cms(x) tables on, named "unit.unt".
    std::FILE* unit = std::fopen((base + "/unit.unt").c_str(), "wb");
    if (!unit) std::abort();
    std::fputs(" Driver unit\r\n {\r\n  NonLinModel\r\n  {\r\n   enable=1\r\n   n_Bl_user=3\r\n"
               "   x_Bl_user[0]=-5 6\r\n   x_Bl_user[1]=0 7\r\n   x_Bl_user[2]=5 6\r\n   n_Cms_user=2\r\n"
               "   x_Cms_user[0]=-4 1e-3\r\n   x_Cms_user[1]=4 8e-4\r\n  }\r\n  vcHeatKperW=5\r\n }\r\n",
               unit);
    std::fclose(unit);
    auto* e = new Env;
    e->folder = base;
    return e;
  }();
  return *env;
}

}  // namespace trevum::fuzz
