// The measurement stream on real host APIs without a sound card: a dummy JACK
// server whose ports loop the tool's outputs back to its inputs, and an ALSA
// device that plays into nothing and records from a prepared file.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audiothread.h"
#include "audio/measureengine.h"
#include "model/fft.h"
#include "platform/projectlock.h"
#include "tests/audio/measure_device/alsadevices.h"

namespace trevum {
namespace {

// The private server of the fixture and the test devices, set before the
// audio library first reads them.
const bool deviceEnvironment = [] {
  setenv("JACK_DEFAULT_SERVER", TREVUM_JACK_SERVER, 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  testing::alsaDevices();
  return true;
}();

class CountingTool : public TMeasureEngine {
 public:
  using TMeasureEngine::TMeasureEngine;
  int processed = 0;
  std::vector<bool> enables;

 protected:
  void drawLevelMeters() override { ++processed; }
  void enableControls(bool on) override { enables.push_back(on); }
};

class MeasureStream : public ::testing::Test {
 protected:
  TFFT fft;
  ProjectLock lock;
  QTemporaryDir dir;
  std::unique_ptr<CountingTool> tool;
  bool audio = false;

  void SetUp() override {
    audio = Pa_Initialize() == paNoError;
    ASSERT_TRUE(audio);
    tool = std::make_unique<CountingTool>(fft, lock, dir.path().toStdString() + "/");
  }
  void TearDown() override {
    tool.reset();
    if (audio) Pa_Terminate();
  }

  // Picks the device whose name starts with `name`.
  bool choose(const std::string& name) {
    tool->listDevices();
    for (std::size_t i = 0; i < tool->inputNames.size(); ++i)
      if (tool->inputNames[i].rfind(name, 0) == 0) {
        tool->inputChoice = int(i);
        tool->outputChoice = 0;
        for (std::size_t k = 0; k < tool->outputNames.size(); ++k)
          if (tool->outputNames[k].rfind(name, 0) == 0) tool->outputChoice = int(k);
        return true;
      }
    return false;
  }

  // Ticks the timer (faster than the window's second) until n captures were processed.
  bool runUntil(int n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tool->processed < n) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      tool->Timer1Timer();
    }
    return true;
  }

  // A second of silence before the excitation, so the test's port
  // connections are in place even on a busy machine.
  void holdPreRoll() { tool->preRollFrames = tool->settings.sampleRate; }

