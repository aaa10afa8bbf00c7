/*
 * Tests how the measurement engine handles its files. It covers the configuration and calibration
 * files written on close and read back, older versions and damaged contents, microphone correction
 * import, export of the shown curve, and copying the graph to the clipboard. ScriptedTool answers
 * the file dialogs with paths the test sets and counts calls to enableMicControls. The fixture
 * builds each engine over one shared FFT, one project lock and a temporary folder, while
 * ScriptedMessageBoxes records message boxes instead of showing them. setNonDefaults fills many
 * stored fields with values apart from their defaults, so a round trip shows whether each
 * survives.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "audio/measureengine.h"
#include "model/fft.h"
#include "platform/msgbox.h"
#include "platform/projectlock.h"
#include "tests/common/savefailures.h"

namespace trevum {
namespace {

// The engine with its dialogs answered by the test.
class ScriptedTool : public TMeasureEngine {
 public:
  using TMeasureEngine::TMeasureEngine;
  // The answers the dialogs give: an empty path makes the dialog report a cancel, because the
  // overrides return false on an empty string.
  std::string exportPath, micPath;
  // Counts calls to enableMicControls; the round-trip test expects exactly one after reading a
  // configuration whose microphone was loaded.
  int micControlsEnabled = 0;

 protected:
  // Hands the test's path to the engine as the chosen file, so export and import run without a
  // real dialog.
  bool chooseExportFile(std::string& p) override {
    p = exportPath;
    return !p.empty();
  }
  bool chooseMicFile(std::string& p) override {
    p = micPath;
    return !p.empty();
  }
  void enableMicControls() override { ++micControlsEnabled; }
};

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string rather
// than an error.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Replaces the file with exactly these bytes in binary mode, so a one-byte test file such as
// "\x60" is written as given.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Byte offsets of the items of a version-96 configuration.
constexpr std::size_t CFG_ITEM6 = 2 + 16000 + 2 + 260, CFG_ITEM8 = CFG_ITEM6 + 12 + 48, CFG_ITEM9 = CFG_ITEM8 + 20,
                      CFG_MARK = CFG_ITEM9 + 4;

class MeasureFiles : public ::testing::Test {
 protected:
  TFFT fft;
  ProjectLock lock;
  QTemporaryDir dir;
  // Members initialise in declaration order: folder needs dir above it, and tool below needs fft,
  // lock and folder, so reordering these members would hand the engine unconstructed values.
  std::string folder = dir.path().toStdString() + "/";
  std::unique_ptr<ScriptedTool> tool = fresh();
  ScriptedMessageBoxes boxes;

  // Each call makes a separate engine on the same folder, so a second engine reads the files the
  // first one wrote on close.
  std::unique_ptr<ScriptedTool> fresh() { return std::make_unique<ScriptedTool>(fft, lock, folder); }
  std::string path(const char* name) const { return folder + name; }

  // The values differ from the defaults the damage test expects (44100 Hz, ALSA, channel 0, 512
  // frames), so a field that falls back to its default on reading is caught.
  void setNonDefaults(TMeasureEngine& t) {
    TMeasSettings& s = t.settings;
    s.setSampleRateIndex(0);
    s.sampleRate = 12345;
    s.setSequenceIndex(3);
    s.levelOffset = -3.5;
    s.levelScale = 1.25;
    s.levelRange = 60;
    s.minZ = 0.5;
    s.maxZ = 200;
    s.seriesResistor = 8.2;
    s.framesPerBuffer = 1024;
    s.micCorrectionOff = false;
    t.hostApi = HOST_JACK;
    t.inputChoice = 2;
    t.outputChoice = 1;
    t.inputChannel1 = 5;
    t.inputChannel2 = 15;
    t.micLoaded = true;
    t.micFileName = "/home/user/mic.txt";
    // Microphone values change with the index, so a shifted or cut block of them would read back
    // differently.
    for (int i = 0; i < MEAS_POINTS; ++i) t.mic[i] = {1 + 0.001 * i, -0.002 * i};
    for (int i = 0; i < CAL_VALUES; i += 7) t.calibration[i] = {0.5 * i, -1.0 / (i + 1)};
    // The two calibrated flags lie on both sides of the version-93 limit: the calibration test
    // treats [1][10][4] as flag 109, beyond the old 88, and [0][3][2] as within it.
    t.calibrated[1][10][4] = true;
    t.calibrated[0][3][2] = true;
  }
};

// Closing writes both files. Their sizes and version word are checked, then a fresh engine reads
// them and closes again, and both files must come back byte for byte.
TEST_F(MeasureFiles, WrittenReadWrittenIsByteIdentical) {
  setNonDefaults(*tool);
  tool->FormClose();
  const std::string cfg = readBytes(path("seqprobe.cfg")), cal = readBytes(path("seqprobe.cal"));
  // 16350 is CFG_MARK + 2: 2 + 16000 + 2 + 260 = 16264 for item 6, + 60 = 16324 for item 8, + 20 =
  // 16344 for item 9, + 4 = 16348 for the mark, plus its two bytes.
  EXPECT_EQ(cfg.size(), 16350u);
  // 3536112 = 2 version bytes + 3520000 bytes of 16-byte complex calibration values + 110 flag
  // bytes + 16000 further bytes, matching the slices the calibration test cuts.
  EXPECT_EQ(cal.size(), 3536112u);
  // The first two bytes hold the version as a little-endian 16-bit word: 0x60 is 96.
  EXPECT_EQ(cfg.substr(0, 2), std::string("\x60\x00", 2));
  EXPECT_EQ(cfg.substr(CFG_MARK), std::string("\x39\x30", 2));

  auto again = fresh();
  again->readConfiguration();
  EXPECT_EQ(again->settings.sampleRate, 12345);
  EXPECT_EQ(again->settings.sequenceOrder, 15);
  EXPECT_EQ(again->hostApi, HOST_JACK);
  EXPECT_TRUE(again->calibrated[1][10][4]);
  EXPECT_EQ(again->micControlsEnabled, 1);
  // cyclic is changed after reading, yet both files must still come out identical, so it is not
  // among the stored values.
  again->settings.cyclic = true;
  again->FormClose();
  EXPECT_EQ(readBytes(path("seqprobe.cfg")), cfg);
  EXPECT_EQ(readBytes(path("seqprobe.cal")), cal);
}

// Closing the tool where its files cannot be written keeps the old ones
// whole: on a full disk, over a read-only file (also for root), through a
// symbolic link (the link stays and names the new file).
TEST_F(MeasureFiles, FailedSavesKeepTheOldFiles) {
  namespace fs = std::filesystem;
  // A folder whose writes fail once it is filled; the assertion message reports which way the
  // failure was produced.
  test::FullDisk disk;
  const std::string at = disk.folder() + "/";
  const std::string oldCfg = "old settings", oldCal = "old calibration";
  // Returns the configuration bytes the engine meant to write, so the symlink case can compare
  // them with what reached the link's target.
  auto closeTool = [&] {
    auto t = std::make_unique<ScriptedTool>(fft, lock, at);
    setNonDefaults(*t);
    t->FormClose();
    return t->configurationBytes();
  };

  writeBytes(at + "seqprobe.cfg", oldCfg);
  writeBytes(at + "seqprobe.cal", oldCal);
  disk.fill();
  // The failed save on the full disk must leave both old files whole, not truncated.
  closeTool();
  disk.release();
  EXPECT_EQ(readBytes(at + "seqprobe.cfg"), oldCfg) << (disk.mounted() ? "full tmpfs" : "file-size limit");
  EXPECT_EQ(readBytes(at + "seqprobe.cal"), oldCal);

  // The file is made read-only; closing must neither overwrite it nor change its mode.
  ASSERT_EQ(::chmod((at + "seqprobe.cfg").c_str(), 0444), 0);
  closeTool();
  EXPECT_EQ(readBytes(at + "seqprobe.cfg"), oldCfg);
  EXPECT_EQ(fs::status(at + "seqprobe.cfg").permissions() & fs::perms::all, fs::perms(0444));

  fs::remove(at + "seqprobe.cfg");
  fs::create_directory(at + "real");
  writeBytes(at + "real/cfg", oldCfg);
  // The link target is relative, so it resolves against the link's own folder to at + "real/cfg".
  fs::create_symlink("real/cfg", at + "seqprobe.cfg");
  const std::string written = closeTool();
  EXPECT_TRUE(fs::is_symlink(at + "seqprobe.cfg"));
  EXPECT_EQ(readBytes(at + "real/cfg"), written);
  // After all three saves no file with ".tmp" in its name may remain anywhere under the folder.
  for (const auto& e : fs::recursive_directory_iterator(at))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(MeasureFiles, ConfigurationVersionsAndDamage) {
  setNonDefaults(*tool);
  const std::string full = tool->configurationBytes();
  const TMeasSettings defaults;
  auto read = [&](const std::string& bytes) {
    auto t = fresh();
    writeBytes(path("seqprobe.cfg"), bytes);
    t->readConfiguration();
    return t;
  };
  // Writes v as a little-endian 16-bit word into the first two bytes; for example 92 gives 0x5c,
  // 0x00.
  auto withVersion = [](std::string b, std::int16_t v) {
    b[0] = char(v & 0xff);
    b[1] = char(v >> 8);
    return b;
  };

  // Version 92: settings, but no devices and the default buffer size.
  auto t = read(withVersion(full.substr(0, CFG_ITEM8) + full.substr(CFG_MARK), 92));
  EXPECT_EQ(t->settings.sampleRate, 12345);
  EXPECT_EQ(t->settings.seriesResistor, 8.2);
  EXPECT_TRUE(t->micLoaded);
  EXPECT_EQ(t->hostApi, HOST_ALSA);
  EXPECT_EQ(t->inputChoice, 0);
  EXPECT_EQ(t->inputChannel2.load(), 1);
  EXPECT_EQ(t->settings.framesPerBuffer, 512);

  // Short, unmarked and very old files give the defaults.
  for (const std::string& bad : {full.substr(0, 9000), full.substr(0, CFG_MARK) + std::string("\0\0", 2),
                                 withVersion(full, 13), std::string("\x60", 1)}) {
    t = read(bad);
    EXPECT_FALSE(t->micLoaded);
    EXPECT_EQ(t->settings.sampleRate, 44100);
    EXPECT_EQ(t->hostApi, HOST_ALSA);
    EXPECT_EQ(t->inputChannel1.load(), 0);
  }

  // Values out of range take their own defaults.
  std::string odd = full;
  // Writes a 32-bit integer in the machine's byte order at a byte offset; memcpy avoids an
  // unaligned store into the string.
  auto put32 = [&](std::size_t at, std::int32_t v) { std::memcpy(&odd[at], &v, 4); };
  put32(CFG_ITEM6 + 4, 20);             // rate index
  put32(CFG_ITEM6 + 8, 9);              // order
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(&odd[CFG_ITEM6 + 12 + 40], &nan, 8);  // series resistor
  put32(CFG_ITEM8, 7);                  // host
  put32(CFG_ITEM8 + 12, 40);            // input channel 1
  put32(CFG_ITEM8 + 16, -1);            // input channel 2
  put32(CFG_ITEM9, 500);                // buffer size
  std::memcpy(&odd[2], &nan, 8);        // a microphone value
  t = read(odd);
  // Each damaged value falls back to its own default: rate index 20 gives index 6 and 44100 Hz,
  // order 9 gives 13, a NaN resistor gives 12, while levelRange in the same block keeps 60.
  EXPECT_EQ(t->settings.sampleRateIndex, 6);
  EXPECT_EQ(t->settings.sampleRate, 44100);
  EXPECT_EQ(t->settings.sequenceOrder, 13);
  EXPECT_EQ(t->settings.seriesResistor, 12.0);
  EXPECT_EQ(t->settings.levelRange, 60);
  EXPECT_EQ(t->hostApi, HOST_ALSA);
  EXPECT_EQ(t->inputChannel1.load(), 0);
  EXPECT_EQ(t->inputChannel2.load(), 1);
  EXPECT_EQ(t->settings.framesPerBuffer, 512);
  // The NaN microphone value reads as the neutral 1 + 0i.
  EXPECT_EQ(t->mic[0], cplx(1, 0));
}

TEST_F(MeasureFiles, CalibrationVersions) {
  setNonDefaults(*tool);
  const std::string full = tool->calibrationBytes();
  // The version-93 file is version 0x5d (93), then the first 176000 values (2816000 bytes), then
  // the first 88 of the 110 flag bytes, then everything after the flags.
  std::string v93 = std::string("\x5d\x00", 2) + full.substr(2, 176000 * 16) + full.substr(2 + 3520000, 88) +
                    full.substr(2 + 3520000 + 110);
  auto t = fresh();
  t->readCalibration(v93);
  // Stepping by 997 samples the whole range: values below 176000 come from the file, and those
  // above read neutral.
  for (int i = 0; i < CAL_VALUES; i += 997)
    ASSERT_EQ(t->calibration[i], i < 176000 ? tool->calibration[i] : cplx(1, 0)) << i;
  EXPECT_TRUE(t->calibrated[0][3][2]);
  EXPECT_FALSE(t->calibrated[1][10][4]);  // flag 109, beyond the old 88
  EXPECT_EQ(t->mic[500], tool->mic[500]);

  t = fresh();
  std::string v90 = full;
  // Version 90 restores neither calibration nor microphone values, so both stay at 1.
  v90[0] = 90;
  t->readCalibration(v90);
  EXPECT_EQ(t->calibration[7], cplx(1, 0));
  EXPECT_EQ(t->mic[500], cplx(1, 0));
  // A short file changes nothing; a value that is no number reads neutral.
  t->readCalibration(full.substr(0, full.size() - 1));
  EXPECT_EQ(t->calibration[7], cplx(1, 0));
  std::string nan = full;
  const double q = std::numeric_limits<double>::quiet_NaN();
  // Offset 2 + 7*16 is the real part of value 7; only that value turns neutral, and value 14 keeps
  // its data.
  std::memcpy(&nan[2 + 7 * 16], &q, 8);
  t->readCalibration(nan);
  EXPECT_EQ(t->calibration[7], cplx(1, 0));
  EXPECT_EQ(t->calibration[14], tool->calibration[14]);
}

TEST_F(MeasureFiles, MicrophoneImport) {
  const double* f = tool->settings.freq;
  struct Case {
    const char* name;
    const char* text;
    double at1k_db, at1k_deg, above10k_db;
  } cases[] = {
      {"header lines and three columns", "Freq dB Phase\n\n10 1 0\n1000 -2 10\n10000 4 20\n20000 6 30\n", -2, 10, 0},
      {"two columns", "100\t3\n1000 3\n100000 3\n", 3, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path("mic.txt"), c.text);
    tool->micAskFile = true;
    tool->micPath = path("mic.txt");
    tool->micDataImportClick();
    ASSERT_TRUE(tool->micLoaded);
    EXPECT_FALSE(tool->settings.micCorrectionOff);
    int k = 0;
    while (f[k] < 1000) ++k;
    // Between two lines the level follows log frequency.
    const double t = (std::log(f[k]) - std::log(1000)) / (std::log(10000) - std::log(1000));
    const double wantDb = std::string(c.name) == "two columns" ? 3 : (1 - t) * -2 + t * 4;
    EXPECT_NEAR(20 * std::log10(std::abs(tool->mic[k])), wantDb, 1e-9);
    EXPECT_NEAR(20 * std::log10(std::abs(tool->mic[0])), std::string(c.name) == "two columns" ? 3 : 1, 1e-9);
    if (std::string(c.name) == "two columns") {
      for (int i = 0; i < MEAS_POINTS; ++i) ASSERT_NEAR(std::arg(tool->mic[i]), 0, 1e-12);
    }
  }
  // Ending at 10 kHz: the points above repeat the last one below it.
  writeBytes(path("mic.txt"), "20 0 0\n1000 1 0\n10000 2 0\n");
  ASSERT_TRUE(tool->importMicFile(path("mic.txt")));
  int last = 0;
  while (f[last + 1] < 10000) ++last;
  for (int i = last + 1; i < MEAS_POINTS; ++i) ASSERT_EQ(tool->mic[i], tool->mic[last]) << i;
  // A header only or a missing file fails.
  writeBytes(path("mic.txt"), "Freq dB\n");
  EXPECT_FALSE(tool->importMicFile(path("mic.txt")));
  boxes.clear();
  tool->micPath = path("none.txt");
  tool->micDataImportClick();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Mic calibration data");
  EXPECT_FALSE(tool->micLoaded);
}

// Phases of any size unwrap in one step each; a magnitude or phase that is no
// finite number refuses the file and the box names its line.
TEST_F(MeasureFiles, MicrophoneValuesOfAnySize) {
  struct Case {
    const char* name;
    const char* text;
    int refusedLine;
  } cases[] = {
      {"phase of 1e17 degrees", "100 0 0\n1000 1 1e17\n10000 2 -3e17\n", 0},
      {"phase of -1e12 degrees", "100 0 0\n1000 1 -1e12\n10000 2 0\n", 0},
      {"phase inf", "Freq dB Phase\n100 0 0\n1000 1 inf\n10000 2 0\n", 3},
      {"phase beyond the doubles", "100 0 0\n1000 1 1e400\n", 2},
      {"magnitude nan", "100 nan 0\n1000 1 0\n", 1},
      {"magnitude -inf past the last point", "100 0 0\n100000 -inf 0\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path("mic.txt"), c.text);
    boxes.clear();
    tool->micAskFile = true;
    tool->micPath = path("mic.txt");
    tool->micDataImportClick();
    EXPECT_EQ(tool->micRefusedLine, c.refusedLine);
    EXPECT_EQ(tool->micLoaded, c.refusedLine == 0);
    if (c.refusedLine == 0) {
      EXPECT_TRUE(boxes.calls().empty());
      for (int i = 0; i < MEAS_POINTS; ++i)
        ASSERT_TRUE(std::isfinite(tool->mic[i].real()) && std::isfinite(tool->mic[i].imag())) << i;
      continue;
    }
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, "Mic calibration data");
    EXPECT_NE(boxes.calls()[0].text.find("line " + std::to_string(c.refusedLine)), std::string::npos);
    EXPECT_NE(boxes.calls()[0].text.find(path("mic.txt")), std::string::npos);
  }
}

TEST_F(MeasureFiles, ExportWritesTheShownCurve) {
  boxes.clear();
  tool->exportMeasClick();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "You must perform a measurement first");

  tool->measurementDone = true;
  tool->exportPath = path("meas.txt");
  tool->computeSplCurves(false);
  tool->exportMeasClick();
  std::istringstream in(readBytes(path("meas.txt")));
  std::string line, first, last;
  int lines = 0;
  std::getline(in, line);
  EXPECT_EQ(line, "   Freq \t     Mag \t   Phase\r");
  while (std::getline(in, line)) {
    if (lines++ == 0) first = line;
    last = line;
  }
  EXPECT_EQ(lines, 749);
  EXPECT_EQ(first, "   20.12 \t     0.0 \t     0.0\r");
  EXPECT_EQ(last.substr(0, 8), "19887.02");

  tool->settings.impedanceMode = true;
  tool->computeImpedanceCurves(false);
  tool->exportMeasClick();
  std::istringstream z(readBytes(path("meas.txt")));
  std::getline(z, line);
  std::getline(z, line);
  EXPECT_EQ(line, "   20.12 \t   1.000 \t     0.0\r");
}

TEST_F(MeasureFiles, CopyPutsTheCroppedGraphOnTheClipboard) {
  QImage graph(200, 120, QImage::Format_RGB32);
  graph.fill(Qt::white);
  tool->copyFToClipClick(graph);
  const QImage got = QGuiApplication::clipboard()->image();
  EXPECT_EQ(got.size(), QSize(196, 116));
  boxes.clear();
  tool->copyFToClipClick(QImage());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Copy window");
}

}  // namespace
}  // namespace trevum
