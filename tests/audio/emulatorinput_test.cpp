// The emulator's input sources: the WAV reader's checks and loop rule, the
// ring its reader thread fills, the calibration tones and the noise floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/emulatorinput.h"
#include "platform/msgbox.h"

namespace trevum::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// Writes the value lowest byte first, the order RIFF fields are stored in; 0x01020304 gives 04 03
// 02 01.
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}
// Keeps only the low 16 bits, so a negative value goes out as its two's complement: -1 gives FF FF
// and -32768 gives 00 80.
void put16(Bytes& b, int v) {
  b.push_back(v & 0xff);
  b.push_back((v >> 8) & 0xff);
}
// The stated size is a separate argument so a test can declare a size that disagrees with the
// body. No pad byte is added, so a caller with an odd body pushes its own.
void chunk(Bytes& b, const char* id, const Bytes& body, std::uint32_t size) {
  b.insert(b.end(), id, id + 4);
  put32(b, size);
  b.insert(b.end(), body.begin(), body.end());
}
void chunk(Bytes& b, const char* id, const Bytes& body) { chunk(b, id, body, static_cast<std::uint32_t>(body.size())); }

// Builds the 16-byte format body. The byte rate and block align are derived, so stereo 16-bit at
// 44100 gives 176400 bytes per second and 4-byte frames. For the rate 1000000000 the byte rate
// wraps in 32 bits.
Bytes fmt(int tag, int channels, std::uint32_t rate, int bits) {
  Bytes f;
  put16(f, tag);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * bits / 8);
  put16(f, channels * bits / 8);
  put16(f, bits);
  return f;
}