  // Index and value of the largest magnitude of a channel's impulse response.
  std::pair<int, double> peakOf(int c) const {
    int p = 0;
    for (int k = 0; k < tool->settings.sequenceLength; ++k)
      if (std::fabs(tool->impulse[c][k]) > std::fabs(tool->impulse[c][p])) p = k;
    return {p, tool->impulse[c][p]};
  }
};

// A client of the dummy server that wires the tool's outputs to its inputs.
struct JackPatch {
  jack_client_t* client = jack_client_open("trevum-patch", JackNoStartServer, nullptr);
  ~JackPatch() {
    if (client) jack_client_close(client);
  }
  // Output port `out` (1-based) to input port `in` of the PortAudio client.
  bool connect(int out, int in) {
    std::string from, to;
    if (const char** ports = jack_get_ports(client, "PortAudio", nullptr, 0)) {
      for (const char** p = ports; *p; ++p) {
        const std::string name = *p;
        jack_port_t* port = jack_port_by_name(client, *p);
        const bool isInput = port && (jack_port_flags(port) & JackPortIsInput);
        int seen = 0;
        for (const char** q = ports; q != p; ++q) {
          jack_port_t* other = jack_port_by_name(client, *q);
          if (other && bool(jack_port_flags(other) & JackPortIsInput) == isInput) ++seen;
        }
        if (!isInput && seen + 1 == out) from = name;
        if (isInput && seen + 1 == in) to = name;
      }
      jack_free(ports);
    }
    return !from.empty() && !to.empty() && jack_connect(client, from.c_str(), to.c_str()) == 0;
  }
};

constexpr double LOOP_PEAK = 30000.0 * 8192;

TEST_F(MeasureStream, JackLoopbackReadsFullScaleOnBothChannels) {
  JackPatch patch;
  ASSERT_NE(patch.client, nullptr) << "dummy JACK server not running";
  tool->hostApi = HOST_JACK;
  ASSERT_TRUE(choose("system"));
  TMeasSettings& s = tool->settings;
  s.setSampleRateIndex(7);
  s.setTwoChannel(true);
  tool->inputChannel2 = 15;
  const long waits = TAudioThreadMark::count(TAudioBreach::lockWait);
  const long files = TAudioThreadMark::count(TAudioBreach::fileAccess);
  tool->startClick();
  ASSERT_TRUE(tool->streamOpen());
  holdPreRoll();
  // The device has 24 inputs; 16 are opened and the 16th is channel 2.
  EXPECT_EQ(tool->inputChannelCount, 16);
  ASSERT_TRUE(patch.connect(1, 1));
  ASSERT_TRUE(patch.connect(2, 16));
  ASSERT_TRUE(runUntil(1));
  EXPECT_FALSE(tool->streamOpen());
  EXPECT_TRUE(s.hasResult);
  EXPECT_EQ(tool->enables.back(), true);
  const auto [p0, v0] = peakOf(0);
  const auto [p1, v1] = peakOf(1);
  EXPECT_EQ(p0, p1);
  EXPECT_GE(v0, 0.9999 * LOOP_PEAK);
  EXPECT_GE(v1, 0.9999 * LOOP_PEAK);
  EXPECT_LE(v0, 1.0001 * LOOP_PEAK);
  // The callback never waited for the lock nor touched a file.
  EXPECT_EQ(TAudioThreadMark::count(TAudioBreach::lockWait), waits);
  EXPECT_EQ(TAudioThreadMark::count(TAudioBreach::fileAccess), files);
}

TEST_F(MeasureStream, JackCyclicCapturesSkipThePreRollUntilStopped) {
  JackPatch patch;
  ASSERT_NE(patch.client, nullptr);
  tool->hostApi = HOST_JACK;
  ASSERT_TRUE(choose("system"));
  tool->settings.setSampleRateIndex(7);
  tool->cbCycleClick(true);
  tool->startClick();
  ASSERT_TRUE(tool->cyclicRunning);
  holdPreRoll();
  ASSERT_TRUE(patch.connect(1, 1));
  ASSERT_TRUE(runUntil(1));
  // The next capture follows at once on the open stream.
  EXPECT_TRUE(tool->streamOpen());
  EXPECT_EQ(tool->preRollFrames.load(), 0);
  EXPECT_TRUE(tool->preRollEnabled.load());
  EXPECT_TRUE(tool->enables.empty() || !tool->enables.back());
  ASSERT_TRUE(runUntil(2));
  EXPECT_GE(peakOf(0).second, 0.9999 * LOOP_PEAK);
  tool->startClick();  // "Stop": the capture in progress completes
  EXPECT_FALSE(tool->cyclicRunning);
  ASSERT_TRUE(runUntil(3));
  EXPECT_FALSE(tool->streamOpen());
  EXPECT_EQ(tool->enables.back(), true);
  EXPECT_GE(peakOf(0).second, 0.9999 * LOOP_PEAK);
}

TEST_F(MeasureStream, StartDuringALevelTestRestartsTheCapture) {
  JackPatch patch;
  ASSERT_NE(patch.client, nullptr);
  tool->hostApi = HOST_JACK;
  ASSERT_TRUE(choose("system"));
  tool->settings.setSampleRateIndex(7);
  tool->LevelClick();
  ASSERT_TRUE(patch.connect(1, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 20; ++i) {
    tool->startClick();  // the restart races the callback on purpose
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  ASSERT_TRUE(runUntil(1));
  EXPECT_TRUE(tool->settings.hasResult);
  EXPECT_GE(peakOf(0).second, 0.9999 * LOOP_PEAK);
}

TEST_F(MeasureStream, AlsaCaptureFileDeconvolvesToItsTaps) {
  // Silence past the pre-roll, then one period through two taps on channel 1
  // and two others on channel 2 (levels that 16 bits hold exactly).
  TMlsSequence seq;
  seq.prepare(13);
  const int m = 8191, lead = 12000, frames = 100000;
  std::vector<std::int16_t> file(2 * frames, 0);
  auto x = [&](int k) { return k >= 0 && k < m ? int(seq.levels[k]) : 0; };
  for (int k = 0; k < m + 100; ++k) {
    file[2 * (lead + k)] = std::int16_t(x(k) / 2 - x(k - 7) / 4);
    file[2 * (lead + k) + 1] = std::int16_t(x(k - 3) / 4 + x(k - 40) / 2);
  }
  ASSERT_TRUE(testing::writeCapture({reinterpret_cast<const char*>(file.data()), file.size() * 2}));
  // The devices are listed at initialisation, after the file exists.
  Pa_Terminate();
  ASSERT_EQ(Pa_Initialize(), paNoError);

  tool->hostApi = HOST_ALSA;
  ASSERT_TRUE(choose("trevum_loop"));
  tool->settings.setTwoChannel(true);
  tool->startClick();
  ASSERT_TRUE(tool->streamOpen());
  ASSERT_TRUE(runUntil(1));
  // Values L/2..L-1 give the DC offset removed; the last of them is the raw
  // folded sample, which shifts everything by a few units in 1e8.
  const double n = 8192, tol = 1e-7 * 30000 * n;
  const auto [p0, v0] = peakOf(0);
  EXPECT_NEAR(v0, 0.5 * 30000 * n, tol);
  EXPECT_NEAR(tool->impulse[0][p0 + 7], -0.25 * 30000 * n, tol);
  EXPECT_NEAR(tool->impulse[1][p0 + 3], 0.25 * 30000 * n, tol);
  EXPECT_NEAR(tool->impulse[1][p0 + 40], 0.5 * 30000 * n, tol);
  EXPECT_NEAR(tool->impulse[0][p0 + 20], 0, tol);
}

TEST_F(MeasureStream, AccessMethodResetsDevicesAndChannels) {
  tool->inputChoice = 3;
  tool->inputChannel1 = 4;
  tool->ioAccessChange(HOST_JACK);
  EXPECT_EQ(tool->inputChoice, 0);
  EXPECT_EQ(tool->inputChannel1.load(), 4);
  EXPECT_FALSE(tool->inputNames.empty());
  EXPECT_TRUE(tool->outputNames.empty());  // one device serves both ways
  tool->ioAccessChange(HOST_ALSA);
  EXPECT_EQ(tool->inputChannel1.load(), 0);
  EXPECT_EQ(tool->inputChannel2.load(), 1);
  EXPECT_FALSE(tool->outputNames.empty());
}

TEST_F(MeasureStream, FailingOpenShowsTheLibraryError) {
  tool->hostApi = HOST_ALSA;
  tool->listDevices();
  tool->inputNames.clear();  // no device
  tool->LevelClick();
  EXPECT_FALSE(tool->streamOpen());
  EXPECT_FALSE(tool->captureRunning.load());
  ASSERT_EQ(tool->enables.size(), 2u);
  EXPECT_TRUE(tool->enables.back());
}

}  // namespace
}  // namespace trevum
