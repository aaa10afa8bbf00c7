// The live emulator's stored audio settings: the block's text, its round
// trip, the two corrections on reading and the range checks.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "model/emulatorservices.h"
#include "platform/textfile.h"

namespace trevum::testing {
namespace {

// Saves into memory and returns the text exactly as it would be written to a file.
std::string saveText(TEmulatorInOut& io) {
  auto f = TextFile::memoryWriter();
  io.save(*f);
  return f->contents();
}

// Reads a whole block as the main window does: the keyword line first.
void loadText(TEmulatorInOut& io, const std::string& text) {
  // A failing ASSERT here returns from this helper only; the calling test goes on and fails on its
  // own checks.
  auto f = TextFile::memoryReader(text);
  std::string keyword;
  ASSERT_TRUE(f->readLine(keyword));
  io.load(*f);
}

// Moves every field away from its default so the round trip checks each one. The channel maps
// differ per back end: k-1 gives -1 to 8, 17-k gives 17 to 8, and k%3-1 cycles through -1, 0 and
// 1.
void fillAll(TEmulatorInOut& io) {
  io.waveAccess = 2;
  io.fs_ = 96000;
  io.fftCausalMargin = 1024;
  io.emulatorInput = 0;
  io.gain = 0.125;
  io.fileName = "/home/me/music/test file.wav";
  io.sampleFormat = 3;
  io.mmeio.inDeviceNum = 1;
  io.mmeio.outDeviceNum = 2;
  io.mmeio.bufSize = 1024;
  io.mmeio.nBufs = 7;
  io.padsio.inDeviceNum = 3;
  io.padsio.outDeviceNum = 4;
  io.padsio.bufSize = 256;
  io.padsio.minLatency = 120.5;
  io.paasio.inDeviceNum = 5;
  io.paasio.outDeviceNum = 6;
  io.paasio.bufSize = 128;
  io.paasio.minLatency = 40;
  io.paasio.inputPair = 14;
  for (int k = 0; k < TEmulatorInOut::LOGICAL_CHANNELS; ++k) {
    io.mmeio.outPhyCh[k] = k - 1;
    io.padsio.outPhyCh[k] = 17 - k;
    io.paasio.outPhyCh[k] = k % 3 - 1;
  }
}

TEST(EmulatorSettings, DefaultsAreWrittenLineByLine) {
  TEmulatorInOut io;
  // Lines end in CRLF and doubles use a nine-digit exponent form. The file name follows
  // "fileName=" on lines of its own, ended by a marker line.
  const std::string want =
      "EmulatorIOSettings\r\n{\r\n release=6 34 0 20080813\r\n waveAccess=1\r\n fs_=44100\r\n"
      " fftCausalMargin=512\r\n emulatorInput=1\r\n gain=1.000000000e+00\r\n fileName=\r\n*.wav\r\n"
      " <##++--ENDOFSTRING--++##> \r\n sampleFormat=0\r\n"
      " mmeio.inDeviceNum=0\r\n mmeio.outDeviceNum=0\r\n mmeio.bufSize=8192\r\n mmeio.nBufs=5\r\n"
      " mmeio.outPhyCh=-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 \r\n"
      " padsio.inDeviceNum=0\r\n padsio.outDeviceNum=0\r\n padsio.bufSize=512\r\n"
      " padsio.minLatency=5.000000000e+02\r\n padsio.outPhyCh=0 1 -1 -1 -1 -1 -1 -1 -1 -1 \r\n"
      " paasio.inDeviceNum=0\r\n paasio.outDeviceNum=0\r\n paasio.bufSize=512\r\n"
      " paasio.minLatency=5.000000000e+02\r\n paasio.inputPair=0\r\n"
      " paasio.outPhyCh=0 1 -1 -1 -1 -1 -1 -1 -1 -1 \r\n}\r\n";
  EXPECT_EQ(saveText(io), want);
  EXPECT_EQ(io.release[3], 20080813);
  // Read back, the defaults are what was written: nothing changes from one
  // start to the next.
  TEmulatorInOut again;
  // Loading the saved defaults and saving again must give the identical text.
  loadText(again, want);
  EXPECT_EQ(saveText(again), want);
}

TEST(EmulatorSettings, WrittenReadAndWrittenAgainIsTheSameTextUnderADecimalCommaLocale) {
  // The locale is restored before any check runs, so later tests run under the old locale even
  // when a check fails.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale must be installed";
  TEmulatorInOut a;
  fillAll(a);
  const std::string first = saveText(a);
  TEmulatorInOut b;
  loadText(b, first);
  const std::string second = saveText(b);
  std::setlocale(LC_ALL, saved.c_str());

  EXPECT_EQ(second, first);
  EXPECT_EQ(b.fileName, a.fileName);
  EXPECT_EQ(b.paasio.inputPair, 14);
  EXPECT_EQ(b.sampleFormat.load(), 3);
  EXPECT_DOUBLE_EQ(b.padsio.minLatency, 120.5);
  // Under a decimal-comma locale the gain must still be written with a period.
  EXPECT_NE(first.find(" gain=1.250000000e-01\r\n"), std::string::npos);
}

// Uses LF line ends, unlike the writer's CRLF, so the reader is shown to accept both.
std::string block(const std::string& body) { return "EmulatorIOSettings\n{\n" + body + "}\n"; }

TEST(EmulatorSettings, ReadingCorrectsTheBackEndAndTheSampleFormat) {
  struct Case {
    const char* body;
    int waveAccess;
    int sampleFormat;
  } cases[] = {
      {" waveAccess=0\n sampleFormat=1\n", 1, 0},  // the wave interface is not offered: DirectSound
      {" waveAccess=1\n sampleFormat=3\n", 1, 0},  // only ASIO carries other formats than 16 bits
      {" waveAccess=2\n sampleFormat=3\n", 2, 3},
      {" sampleFormat=2\n", 1, 0},
  };
  // waveAccess 0 is read as 1. A sample format other than 0 survives only with waveAccess 2; a
  // block without waveAccess keeps the default 1, so format 2 is reset.
  for (const Case& c : cases) {
    TEmulatorInOut io;
    loadText(io, block(c.body));
    EXPECT_EQ(io.waveAccess, c.waveAccess) << c.body;
    EXPECT_EQ(io.sampleFormat.load(), c.sampleFormat) << c.body;
  }
}

TEST(EmulatorSettings, DamagedValuesKeepTheirDefaults) {
  TEmulatorInOut io;
  // Each out-of-range value keeps its default and the unknown key is ignored. A release line
  // shorter than four numbers still sets the ones it gives.
  loadText(io, block(" waveAccess=7\n fs_=0\n fftCausalMargin=100000\n gain=nan\n emulatorInput=3\n"
                     " mmeio.nBufs=50\n mmeio.bufSize=100000\n mmeio.outPhyCh=99 -2 5\n"
                     " padsio.bufSize=0\n padsio.minLatency=inf\n padsio.outDeviceNum=-4\n"
                     " paasio.bufSize=-512\n paasio.inputPair=15\n paasio.outPhyCh=18 17\n"
                     " unknown=3\n release=1 2\n"));
  EXPECT_EQ(io.waveAccess, 1);
  EXPECT_EQ(io.fs_, 44100);
  EXPECT_EQ(io.fftCausalMargin.load(), 512);
  EXPECT_EQ(io.gain.load(), 1.0);
  EXPECT_EQ(io.emulatorInput, 1);
  EXPECT_EQ(io.mmeio.nBufs, 5);
  EXPECT_EQ(io.mmeio.bufSize.load(), 8192);
  EXPECT_EQ(io.mmeio.outPhyCh[0], -1);
  EXPECT_EQ(io.mmeio.outPhyCh[1], -1);
  // For the channel maps, -2, 99 and 18 are rejected entry by entry while 5 and 17 are kept;
  // inputPair 15 is refused although 14 was read back earlier.
  EXPECT_EQ(io.mmeio.outPhyCh[2], 5);  // the good value on the damaged line is kept
  EXPECT_EQ(io.padsio.bufSize.load(), 512);
  EXPECT_EQ(io.padsio.minLatency, 500);
  EXPECT_EQ(io.padsio.outDeviceNum, 0);
  EXPECT_EQ(io.paasio.bufSize.load(), 512);
  EXPECT_EQ(io.paasio.inputPair, 0);
  EXPECT_EQ(io.paasio.outPhyCh[0], 0);
  EXPECT_EQ(io.paasio.outPhyCh[1], 17);
  EXPECT_EQ(io.release[0], 1);
}

TEST(EmulatorSettings, ABlockWithoutItsEndOrWithALongFileNameIsReadSafely) {
  TEmulatorInOut io;
  // A 1000-character name is cut to 302 characters. A block without its closing brace still takes
  // every line it has.
  loadText(io, "EmulatorIOSettings\n{\n fileName=\n" + std::string(1000, 'x') + "\n");
  EXPECT_EQ(io.fileName.size(), 302u);
  TEmulatorInOut cut;
  loadText(cut, "EmulatorIOSettings\n{\n fs_=48000\n");
  EXPECT_EQ(cut.fs_, 48000);
}

}  // namespace
}  // namespace trevum::testing
