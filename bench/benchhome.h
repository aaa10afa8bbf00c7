#pragma once
// The window programs of bench/ run offscreen, without audio, with a data folder, a temporary folder and a current
// folder (where the start-up log goes) inside `home`.
#include <QDir>
#include <QTemporaryDir>

namespace trevum::bench {

inline void useBenchHome(const QTemporaryDir& home) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TREVUM6_NO_AUDIO", "1");
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
  qputenv("TREVUM6TEMP", (home.path() + "/temp").toLocal8Bit());
  QDir::setCurrent(home.path());
}

}  // namespace trevum::bench
