// The emulator's back ends on real host APIs without a sound card: on the
// dummy JACK server a test client plays into the chosen input pair and
// another records the outputs; an ALSA file device records what the ALSA
// and wave-layer streams play.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <pa_jack.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/emulator.h"
#include "audio/audiolibrary.h"
#include "audio/emulatorbackend.h"
#include "model/mainformbase.h"
#include "platform/msgbox.h"
#include "platform/projectlock.h"
#include "tests/audio/emulatorfixture.h"
#include "tests/audio/measure_device/alsadevices.h"

namespace trevum::testing {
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

// A client of the dummy server with two input ports that keeps the largest
// magnitude each has seen since the last reset.
struct JackSink {
  jack_client_t* client = jack_client_open("trevum-sink", JackNoStartServer, nullptr);
  jack_port_t* port[2] = {};
  std::atomic<float> peak[2] = {0.0f, 0.0f};
  JackSink() {
    if (!client) return;
    port[0] = jack_port_register(client, "in1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    port[1] = jack_port_register(client, "in2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, this);
    jack_activate(client);
  }
  ~JackSink() {
    if (client) jack_client_close(client);
  }
  static int process(jack_nframes_t n, void* self) {
    auto* s = static_cast<JackSink*>(self);
    for (int c = 0; c < 2; ++c) {
      const auto* in = static_cast<const float*>(jack_port_get_buffer(s->port[c], n));
      float p = s->peak[c].load();
      for (jack_nframes_t i = 0; i < n; ++i) p = std::max(p, std::fabs(in[i]));
      s->peak[c] = p;
    }
    return 0;
  }
  // From the emulator's first two outputs.
  bool connect() {
    bool ok = false;
    if (const char** ports = jack_get_ports(client, "PortAudio", nullptr, JackPortIsOutput)) {
      ok = ports[0] && ports[1] && jack_connect(client, ports[0], jack_port_name(port[0])) == 0 &&
           jack_connect(client, ports[1], jack_port_name(port[1])) == 0;
      jack_free(ports);
    }
    return ok;
  }
  // The peak of the next 200 ms.
  float peakOver200ms() {
    peak[0] = peak[1] = 0.0f;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return std::max(peak[0].load(), peak[1].load());
  }
  // Silence must come once what the stream had buffered has played; a loaded
  // machine drains later, so allow two seconds, then ask for a second window.
  bool staysSilent() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (peakOver200ms() != 0.0f)
      if (std::chrono::steady_clock::now() > deadline) return false;
    return peakOver200ms() == 0.0f;
  }
};

class EmulatorStream : public EmulatorFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Pa_Initialize(), paNoError);
    EmulatorFixture::SetUp();
    audio = engine->audio;
  }
  void TearDown() override {
    EmulatorFixture::TearDown();
    Pa_Terminate();
  }
  // The position of the first list entry whose name starts with `name`, −1 none.
  static int find(const TChoiceList& box, const std::string& name) {
    for (std::size_t i = 0; i < box.items.size(); ++i)
      if (box.items[i].rfind(name, 0) == 0) return int(i);
    return -1;
  }
  // Waits until both inputs settle near `want`.
  bool inputReaches(double want, double tolerance) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (std::fabs(audio->devL[0] - want) <= tolerance && std::fabs(audio->devR[0] - want) <= tolerance) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ScriptedMessageBoxes boxes;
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
  TChoiceList outputs;
  io.fillOutputDevices(outputs);
  ASSERT_FALSE(outputs.items.empty());
  EXPECT_EQ(outputs.selected, 0);
  const struct {
    int format;
    double tolerance;
  } cases[] = {{3, 0.03}, {0, 3.03}, {1, 2.03}, {2, 2.03}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    io.sampleFormat = static_cast<std::uint8_t>(c.format);
    io.start();
    ASSERT_TRUE(io.isRunning());
    EXPECT_EQ(audio->nOut, 2);   // the dummy server's two playback ports
    EXPECT_EQ(audio->nIn, 24);
    ASSERT_TRUE(source.connectTo(4));
    ASSERT_TRUE(source.connectTo(5));
    EXPECT_TRUE(inputReaches(LEVEL * 32768.0, c.tolerance));
    EXPECT_EQ(io.paasio.bufSize.load(), 512);
    io.stop();
    EXPECT_FALSE(io.isRunning());
  }
  EXPECT_TRUE(boxes.calls().empty());
}

