#pragma once
// The measurement window on its own, offscreen: a private data folder, the
// FFT plans of a plain main-window base, and captures made up from the
// window's own excitation, as a loopback through the sound card would give.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <string>

#include "audio/ui/seqprobe.h"
#include "model/fft.h"
#include "model/mainformbase.h"
#include "platform/messages.h"
#include "tests/common/windowdriver.h"
#include "widgets/editnum.h"

namespace trevum::testing {

// Counts what the tests want to see run.
class ProbeUnderTest : public TseqProbe {
 public:
  using TseqProbe::TseqProbe;
  int redraws = 0;
  void redraw() override {
    ++redraws;
    TseqProbe::redraw();
  }
};

class SeqProbeFixture : public ::testing::Test {
 protected:
  QTemporaryDir data;
  QByteArray oldData = qgetenv("XDG_DATA_HOME");
  TFFT fft;
  TMainFormBase base;
  QPointer<ProbeUnderTest> probe;

  void SetUp() override {
    // The window reads and writes its files in the data folder: one per test.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    base.fft = &fft;
    probe = new ProbeUnderTest(nullptr, &base);
    // The shortest sequence keeps the made-up captures quick.
    probe->nMLS->setCurrentIndex(0);
    probe->nMLSChange();
    probe->redraws = 0;
  }
  void TearDown() override {
    delete probe.data();
    qputenv("XDG_DATA_HOME", oldData);
  }

  // A capture of the played period through gains g1 and g2 after `delay` frames.
  void makeCapture(double g1, double g2, int delay = 1000) {
    std::fill(probe->capture.begin(), probe->capture.end(), std::int16_t(0));
    const int m = probe->settings.sequenceLength - 1;
    for (int k = 0; k < m; ++k) {
      probe->capture[2 * (delay + k)] = std::int16_t(std::lround(g1 * probe->sequence.levels[k]));
      probe->capture[2 * (delay + k) + 1] = std::int16_t(std::lround(g2 * probe->sequence.levels[k]));
    }
  }
  // The end of a capture as the timer reports it.
  void captureDone() { sendMessage(probe, WM_TOOL_NOTIFY, CHANGE_SEQPROBE_CAPTURE_DONE, 0); }
  void measure(double g1, double g2) {
    makeCapture(g1, g2);
    probe->measureMode = true;
    captureDone();
  }
  void calibrate(double g1, double g2) {
    probe->soundcardCalCapture = true;
    measure(g1, g2);
  }
};

}  // namespace trevum::testing
