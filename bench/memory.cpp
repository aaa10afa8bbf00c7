// The program's peak resident memory, as `/usr/bin/time -v` would give it
// but without what the measuring adds: the main window made as the program
// makes it and shown, then, with "system", the three-way system of systems.h
// opened in it as a user's project and computed, its graphs drawn. Prints
// the peak (VmHWM) and the resident size (VmRSS) in MiB.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/registerprogram.h"
#include "app/shell/mainform.h"
#include "bench/benchhome.h"
#include "bench/procstatus.h"
#include "bench/shellproject.h"
#include "bench/systems.h"

namespace {

void settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  const bool system = argc > 1 && std::strcmp(argv[1], "system") == 0;
  QTemporaryDir home;
  trevum::bench::useBenchHome(home);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Trevum");
  trevum::registerProgram();

  // The system's project text is made by a second run of this program, so
  // no copy of the system ever counts towards this one's peak.
  if (argc > 1 && std::strcmp(argv[1], "project-text") == 0) {
    trevum::bench::ThreeWaySystem s;
    auto out = trevum::TextFile::memoryWriter();
    s.p->save(*out);
    const std::string& text = out->contents();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
  }
  std::string text;
  if (system) {
    QProcess maker;
    maker.start(QCoreApplication::applicationFilePath(), {"project-text"});
    if (!maker.waitForFinished(-1) || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0) {
      std::fprintf(stderr, "the system's project could not be made\n");
      return 1;
    }
    text = maker.readAllStandardOutput().toStdString();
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
                trevum::bench::statusKiB("VmHWM") / 1024.0, trevum::bench::statusKiB("VmRSS") / 1024.0);
  }
  return 0;
}