// The size field counts "WAVE" and the chunks but not the 8-byte RIFF header, hence the +4.
Bytes riff(const Bytes& chunks) {
  Bytes b = {'R', 'I', 'F', 'F'};
  put32(b, static_cast<std::uint32_t>(chunks.size() + 4));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

// 16-bit stereo frames whose left sample names the frame (modulo 30000).
Bytes countingFrames(int frames) {
  // The right sample is the negated left one. The modulo keeps both inside 16 bits, so frame 30000
  // reads 0 again; the interval test's expectations allow for this.
  Bytes d;
  for (int i = 0; i < frames; ++i) {
    put16(d, i % 30000);
    put16(d, -(i % 30000));
  }
  return d;
}

// The format chunk comes before the data chunk, the order the reader requires; the "data before
// fmt" case shows the reverse is refused.
Bytes wav16(int rate, const Bytes& data) {
  Bytes c;
  chunk(c, "fmt ", fmt(1, 2, rate, 16));
  chunk(c, "data", data);
  return riff(c);
}

// The input keeps a reference to io, so io must be declared, and so built, before it.
class EmulatorInputTest : public ::testing::Test {
 protected:
  // Removes every file the test wrote, also when an assertion ended the test early.
  ~EmulatorInputTest() override {
    for (const std::string& p : written) std::remove(p.c_str());
  }
  std::string write(const Bytes& b) {
    // The process id keeps the files of tests running side by side apart.
    const std::string path = ::testing::TempDir() + "emulator_input_" + std::to_string(getpid()) + "_" +
                             std::to_string(serial++) + ".wav";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before openWaveFile reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    written.push_back(path);
    return path;
  }
  bool open(const Bytes& b) {
    io.fileName = write(b);
    return in.openWaveFile();
  }
  // The left samples of one block read by the loop rule.
  std::vector<double> block(int n) {
    // The right samples are discarded; tests built on countingFrames can check the left sample
    // alone.
    std::vector<double> l(n), r(n);
    in.readBlock(n, l.data(), r.data());
    return l;
  }

  // Shared by every fixture instance, so file names never repeat within one process.
  static inline int serial = 0;
  std::vector<std::string> written;
  ScriptedMessageBoxes boxes;
  TEmulatorInOut io;
  TEmulatorInput in{io};
};

TEST_F(EmulatorInputTest, RefusedFilesShowTheirBox) {
  Bytes noData;
  chunk(noData, "fmt ", fmt(1, 2, 44100, 16));
  Bytes dataFirst;
  chunk(dataFirst, "data", countingFrames(4));
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
  } cases[] = {
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "Unknown format, is this a WAVE file?"},
      {"short", Bytes{'R', 'I'}, "Unknown format, is this a WAVE file?"},
      {"no data", riff(noData), "No WAVE fileformat specified"},
      {"data before fmt", riff(dataFirst), "No WAVE fileformat specified"},
  };
  // Formats refused by the format box.
  const struct {
    int tag, channels, bits;
    std::uint32_t rate;
  } formats[] = {{1, 1, 16, 44100}, {1, 2, 8, 44100}, {1, 2, 24, 44100}, {3, 2, 16, 44100},
                 {1, 2, 16, 0},     {1, 2, 16, 1000001}, {0xFFFE, 2, 16, 44100}, {1, 2, 16, 1000000000}};
  // A refused file leaves the rate of the file open before it, which the
  // designs take while the WAV file is the input.
  io.emulatorInput = 0;
  // A good 48000 Hz file is opened first, so each refused file can be checked for leaving that
  // rate in place.
  ASSERT_TRUE(open(wav16(48000, countingFrames(4))));
  const auto keepsRate = [&] {
    EXPECT_EQ(io.wavFs, 48000);
    EXPECT_EQ(io.sampleRate(), 48000);
  };
  // Each refused file shows exactly one box, keeps the earlier rate and leaves no file open.
  for (const Case& c : cases) {
    boxes.clear();
    EXPECT_FALSE(open(c.file)) << c.name;
    keepsRate();
    ASSERT_EQ(boxes.calls().size(), 1u) << c.name;
    EXPECT_EQ(boxes.calls()[0].text, c.text) << c.name;
    EXPECT_EQ(boxes.calls()[0].caption, "WAVE file format error");
    EXPECT_FALSE(in.hasFile());
  }
  // Only stereo 16-bit integer (tag 1) and stereo 32-bit float (tag 3) pass. Mono, 8 or 24 bits,
  // 16-bit float, tag 0xFFFE, a rate of 0 and rates above 1000000 are refused.
  for (const auto& f : formats) {
    Bytes c;
    chunk(c, "fmt ", fmt(f.tag, f.channels, f.rate, f.bits));
    chunk(c, "data", countingFrames(4));
    boxes.clear();
    EXPECT_FALSE(open(riff(c))) << f.tag << " " << f.channels << " " << f.bits << " " << f.rate;
    keepsRate();
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, "Must be stereo 16bit integer or 32bit float");
  }
  // A missing file gets a different caption from the format errors.
  boxes.clear();
  io.fileName = ::testing::TempDir() + "no_such_file.wav";
  EXPECT_FALSE(in.openWaveFile());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Could not open file");
  EXPECT_EQ(boxes.calls()[0].caption, "Wave file open");
}

TEST_F(EmulatorInputTest, SampleValuesInSixteenBitUnits) {
  Bytes d;
  put16(d, -32768);
  put16(d, 32767);
  ASSERT_TRUE(open(wav16(22050, d)));
  EXPECT_EQ(io.wavFs, 22050);
  EXPECT_FALSE(in.isFloat());
  double l[2], r[2];
  in.readBlock(2, l, r);
  EXPECT_EQ(l[0], -32768);
  EXPECT_EQ(r[0], 32767);
  EXPECT_EQ(l[1], 0);  // past the file's end

  Bytes f;
  // Float samples are scaled by 32768, so 1.0 reads 32768 and -0.5 reads -16384.
  const float values[] = {1.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float v : values) {
    std::uint32_t u;
    // Copies the float's bits into an integer so put32 can write them without an aliasing cast.
    std::memcpy(&u, &v, 4);
    put32(f, u);
  }
  Bytes c;
  chunk(c, "fmt ", fmt(3, 2, 48000, 32));
  chunk(c, "data", f);
  ASSERT_TRUE(open(riff(c)));
  EXPECT_TRUE(in.isFloat());
  in.readBlock(2, l, r);
  EXPECT_EQ(l[0], 32768);
  EXPECT_EQ(r[0], -16384);
  EXPECT_EQ(l[1], 0);  // NaN and infinity read as silence
  EXPECT_EQ(r[1], 0);
}

