// The emulator's JACK back end on the dummy server: a test client plays a
// constant into the chosen input pair and the engine's input arrays carry it.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "audio/emulator.h"
#include "audio/emulatorbackend.h"
#include "model/mainformbase.h"
#include "platform/msgbox.h"
#include "platform/projectlock.h"

namespace trevum {
namespace {

constexpr float LEVEL = 0.25f;  // 8192 in 16-bit units

// A client of the dummy server with one output port that plays LEVEL.
struct JackSource {
  jack_client_t* client = jack_client_open("trevum-source", JackNoStartServer, nullptr);
  jack_port_t* port = nullptr;
  JackSource() {
    if (!client) return;
    port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, this);
    jack_activate(client);
  }
  ~JackSource() {
    if (client) jack_client_close(client);
  }
  static int process(jack_nframes_t n, void* self) {
    auto* out = static_cast<float*>(jack_port_get_buffer(static_cast<JackSource*>(self)->port, n));
    for (jack_nframes_t i = 0; i < n; ++i) out[i] = LEVEL;
    return 0;
  }
  // To the emulator's input `index` (0-based).
  bool connectTo(int index) {
    bool ok = false;
    if (const char** ports = jack_get_ports(client, "PortAudio", nullptr, JackPortIsInput)) {
      int count = 0;
      while (ports[count]) ++count;
      if (index < count) ok = jack_connect(client, jack_port_name(port), ports[index]) == 0;
      jack_free(ports);
    }
    return ok;
  }
};

class EmulatorStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Pa_Initialize(), paNoError);
    engine = std::make_unique<TEmulator>(&form);
    audio = engine->audio;
  }
  void TearDown() override {
    engine.reset();
    Pa_Terminate();
  }
  // Waits until the left input settles near `want`.
  bool inputReaches(double want, double tolerance) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (std::fabs(audio->devL[0] - want) <= tolerance && std::fabs(audio->devR[0] - want) <= tolerance) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TMainFormBase form;
  ScriptedMessageBoxes boxes;
  std::unique_ptr<TEmulator> engine;
  TEmulatorAudio* audio = nullptr;
};

TEST_F(EmulatorStream, JackDeliversTheChosenInputPairInEveryFormat) {
  JackSource source;
  ASSERT_NE(source.client, nullptr) << "dummy JACK server not running";
  TEmulatorInOut& io = *engine->io;
  io.waveAccess = 2;
  io.emulatorInput = 1;
  io.fs_ = 48000;
  io.paasio.inputPair = 2;  // inputs 5 and 6
  int selected = -1;
  const std::vector<std::string> outputs = audio->outputDevices(&selected);
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(selected, 0);
  const struct {
    int format;
    double tolerance;
  } cases[] = {{3, 0.03}, {0, 3.03}, {1, 2.03}, {2, 2.03}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    io.sampleFormat = static_cast<std::uint8_t>(c.format);
    audio->start();
    ASSERT_TRUE(audio->isRunning());
    EXPECT_EQ(audio->nOut, 2);   // the dummy server's two playback ports
    EXPECT_EQ(audio->nIn, 24);
    ASSERT_TRUE(source.connectTo(4));
    ASSERT_TRUE(source.connectTo(5));
    EXPECT_TRUE(inputReaches(LEVEL * 32768.0, c.tolerance));
    EXPECT_EQ(io.paasio.bufSize.load(), 512);
    audio->stop();
    EXPECT_FALSE(audio->isRunning());
  }
  EXPECT_TRUE(boxes.calls().empty());
}

}  // namespace
}  // namespace trevum