// Calibration input through a wire from the left input to logical channel 1
// and the right to 2, at 44.1 kHz in blocks of 512 frames.
void calibrationThroughAWire(TEmulatorInOut& io, int waveAccess) {
  io.waveAccess = static_cast<std::uint8_t>(waveAccess);
  io.emulatorInput = 2;
  io.fs_ = 44100;
  io.sampleFormat = 0;
  io.padsio.bufSize = 512;
  io.mmeio.bufSize = 512;
  io.mmeio.nBufs = 3;
  io.mmeio.outPhyCh[0] = 0;
  io.mmeio.outPhyCh[1] = 1;
}

TEST_F(EmulatorStream, AlsaAndTheWaveLayerPlayBitForBitWhatTheEngineGives) {
  addWire(1, 2);
  constexpr int N = 512, BLOCKS = 40, LEAD_LIMIT = 65536;  // the ALSA buffer's silence
  for (int waveAccess : {1, 0}) {
    SCOPED_TRACE(waveAccess == 1 ? "ALSA" : "wave layer");
    // The engine's own output from a fresh start: generators at their seeds.
    engine.reset();
    engine = std::make_unique<TEmulator>(&form);
    calibrationThroughAWire(*engine->io, waveAccess);
    engine->updateFrequencyTables();
    engine->collectDrivers();
    std::vector<std::int16_t> want;
    for (int b = 0; b < BLOCKS; ++b) {
      engine->io->readInputBlock();
      engine->processBlock();
      for (int j = 0; j < N; ++j) {
        want.push_back(engine->output->ch[0].int16At(j));
        want.push_back(engine->output->ch[1].int16At(j));
      }
    }

    engine.reset();
    engine = std::make_unique<TEmulator>(&form);
    TEmulatorInOut& io = *engine->io;
    calibrationThroughAWire(io, waveAccess);
    engine->updateFrequencyTables();
    engine->collectDrivers();
    TChoiceList outputs;
    io.fillOutputDevices(outputs);
    const int device = find(outputs, "trevum_play");
    ASSERT_GE(device, 0);
    (waveAccess == 0 ? io.mmeio.outDeviceNum : io.padsio.outDeviceNum) = device;
    std::remove(testing::alsaDevices().playback.c_str());
    const BreachCounts before;
    io.start();
    ASSERT_TRUE(io.isRunning());
    const std::size_t enough = (LEAD_LIMIT + BLOCKS * N) * 4;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::int16_t> got;
    while (std::chrono::steady_clock::now() < end) {
      std::ifstream f(testing::alsaDevices().playback, std::ios::binary | std::ios::ate);
      if (f && std::size_t(f.tellg()) >= enough) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    io.stop();
    EXPECT_FALSE(io.isRunning());
    EXPECT_EQ(BreachCounts(), before) << "the callbacks allocate, wait or touch a file";
    {
      std::ifstream f(testing::alsaDevices().playback, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      got.resize(bytes.size() / 2);
      std::memcpy(got.data(), bytes.data(), got.size() * 2);
    }
    ASSERT_GE(got.size(), want.size());
    // After leading silence the file holds exactly the engine's frames.
    std::size_t lead = 0;
    while (lead < got.size() && got[lead] == 0) ++lead;
    lead -= lead % 2;
    while (lead > 0 && !std::equal(want.begin(), want.end(), got.begin() + lead) && got[lead - 2] == 0) lead -= 2;
    ASSERT_LE(lead + want.size(), got.size());
    EXPECT_LE(lead / 2, std::size_t(LEAD_LIMIT));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin() + lead)) << "after " << lead / 2 << " frames";
  }
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(EmulatorStream, AlsaAndTheWaveLayerHandCapturedInputToTheEngine) {
  // Made before the library lists (and so probes) the devices.
  std::vector<std::int16_t> capture(2 * 400000);
  for (std::size_t j = 0; j < capture.size(); j += 2) {
    capture[j] = 5000;
    capture[j + 1] = 1234;
  }
  ASSERT_TRUE(testing::writeCapture({reinterpret_cast<const char*>(capture.data()), capture.size() * 2}));
  Pa_Terminate();
  ASSERT_EQ(Pa_Initialize(), paNoError);
  addWire(1, 2);
  for (int waveAccess : {1, 0}) {
    SCOPED_TRACE(waveAccess == 1 ? "ALSA" : "wave layer");
    TEmulatorInOut& io = *engine->io;
    calibrationThroughAWire(io, waveAccess);
    io.emulatorInput = 1;
    engine->collectDrivers();
    TChoiceList inputs, outputs;
    io.fillInputDevices(inputs);
    io.fillOutputDevices(outputs);
    const int in = find(inputs, "trevum_loop"), out = find(outputs, "trevum_play");
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    (waveAccess == 0 ? io.mmeio.inDeviceNum : io.padsio.inDeviceNum) = in;
    (waveAccess == 0 ? io.mmeio.outDeviceNum : io.padsio.outDeviceNum) = out;
    const BreachCounts before;
    io.start();
    ASSERT_TRUE(io.isRunning());
    // Read through the output levels, which the audio thread publishes.
    const double wantL = 20 * std::log10(5000 / 32767.0), wantR = 20 * std::log10(1234 / 32767.0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    double l = 0, r = 0;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      l = engine->output->ch[0].peakDb.load();
      r = engine->output->ch[1].peakDb.load();
    } while ((std::fabs(l - wantL) > 0.001 || std::fabs(r - wantR) > 0.001) && std::chrono::steady_clock::now() < end);
    EXPECT_NEAR(l, wantL, 0.001);
    EXPECT_NEAR(r, wantR, 0.001);
    io.stop();
    EXPECT_EQ(BreachCounts(), before);
    EXPECT_EQ(audio->wave.queuedOutput(), 0);
    EXPECT_EQ(audio->wave.queuedInput(), 0);
  }
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(EmulatorStream, FailedOpensShowTheirBoxAndLeaveTheBackEndStopped) {
  const struct {
    int waveAccess;
    int mapped;  // logical channels mapped
    int device;
    const char* caption;
    // Devices are there: the box names the back end and the library's reason.
    const char* says;
  } cases[] = {
      // wave numbers are used as saved
      {0, 2, 99, "Open audio device (output)",
       "could not be opened through the Wave back end (ALSA through the program's wave layer): The wave device "
       "number is out of range."},
      {0, 0, 0, "Open audio device (output)", "through the Wave back end"},
      // no channel: the library refuses
      {1, 0, 0, "Open audio device", "could not be opened through the ALSA back end: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.waveAccess << " " << c.mapped << " " << c.device);
    TEmulatorInOut& io = *engine->io;
    calibrationThroughAWire(io, c.waveAccess);
    for (int k = 0; k < 10; ++k) io.mmeio.outPhyCh[k] = io.padsio.outPhyCh[k] = k < c.mapped ? k : -1;
    io.mmeio.outDeviceNum = io.padsio.outDeviceNum = c.device;
    if (c.waveAccess == 0) {
      TChoiceList outputs;
      io.fillOutputDevices(outputs);
      EXPECT_EQ(outputs.selected, c.device < int(outputs.items.size()) ? c.device : -1);
      EXPECT_EQ(io.mmeio.outDeviceNum, c.device);
    }
    boxes.clear();
    io.start();
    EXPECT_FALSE(io.isRunning());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, c.caption);
    EXPECT_NE(boxes.calls()[0].text.find(c.says), std::string::npos) << boxes.calls()[0].text;
    EXPECT_NE(boxes.calls()[0].text.find("Output settings >>"), std::string::npos) << boxes.calls()[0].text;
    io.stop();
  }
}

TEST_F(EmulatorStream, JackIsSilentWhileTheLockIsHeldAndPausesAroundAProjectSwitch) {
  JackSink sink;
  ASSERT_NE(sink.client, nullptr) << "dummy JACK server not running";
  addWire(1, 2);
  TEmulatorInOut& io = *engine->io;
  calibrationThroughAWire(io, 2);
  io.fs_ = 48000;
  io.sampleFormat = 3;
  engine->updateFrequencyTables();
  engine->collectDrivers();
  io.start();
  ASSERT_TRUE(io.isRunning());
  ASSERT_TRUE(sink.connect());
  const float tones = sink.peakOver200ms();
  EXPECT_GT(tones, 0.05f);  // three tones of 1000 in 16-bit units
  {
    std::lock_guard<ProjectLock> hold(form.projectLock);
    EXPECT_TRUE(sink.staysSilent());
  }
  EXPECT_NEAR(sink.peakOver200ms(), tones, 0.01f);

  // The main window's project switch: silence, still counted as running.
  engine->pause();
  EXPECT_TRUE(io.isRunning());
  EXPECT_TRUE(sink.staysSilent());
  spent.push_back(std::move(project));
  project = std::make_unique<TGenFilter>(&form, false);
  form.currentProject = project.get();
  setGrid(10, 22050, 200);
  engine->updateFrequencyTables();
  addWire(2, 1);
  engine->resume();
  EXPECT_NEAR(sink.peakOver200ms(), tones, 0.01f);
  io.stop();
  EXPECT_FALSE(io.isRunning());
  EXPECT_TRUE(boxes.calls().empty());
}

// Also run under ThreadSanitizer: nothing here reads what a JACK client of
// this process writes (the server orders those outside the sanitizer's view).
TEST_F(EmulatorStream, JackStreamRunsThroughRedesignsAndProjectSwitches) {
  TEmulatorInOut& io = *engine->io;
  calibrationThroughAWire(io, 2);
  io.fs_ = 48000;
  io.sampleFormat = 2;
  engine->updateFrequencyTables();
  TStandInDriver* d = &addLowPass(1, 2, 1000, 0);
  addWire(3, 4);
  engine->designFilters();
  const BreachCounts before;
  io.start();
  ASSERT_TRUE(io.isRunning());
  // A block has run with the latest publication.
  auto caughtUp = [&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine->lastBlockState() != engine->publications())
      if (std::chrono::steady_clock::now() > end) return false;
      else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  };
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    lowPass(*d, 500.0 + 150 * i);
    engine->designFilters();
    EXPECT_TRUE(caughtUp());
    if (i % 4 == 3) {
      freshProject();
      d = &addLowPass(2, 1, 800, 0);
      engine->designFilters();
      EXPECT_TRUE(caughtUp());
    }
    if (i % 5 == 4) {
      std::lock_guard<ProjectLock> hold(form.projectLock);
      engine->collectDrivers();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
  EXPECT_TRUE(caughtUp());
  EXPECT_TRUE(io.isRunning());
  io.stop();
  EXPECT_EQ(BreachCounts().allocation, before.allocation);
  EXPECT_EQ(BreachCounts().lockWait, before.lockWait);
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(EmulatorStream, TheLibraryStartsUnlessAudioIsSwitchedOffAndNamesTheJackClient) {
  JackSink sink;
  ASSERT_NE(sink.client, nullptr) << "dummy JACK server not running";
  Pa_Terminate();  // the fixture's start
  const char* saved = std::getenv("TREVUM6_NO_AUDIO");
  const std::string keep = saved ? saved : "";
  const struct {
    const char* value;  // null: unset
    bool starts;
  } cases[] = {{"1", false}, {"0", true}, {"true", true}, {" 1", true}, {nullptr, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value) setenv("TREVUM6_NO_AUDIO", c.value, 1);
    else unsetenv("TREVUM6_NO_AUDIO");
    EXPECT_EQ(startAudioLibrary("trevum-named"), c.starts);
    if (c.starts) stopAudioLibrary();
  }
  ASSERT_TRUE(startAudioLibrary("trevum-named"));
  TEmulatorInOut& io = *engine->io;
  calibrationThroughAWire(io, 2);
  io.fs_ = 48000;
  io.start();
  ASSERT_TRUE(io.isRunning());
  const char** ports = jack_get_ports(sink.client, "^trevum-named:", nullptr, 0);
  EXPECT_NE(ports, nullptr);
  if (ports) jack_free(ports);
  io.stop();
  // The rest of the process gets the library's own name back.
  stopAudioLibrary();
  PaJack_SetClientName("PortAudio");
  ASSERT_EQ(Pa_Initialize(), paNoError);
  if (saved) setenv("TREVUM6_NO_AUDIO", keep.c_str(), 1);
}

}  // namespace
}  // namespace trevum::testing
