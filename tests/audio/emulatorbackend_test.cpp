// The back ends' block work without a stream: the speaker-position layout,
// the interleaved exchange of each back end and their lock rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/devicefailure.h"
#include "audio/emulatorbackend.h"
#include "platform/msgbox.h"
#include "platform/projectlock.h"
#include "tests/audio/emulatorfixture.h"

namespace trevum::testing {
namespace {

// The table drives channelLayout, which gives each logical channel with a speaker position from 0
// to 17 a compact output index in rising position order and returns how many distinct positions
// are used. In "gaps close up" the positions 17, 5 and 9 sort to 5, 9, 17, so logical 0 gets index
// 2, logical 2 gets 0 and logical 9 gets 1, for a count of 3. Channels that share a position share
// an index, and -1, 18 or any negative value stays unmapped.
TEST(EmulatorLayout, ChannelsFollowTheSpeakerPositions) {
  struct Case {
    const char* name;
    int outPhyCh[10];
    int count;
    int chIndex[10];
  } cases[] = {
      {"defaults", {0, 1, -1, -1, -1, -1, -1, -1, -1, -1}, 2, {0, 1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"swapped", {1, 0, -1, -1, -1, -1, -1, -1, -1, -1}, 2, {1, 0, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"two on one position", {0, 3, 3, -1, -1, -1, -1, -1, -1, -1}, 2, {0, 1, 1, -1, -1, -1, -1, -1, -1, -1}},
      {"gaps close up", {17, -1, 5, -1, -1, -1, -1, -1, -1, 9}, 3, {2, -1, 0, -1, -1, -1, -1, -1, -1, 1}},
      {"none mapped", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"out of range is unmapped", {18, -7, 0, -1, -1, -1, -1, -1, -1, -1}, 1, {-1, -1, 0, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    // Left uninitialised on purpose: the check expects channelLayout to write all ten entries,
    // including the -1 of unmapped channels.
    int chIndex[10];
    EXPECT_EQ(channelLayout(c.outPhyCh, chIndex), c.count) << c.name;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(chIndex[k], c.chIndex[k]) << c.name << " " << k;
  }
  // The names run one ahead of the positions: item 0 is "Not mapped", so position 17 is named by
  // item 18.
  EXPECT_STREQ(speakerPositions[0], "Not mapped");
  EXPECT_STREQ(speakerPositions[18], "18 Top Back R");
}

// The back end's devL/devR buffers become the engine's inputs, so whatever an exchange
// deinterleaves into them is what the block reads. collectDrivers runs after addWire so that the
// engine's path list holds the wire.
class EmulatorBackEnd : public EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    audio = engine->audio;
    engine->io->inL = audio->devL.get();
    engine->io->inR = audio->devR.get();
    // Left input to logical channel 1, right to 2.
    addWire(1, 2);
    engine->collectDrivers();
  }
  // The project lock that the callbacks test before they run a block.
  ProjectLock& lock = form.projectLock;
  TEmulatorAudio* audio = nullptr;
};

// With map {1, 0, 0} the layout puts position 0 (Front L) at index 0 and position 1 (Front R) at
// index 1. Logical 1 gets 1, and logicals 2 and 3 both get 0, so nOut is 2.
TEST_F(EmulatorBackEnd, AlsaWritesEachMappedChannelAtItsPosition) {
  TEmulatorInOut& io = *engine->io;
  io.sampleFormat = 0;
  const int map[10] = {1, 0, 0, -1, -1, -1, -1, -1, -1, -1};  // 1 → Front R, 2 and 3 → Front L
  audio->nOut = channelLayout(map, audio->chIndex);
  ASSERT_EQ(audio->nOut, 2);
  // The exchange works in pieces of at most 8192 frames, so 10000 frames run as 8192 and then
  // 1808.
  const int frames = 10000;  // more than one block: two pieces
  // The output is prefilled with 777 so that any sample the exchange leaves unwritten shows up.
  std::vector<std::int16_t> in(2 * frames), out(2 * frames, 777);
  for (int j = 0; j < frames; ++j) {
    in[2 * j] = 5000;
    in[2 * j + 1] = -1234;
  }
  audio->exchangeAlsa(in.data(), out.data(), frames);
  // bufSize holds the last piece's length: 10000 − 8192 = 1808.
  EXPECT_EQ(io.padsio.bufSize.load(), frames - 8192);
  // The wire's delay is behind us by the end of the first piece.
  for (int j : {8191, 8192, frames - 1}) {
    // Logical 3 is silent and, as the higher channel on Front L, is what is heard there.
    EXPECT_NEAR(out[2 * j], 0, 1) << j;
    // Odd slots are Front R, which carries logical 1, the wire's copy of the left input (5000).
    EXPECT_NEAR(out[2 * j + 1], in[2 * j], 1) << j;  // dither: one step
  }
}

// A pair p reads inputs 2p and 2p+1. A pair past the end falls back to the last whole pair: with 4
// inputs, pairs 2 and 14 both read inputs 2 and 3. With a single input, no pair is read and both
// sides stay 0.
TEST_F(EmulatorBackEnd, JackReadsTheChosenPairAndWritesTheFormat) {
  TEmulatorInOut& io = *engine->io;
  io.waveAccess = 2;
  const int frames = 64;
  struct Case {
    int format;
    int nIn;
    int pair;
    int first;  // the input that reaches the left side, −1 none
  } cases[] = {
      {0, 4, 0, 0}, {1, 4, 1, 2}, {2, 4, 2, 2}, {3, 4, 14, 2}, {3, 1, 0, -1}, {2, 30, 14, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << c.format << " inputs " << c.nIn << " pair " << c.pair);
    io.sampleFormat = static_cast<std::uint8_t>(c.format);
    // Zeroed so that a case that reads no input leaves exactly 0 in devL/devR.
    std::fill_n(audio->devL.get(), frames, 0.0);
    std::fill_n(audio->devR.get(), frames, 0.0);
    io.paasio.inputPair = c.pair;
    audio->nIn = c.nIn;
    // Three interleaved outputs. The 0xee fill shows any byte the exchange does not write.
    audio->nOut = 3;
    // Bytes per sample: 16-bit, packed 24-bit, 32-bit integer and float.
    const int bytes = c.format == 0 ? 2 : c.format == 1 ? 3 : 4;
    std::vector<unsigned char> in(frames * c.nIn * bytes), out(frames * 3 * bytes, 0xee);
    // Input channel i carries 100·(i + 1) in 16-bit units.
    for (int j = 0; j < frames; ++j)
      for (int i = 0; i < c.nIn; ++i) {
        unsigned char* p = in.data() + (j * c.nIn + i) * bytes;
        const double v = 100.0 * (i + 1);
        if (c.format == 0) {
          const std::int16_t s = static_cast<std::int16_t>(v);
          std::memcpy(p, &s, 2);
        } else if (c.format == 1) {
          // The value in 16-bit units is scaled by 256 and stored as three little-endian bytes;
          // input 2 of format 1 is 300·256 = 76800.
          const std::int32_t s = static_cast<std::int32_t>(v * 256);
          p[0] = s & 0xff, p[1] = (s >> 8) & 0xff, p[2] = (s >> 16) & 0xff;
        } else if (c.format == 2) {
          const std::int32_t s = static_cast<std::int32_t>(v * 65536);
          std::memcpy(p, &s, 4);
        } else {
          // Float full scale is ±1, so 16-bit units are divided by 32768.
          const float s = static_cast<float>(v / 32768);
          std::memcpy(p, &s, 4);
        }
      }
    audio->exchangeJack(in.data(), out.data(), frames);
    // The right side takes the input after the left one, worth 100·(first + 2).
    const double wantL = c.first < 0 ? 0 : 100.0 * (c.first + 1), wantR = c.first < 0 ? 0 : 100.0 * (c.first + 2);
    EXPECT_NEAR(audio->devL[frames - 1], wantL, 0.025);
    EXPECT_NEAR(audio->devR[frames - 1], wantR, 0.025);
    EXPECT_EQ(io.paasio.bufSize.load(), frames);
    // Output c carries logical channel c + 1 in the stream's format.
    const TEmulatorOutputCh& ch1 = engine->output->ch[0];
    const unsigned char* last = out.data() + (frames - 1) * 3 * bytes;
    switch (c.format) {
      case 0: {
        std::int16_t v;
        std::memcpy(&v, last, 2);
        EXPECT_EQ(v, ch1.int16At(frames - 1));
        break;
      }
      case 1: {
        // The three little-endian bytes go to the top of an int32, and the right shift by 8
        // sign-extends them.
        const std::int32_t v = static_cast<std::int32_t>(last[0] << 8 | last[1] << 16 | last[2] << 24) >> 8;
        EXPECT_EQ(v, ch1.int24At(frames - 1));
        break;
      }
      case 2: {
        std::int32_t v;
        std::memcpy(&v, last, 4);
        // The wide formats are compared with the left input value itself, after undoing the 65536
        // or 32768 scale.
        EXPECT_NEAR(v / 65536.0, wantL, 0.03);
        break;
      }
      default: {
        float v;
        std::memcpy(&v, last, 4);
        EXPECT_NEAR(v * 32768.0, wantL, 0.03);
      }
    }
    // Output 3 carries logical 3, which no path feeds, so every one of its bytes must be
    // overwritten with 0.
    for (int b = 0; b < bytes; ++b) EXPECT_EQ(last[2 * bytes + b], 0) << "logical channel 3 is silent";
  }
}

// While another thread holds the project lock, both callbacks hand out a silent block. The
// prefills 0.75 and 99 make a zero a real write.
TEST_F(EmulatorBackEnd, ABusyLockGivesASilentBlockOnBothBackEnds) {
  TEmulatorInOut& io = *engine->io;
  io.waveAccess = 2;
  audio->nIn = 2;
  audio->nOut = 2;
  std::vector<float> in(2 * 256, 0.5f), out(2 * 256, 0.75f);
  io.sampleFormat = 3;
  std::thread holder;
  // The lock is taken here, and the callbacks run on a second thread, so the lock is busy for
  // them.
  lock.enter();
  holder = std::thread([&] {
    audio->jackCallback(in.data(), out.data(), 256);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    std::vector<std::int16_t> in16(2 * 256, 1000), out16(2 * 256, 99);
    // The ALSA side's output count comes from the padsio speaker map, as a real stream would lay
    // it out.
    audio->nOut = channelLayout(io.padsio.outPhyCh, audio->chIndex);
    audio->alsaCallback(in16.data(), out16.data(), 256);
    for (std::int16_t v : out16) ASSERT_EQ(v, 0);
  });
  // Joining before leave keeps the lock held through both callbacks.
  holder.join();
  lock.leave();
  // With the lock free the block runs.
  io.sampleFormat = 3;
  audio->nOut = 2;
  audio->jackCallback(in.data(), out.data(), 256);
  // With the lock free the wire runs: float 0.5 on the left input comes out as 0.5 on output 0,
  // checked in 16-bit units.
  EXPECT_NEAR(out[0] * 32768.0, 0.5 * 32768, 0.03);
}

// Without a sound device the user learns what is missing, which back end
// was tried and what to change in the window of the tool that tried.
TEST(DeviceFailure, SaysWhatIsMissingWhichBackEndAndWhatToDo) {
  // Each case fills only some TDeviceFailure members through designated initialisers, and the rest
  // keep their defaults. Those initialisers must follow the members' declaration order.
  struct Case {
    const char* what;
    TDeviceFailure failure;
    std::vector<const char*> says;
  } cases[] = {
      {"no library", {.waveAccess = 1, .library = false, .backEnd = false},
       {"for the ALSA back end: the audio library is not running", "TREVUM6_NO_AUDIO"}},
      {"no JACK server", {.waveAccess = 2, .backEnd = false},
       {"No JACK server was found", "Start a JACK server", "another back end in the list above Start"}},
      {"no ALSA output", {.waveAccess = 1, .devices = 0},
       {"No audio output device was found for the ALSA back end", "Connect a sound card",
        "another back end in the list above Start"}},
      {"no wave input", {.waveAccess = 0, .output = false, .devices = 0},
       {"No audio input device was found for the Wave back end (ALSA through the program's wave layer)"}},
      {"an output refused", {.waveAccess = 1, .devices = 2, .error = "Invalid device"},
       {"The audio output device could not be opened through the ALSA back end: Invalid device.",
        "another output device under \"Output settings >>\""}},
      {"an input refused", {.waveAccess = 0, .output = false, .devices = 1, .error = "Device unavailable"},
       {"could not be opened through the Wave back end", "Device unavailable.",
        "another input device in the \"Input:\" box"}},
      // The measurement tool points at its own Settings page.
      {"measuring without ALSA input",
       {.waveAccess = 1, .output = false, .devices = 0, .tool = TAudioTool::MEASUREMENT},
       {"No audio input device was found for the ALSA back end", "Connect a sound card",
        "the other back end (ALSA or JACK) in the first list of the \"Settings\" page"}},
      {"measuring without a JACK server", {.waveAccess = 2, .backEnd = false, .tool = TAudioTool::MEASUREMENT},
       {"No JACK server was found", "first list of the \"Settings\" page"}},
      {"measuring refused",
       {.waveAccess = 1, .devices = 2, .error = "Invalid sample rate", .tool = TAudioTool::MEASUREMENT},
       {"The sound card could not be opened through the ALSA back end: Invalid sample rate.",
        "another sample rate on the \"Settings\" page"}},
  };
  // Only each fragment's presence is checked, not the whole text. A failure prints the full text.
  for (const Case& c : cases) {
    const std::string text = deviceFailureText(c.failure);
    for (const char* part : c.says) EXPECT_NE(text.find(part), std::string::npos) << c.what << ": " << text;
  }
}

// The tests run without the audio library: every back end says so, in its own box.
TEST_F(EmulatorBackEnd, WithoutTheAudioLibraryEachBackEndSaysWhatIsMissing) {
  TEmulatorInOut& io = *engine->io;
  const struct {
    int waveAccess;
    const char* caption;
  } cases[] = {{0, "Open audio device (output)"}, {1, "Open audio device"}, {2, "Open audio device"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.waveAccess);
    // A new recorder for each case, so calls() holds only the boxes of this start.
    ScriptedMessageBoxes boxes;
    io.waveAccess = static_cast<std::uint8_t>(c.waveAccess);
    io.start();
    EXPECT_FALSE(io.isRunning());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, c.caption);
    // The box text is exactly what deviceFailureText gives for that back end with no library.
    EXPECT_EQ(boxes.calls()[0].text, deviceFailureText({.waveAccess = c.waveAccess, .library = false}));
    // stop is called after the failed start too.
    io.stop();
  }
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

// setChannelMap stores list item − 1 as the speaker position of logical channel k, in the map of
// the selected back end: mmeio for access 0, padsio for access 1. Item 0 gives -1. An item past
// the 19-entry list, a k past 9, or access 2 (JACK) leaves the maps as they were.
TEST(EmulatorChannelMap, ListsEditTheSelectedBackEndsMap) {
  struct Case {
    int waveAccess;
    int k, item;
    int wantMm, wantDs;  // outPhyCh[k] of the wave interface and DirectSound afterwards
    int shown;           // the item the list selects afterwards, −1 no list
  } cases[] = {
      {0, 2, 4, 3, -1, 4},    // " 4 Low Freq"
      {1, 2, 4, -1, 3, 4},
      {1, 0, 0, -1, -1, 0},   // "Not mapped"
      {1, 0, 19, -1, 0, 1},   // past the list: unchanged
      {1, 10, 4, -1, -1, -1},  // no logical channel 11
      {2, 0, 4, -1, 0, -1},   // JACK has no channel map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "access " << c.waveAccess << " k " << c.k << " item " << c.item);
    // A fresh object per case, so every case starts from the default maps, where padsio position 0
    // of channel 0 is 0.
    TEmulatorInOut io;
    io.waveAccess = static_cast<std::uint8_t>(c.waveAccess);
    io.setChannelMap(c.k, c.item);
    // For k = 10 the untouched channel 9 is checked, which must still read -1.
    const int k = std::min(c.k, 9);
    EXPECT_EQ(io.mmeio.outPhyCh[k], c.wantMm);
    EXPECT_EQ(io.padsio.outPhyCh[k], c.wantDs);
    TChoiceList box;
    // Preset to 7, so the check proves that fillChannelMap sets the selection, for example to item
    // 1 for position 0.
    box.selected = 7;
    io.fillChannelMap(box, c.k);
    // Where there is no list, the box is not examined.
    if (c.shown < 0) continue;
    ASSERT_EQ(box.items.size(), 19u);
    EXPECT_EQ(box.items[4], " 4 Low Freq");
    EXPECT_EQ(box.selected, c.shown);
  }
}

TEST(EmulatorChannelMap, WithoutStreamsTheSettingsDoNothing) {
  TEmulatorInOut io;
  io.start();
  EXPECT_FALSE(io.isRunning());
  EXPECT_FALSE(io.openWaveFile());
  // A stale item and selection, which fillOutputDevices must clear to an empty list and -1.
  TChoiceList box{{"stale"}, 0};
  io.fillOutputDevices(box);
  EXPECT_TRUE(box.items.empty());
  EXPECT_EQ(box.selected, -1);
  io.stop();
}

}  // namespace
}  // namespace trevum::testing
