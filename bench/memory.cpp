// The program's peak resident memory, as `/usr/bin/time -v` would give it
// but without what the measuring adds: the main window made as the program
// makes it and shown, then, with "system", the three-way system of systems.h
// opened in it as a user's project and computed, its graphs drawn. Prints
// the peak (VmHWM) and the resident size (VmRSS) in MiB.
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/mainform.h"
#include "audio/ui/register.h"
#include "bench/shellproject.h"
#include "bench/systems.h"
#include "devices/register.h"
#include "devices/ui/register.h"
#include "dialogs/register.h"
#include "filters/register.h"
#include "filters/ui/gsconfig.h"
#include "model/register.h"
#include "optimizer/ui/register.h"

namespace {

// A field of /proc/self/status in KiB, -1 when absent.
long statusKiB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char row[256];
  long v = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(row, sizeof row, f))
    if (std::strncmp(row, field, n) == 0 && row[n] == ':') v = std::atol(row + n + 1);
  std::fclose(f);
  return v;
}

void settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  const bool system = argc > 1 && std::strcmp(argv[1], "system") == 0;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TREVUM6_NO_AUDIO", "1");
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
  qputenv("TREVUM6TEMP", (home.path() + "/temp").toLocal8Bit());
  QDir::setCurrent(home.path());
  QApplication app(argc, argv);
  QApplication::setApplicationName("Trevum");
  trevum::registerModelKinds();
  trevum::registerAcousticKinds();
  trevum::registerFilterKinds();
  trevum::registerDeviceKinds();
  trevum::registerFilterWindows();
  trevum::registerDeviceWindows();
  trevum::registerDialogWindows();
  trevum::registerAudioWindows();
  trevum::registerOptimizerWindows();

  // The system's project text is made first and its own copy freed; the
  // peak is counted from there.
  std::string text;
  if (system) {
    trevum::bench::ThreeWaySystem s;
    auto out = trevum::TextFile::memoryWriter();
    s.p->save(*out);
    text = out->contents();
  }
  malloc_trim(0);
  if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", clear);
    std::fclose(clear);
  }

  trevum::TTrevumMainForm::splashMilliseconds = 1;
  {
    trevum::TTrevumMainForm form;
    form.show();
    settle();
    if (system) {
      trevum::bench::openTextInMainForm(form, text);
      settle();
    }
    std::printf("%s: peak %.1f MiB, resident %.1f MiB\n", system ? "three-way system open" : "no project",
                statusKiB("VmHWM") / 1024.0, statusKiB("VmRSS") / 1024.0);
  }
  return 0;
}