TEST_F(EmulatorInputTest, OddChunkBeforeDataAndAListAfterItAreSkipped) {
  Bytes c;
  chunk(c, "fmt ", fmt(1, 2, 8000, 16));
  chunk(c, "junk", Bytes{1, 2, 3});
  // One pad byte follows the three-byte junk body to keep the next chunk at an even offset, and
  // the reader must step over it.
  c.push_back(0);  // the pad byte of an odd chunk
  chunk(c, "data", countingFrames(10));
  chunk(c, "LIST", Bytes(40, 0x7f));
  ASSERT_TRUE(open(riff(c)));
  EXPECT_EQ(in.frames(), 10);
  EXPECT_DOUBLE_EQ(io.wavDuration, 10.0 / 8000);
  // Four-frame blocks over 10 frames: 0–3, then 4–7, then 8 and 9 followed by two zeros. The loop
  // restarts only at the next block, which begins at 0, and the one after at 4.
  for (int pass = 0; pass < 3; ++pass) {
    const std::vector<double> l = block(4);
    // 0 1 2 3 | 4 5 6 7 | 8 9 then silence, never the LIST's bytes; then again from 0.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(l[j], pass < 2 || j < 2 ? pass * 4 + j : 0) << pass << " " << j;
  }
  EXPECT_EQ(block(4)[0], 0);
  EXPECT_EQ(block(4)[0], 4);
}

// A declared data size of 0 and one far past the file's end both give the 6 frames actually
// present.
TEST_F(EmulatorInputTest, DataSizeZeroOrPastTheEndRunsToTheEnd) {
  for (std::uint32_t size : {0u, 100000u}) {
    Bytes c;
    chunk(c, "fmt ", fmt(1, 2, 8000, 16));
    chunk(c, "data", countingFrames(6), size);
    ASSERT_TRUE(open(riff(c))) << size;
    EXPECT_EQ(in.frames(), 6) << size;
  }
}

TEST_F(EmulatorInputTest, PlayIntervalLoopsAfterTheBlockThatReachesItsEnd) {
  io.intervalStart = 2.0;
  io.intervalEnd = 3.0;
  ASSERT_TRUE(open(wav16(44100, countingFrames(4 * 44100))));
  EXPECT_DOUBLE_EQ(io.playPosition.load(), 2.0);
  const int n = 1000;
  int start = 88200;
  // The interval starts at frame 88200 and ends at 132300. The block that starts at 132200 is
  // still read whole, through frame 133199; after it, start reaches 133200, which is past the end,
  // so the next block begins again at 88200.
  for (int b = 0; b < 60; ++b) {
    const std::vector<double> l = block(n);
    EXPECT_EQ(l[0], start % 30000) << b;
    EXPECT_EQ(l[n - 1], (start + n - 1) % 30000) << b;
    start += n;
    if (start >= 3 * 44100) start = 88200;  // the block reaching 3 s was whole
  }
  // An interval end past the file loops at the file's end, the last block
  // ending in silence.
  io.intervalStart = 0.0;
  io.intervalEnd = 100.0;
  // The 2500-frame file at 1000 Hz: the third block holds frames 2000–2499, then 500 zeros. The
  // fourth block restarts at 0 and the fifth begins at 1000.
  ASSERT_TRUE(open(wav16(1000, countingFrames(2500))));
  block(1000);
  block(1000);
  std::vector<double> l = block(1000);
  EXPECT_EQ(l[499], 2499);
  EXPECT_EQ(l[500], 0);
  EXPECT_EQ(block(1000)[0], 0);
  EXPECT_EQ(block(1000)[0], 1000);
}

TEST_F(EmulatorInputTest, TheReaderThreadDeliversTheSameFramesThroughTheRing) {
  io.intervalStart = 0.5;
  io.intervalEnd = 1.0;
  io.emulatorInput = 0;
  const Bytes file = wav16(8000, countingFrames(9000));
  // A second input on the same file, read directly, gives the values the ring should deliver block
  // by block.
  ASSERT_TRUE(open(file));
  TEmulatorInOut refIo;
  refIo.intervalStart = 0.5;
  refIo.intervalEnd = 1.0;
  refIo.fileName = io.fileName;
  TEmulatorInput ref(refIo);
  ASSERT_TRUE(ref.openWaveFile());

  const int n = 300;
  in.startReader(n);
  std::vector<double> wantL(n), wantR(n);
  // Waits until the reader thread has buffered a whole block, so readInputBlock never takes a ring
  // that holds fewer than n frames.
  for (int b = 0; b < 50; ++b) {
    while (in.buffered() < std::uint64_t(n)) std::this_thread::yield();
    in.readInputBlock(n);
    ref.readBlock(n, wantL.data(), wantR.data());
    for (int j = 0; j < n; ++j) {
      ASSERT_NEAR(io.inL[j], wantL[j], 0.025) << b << " " << j;
      ASSERT_NEAR(io.inR[j], wantR[j], 0.025) << b << " " << j;
    }
  }
  in.stopReader();
}

// Input 2 sums tones of 100, 1000 and 5000 Hz at 1000 units each. The sample index k starts at 1
// and runs on across blocks, so the second block begins at k = 4411.
TEST_F(EmulatorInputTest, CalibrationTonesFollowTheClosedForm) {
  io.emulatorInput = 2;
  io.fs_ = 44100;
  const double twoPi = 6.28318530718;
  const int n = 4410;
  for (int b = 0; b < 3; ++b) {
    in.readInputBlock(n);
    for (int j = 0; j < n; ++j) {
      const double k = b * n + j + 1;
      double want = 0;
      for (double f : {100.0, 1000.0, 5000.0}) want += std::sin(std::fmod(k * twoPi * f / 44100, twoPi));
      // Also allows 0.025 for the small values the noise floor test measures, plus slack for
      // rounding; both channels must match exactly.
      ASSERT_NEAR(io.inL[j], 1000 * want, 0.025 + 1e-6) << k;
      ASSERT_EQ(io.inL[j], io.inR[j]);
    }
  }
}

TEST_F(EmulatorInputTest, NoiseFloorIsOneSmallValuePerFrameOnBothChannels) {
  io.emulatorInput = 1;  // device input: the arrays hold what the back end left
  const int n = 8192;
  // The arrays are zeroed so that every value seen afterwards comes from readInputBlock.
  std::fill_n(io.inL, n, 0.0);
  std::fill_n(io.inR, n, 0.0);
  in.readInputBlock(n);
  double lo = 1, hi = -1;
  for (int j = 0; j < n; ++j) {
    EXPECT_EQ(io.inL[j], io.inR[j]);
    lo = std::min(lo, io.inL[j]);
    hi = std::max(hi, io.inL[j]);
  }
  // Over 8192 frames every value stays within ±0.025, and the lowest and highest values both come
  // within 0.005 of that bound.
  EXPECT_GE(lo, -0.025);
  EXPECT_LE(hi, 0.025);
  EXPECT_LT(lo, -0.02);
  EXPECT_GT(hi, 0.02);
}

}  // namespace
}  // namespace trevum::testing
