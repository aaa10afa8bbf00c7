// The tool's two binary files ("seqprobe.cfg", "seqprobe.cal"), the
// microphone correction import, the text export and the graph copy.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "audio/measureengine.h"
#include "model/globals.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

// Written as the first two bytes of both files. Readers branch on the value: the configuration
// needs more than 13 and gains fields at 92, 95 and 96; the calibration needs at least 91 and uses
// the shorter table sizes up to 93.
constexpr std::int16_t FILE_VERSION = 96;
// Table and flag counts of calibration files of version 93 or lower; such a file fills only that
// many leading entries of calibration and calibrated, and the rest keep their values.
constexpr int OLD_CAL_VALUES = 176000;
constexpr int OLD_CAL_FLAGS = 88;
constexpr const char* CFG_NAME = TMeasureEngine::CONFIGURATION_FILE;
constexpr const char* CAL_NAME = TMeasureEngine::CALIBRATION_FILE;
constexpr const char* OPEN_FAILED = "Could not open file.\nCheck if path and filename is correct.";

// Little-endian values appended field by field.
struct Writer {
  std::string out;
  void raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) out.push_back(char(b[i]));
  }
  template <class T>
  void le(T v) {
    unsigned char b[sizeof(T)];
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = (u >> (8 * i)) & 0xff;
    raw(b, sizeof(T));
  }
  void byte(bool v) { out.push_back(v ? 1 : 0); }
  void complexes(const cplx* v, int n) {
    for (int i = 0; i < n; ++i) {
      le(v[i].real());
      le(v[i].imag());
    }
  }
};

// Reads little-endian values; every read past the end fails and leaves its target alone.
struct Reader {
  const std::string& in;
  std::size_t pos = 0;
  template <class T>
  bool le(T& v) {
    // pos never passes the size, because it only advances after this check, so the subtraction
    // cannot wrap.
    if (in.size() - pos < sizeof(T)) return false;
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u |= std::uint64_t(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += sizeof(T);
    std::memcpy(&v, &u, sizeof(T));
    return true;
  }
  bool byte(bool& v) {
    std::uint8_t b = 0;
    if (!le(b)) return false;
    v = b != 0;
    return true;
  }
  // Non-finite values become the neutral (1, 0).
  bool complexes(cplx* v, int n) {
    // The length of all n values, 16 bytes each, is checked up front, so the le calls in the loop
    // cannot fail part way.
    if ((in.size() - pos) / 16 < std::size_t(n)) return false;
    for (int i = 0; i < n; ++i) {
      double re = 0, im = 0;
      le(re);
      le(im);
      v[i] = std::isfinite(re) && std::isfinite(im) ? cplx(re, im) : cplx(1, 0);
    }
    return true;
  }
};

// With positive set, zero and negatives also fall back: a stored levelRange of -5 becomes the
// default 40.
double finiteOr(double v, double fallback, bool positive = false) {
  return std::isfinite(v) && (!positive || v > 0) ? v : fallback;
}

}  // namespace

// ---- configuration -------------------------------------------------------------

std::string TMeasureEngine::configurationBytes() const {
  // The layout is the version, 1000 mic values, two flag bytes, a 260-byte zero-padded name, three
  // int32 rate and sequence fields, six doubles, host, two choices, two channels, framesPerBuffer
  // and the end mark, 16350 bytes in all.
  Writer w;
  w.le(FILE_VERSION);
  w.complexes(mic, MEAS_POINTS);
  w.byte(micLoaded);
  w.byte(settings.micCorrectionOff);
  char name[MIC_NAME_SIZE] = {};
  // At most 259 characters are copied, so the last byte of the name field stays 0.
  std::memcpy(name, micFileName.data(), std::min<std::size_t>(micFileName.size(), MIC_NAME_SIZE - 1));
  w.raw(name, MIC_NAME_SIZE);
  const TMeasSettings& s = settings;
  w.le(s.sampleRate);
  w.le(s.sampleRateIndex);
  w.le(s.sequenceOrder);
  for (double v : {s.levelOffset, s.levelScale, s.levelRange, s.minZ, s.maxZ, s.seriesResistor}) w.le(v);
  w.le(hostApi);
  w.le(inputChoice);
  w.le(outputChoice);
  w.le(inputChannel1.load());
  w.le(inputChannel2.load());
  w.le(s.framesPerBuffer);
  w.le(CFG_END_MARK);
  return w.out;
}

void TMeasureEngine::readConfiguration(const std::string& bytes) {
  // Both choices are reset before parsing, so a missing, empty or too old file leaves them at 0.
  inputChoice = outputChoice = 0;
  Reader r{bytes};
  std::int16_t version = 0;
  if (!r.le(version) || version <= 13) return;

  TMeasSettings& s = settings;
  bool loaded = false, off = s.micCorrectionOff;
  char name[MIC_NAME_SIZE] = {};
  // Locals start from the current settings, so a file older than 92 leaves rate, order and the six
  // doubles as they were. Host, choices and channels start from fixed defaults instead.
  std::int32_t rate = s.sampleRate, rateIndex = s.sampleRateIndex, order = s.sequenceOrder;
  double d[6] = {s.levelOffset, s.levelScale, s.levelRange, s.minZ, s.maxZ, s.seriesResistor};
  std::int32_t host = HOST_ALSA, inChoice = 0, outChoice = 0, ch1 = 0, ch2 = 1, frames = s.framesPerBuffer;
  std::int16_t mark = 0;
  // mic[] is filled in place once all 1000 values are present, before the end mark is checked, so
  // it keeps them even when a later field is missing.
  bool ok = r.complexes(mic, MEAS_POINTS) && r.byte(loaded) && r.byte(off);
  for (int i = 0; ok && i < MIC_NAME_SIZE; ++i) ok = r.le(name[i]);
  if (ok && version >= 92) {
    ok = r.le(rate) && r.le(rateIndex) && r.le(order);
    for (int i = 0; ok && i < 6; ++i) ok = r.le(d[i]);
  }
  if (ok && version >= 95) ok = r.le(host) && r.le(inChoice) && r.le(outChoice) && r.le(ch1) && r.le(ch2);
  if (ok && version >= 96) ok = r.le(frames);
  // Any short field or a wrong end mark resets every setting to its default and clears micLoaded;
  // only a fully read file is applied.
  if (!ok || !r.le(mark) || mark != CFG_END_MARK) {
    micLoaded = false;
    hostApi = HOST_ALSA;
    inputChannel1 = 0;
    inputChannel2 = 1;
    s.setDefaults();
    return;
  }

  // Values out of range take their defaults, each on its own.
  const TMeasSettings defaults;
  micLoaded = loaded;
  s.micCorrectionOff = off;
  name[MIC_NAME_SIZE - 1] = 0;
  micFileName = name;
  // Index 0 is the custom rate and must lie between 1000 and 200000. A stored index 0 with rate
  // 500 falls back to index 6, and setSampleRateIndex then overwrites sampleRate with 44100.
  if (rateIndex < 0 || rateIndex >= SAMPLE_RATE_COUNT || (rateIndex == 0 && (rate < 1000 || rate > 200000))) {
    rateIndex = defaults.sampleRateIndex;
  }
  s.sampleRate = rate;
  s.setSampleRateIndex(rateIndex);
  // Orders 12 to 16 map to sequence indices 0 to 4; any other value takes the default order 13,
  // index 1.
  s.setSequenceIndex(order >= 12 && order <= 16 ? order - 12 : defaults.sequenceOrder - 12);
  s.levelOffset = finiteOr(d[0], defaults.levelOffset);
  s.levelScale = finiteOr(d[1], defaults.levelScale);
  s.levelRange = finiteOr(d[2], defaults.levelRange, true);
  s.minZ = finiteOr(d[3], defaults.minZ, true);
  s.maxZ = finiteOr(d[4], defaults.maxZ, true);
  s.seriesResistor = finiteOr(d[5], defaults.seriesResistor, true);
  hostApi = host == HOST_JACK ? HOST_JACK : HOST_ALSA;
  inputChoice = std::clamp(inChoice, 0, MAX_DEVICES - 1);
  outputChoice = std::clamp(outChoice, 0, MAX_DEVICES - 1);
  inputChannel1 = ch1 >= 0 && ch1 < MAX_INPUT_CHANNELS ? ch1 : 0;
  inputChannel2 = ch2 >= 0 && ch2 < MAX_INPUT_CHANNELS ? ch2 : 1;
  // Only an exact entry of BUFFER_SIZES is kept; 500 falls back to 512.
  const bool listed = std::find(BUFFER_SIZES.begin(), BUFFER_SIZES.end(), frames) != BUFFER_SIZES.end();
  s.framesPerBuffer = listed ? frames : defaults.framesPerBuffer;
}

void TMeasureEngine::readConfiguration() {
  std::string bytes;
  inputChoice = outputChoice = 0;
  if (TextFile::loadBytes(filePath(CFG_NAME), bytes)) {
    readConfiguration(bytes);
    if (micLoaded) enableMicControls();
  }
  // The calibration is read after the configuration, so a calibration file of version 93 or later
  // overwrites the mic values just loaded. It is read even when no configuration file exists.
  readCalibration();
  // Cyclic measuring is not stored in the file and is switched off at every start.
  settings.cyclic = false;
  cyclicRunning = false;
}

// A file that cannot be written is skipped without a message; the old one stays.
void TMeasureEngine::writeConfiguration() { TextFile::saveBytes(filePath(CFG_NAME), configurationBytes()); }

// ---- calibration ---------------------------------------------------------------

std::string TMeasureEngine::calibrationBytes() const {
  // The layout is the version, CAL_VALUES complex values, one byte per calibrated flag in
  // [type][rate][sequence] order, then the 1000 mic values.
  Writer w;
  w.le(FILE_VERSION);
  w.complexes(calibration.data(), CAL_VALUES);
  const bool* flags = &calibrated[0][0][0];
  for (int i = 0; i < CAL_FLAGS; ++i) w.byte(flags[i]);
  w.complexes(mic, MEAS_POINTS);
  return w.out;
}

void TMeasureEngine::readCalibration(const std::string& bytes) {
  Reader r{bytes};
  std::int16_t version = 0;
  if (!r.le(version) || version < 91) return;
  const int values = version <= 93 ? OLD_CAL_VALUES : CAL_VALUES;
  const int flagCount = version <= 93 ? OLD_CAL_FLAGS : CAL_FLAGS;
  // Everything the version holds is read before anything is replaced, so a
  // short file changes nothing.
  const std::size_t need = std::size_t(values) * 16 + flagCount + (version >= 93 ? MEAS_POINTS * 16 : 0);
  if (bytes.size() - r.pos < need) return;
  std::vector<cplx> table(values);
  std::vector<char> flags(flagCount);
  cplx micRead[MEAS_POINTS];
  if (!r.complexes(table.data(), values)) return;
  for (int i = 0; i < flagCount; ++i) {
    bool b = false;
    if (!r.byte(b)) return;
    flags[i] = b;
  }
  if (version >= 93 && !r.complexes(micRead, MEAS_POINTS)) return;
  std::copy(table.begin(), table.end(), calibration.begin());
  bool* out = &calibrated[0][0][0];
  for (int i = 0; i < flagCount; ++i) out[i] = flags[i];
  if (version >= 93) std::copy(std::begin(micRead), std::end(micRead), mic);
}

void TMeasureEngine::readCalibration() {
  std::string bytes;
  if (TextFile::loadBytes(filePath(CAL_NAME), bytes)) readCalibration(bytes);
}

void TMeasureEngine::writeCalibration() { TextFile::saveBytes(filePath(CAL_NAME), calibrationBytes()); }

// The stream is closed before the files are written.
void TMeasureEngine::FormClose() {
  closeStream();
  writeConfiguration();
  writeCalibration();
}

// ---- microphone correction -------------------------------------------------------

namespace {

struct MicLine {
  double f = 0, db = 0, phase = 0;
  int number = 0;  // of the line in the file, from 1
  bool finite = true;
};

// One line of a microphone file: frequency, dB, phase in degrees. A missing
// field keeps the previous line's value; true at the end of the file.
bool readMicLine(TextFile& file, MicLine& line) {
  std::string text;
  if (!file.readLine(text)) return true;
  ++line.number;
  // Anything past 199 characters is ignored.
  if (text.size() > 199) text.resize(199);
  double* fields[3] = {&line.f, &line.db, &line.phase};
  // Only the frequency is reset, so a line without numbers gets frequency 0, which importMicFile
  // skips before the first data line.
  line.f = 0;
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::size_t used = 0;
    const double v = parseDouble(std::string_view(text).substr(pos), &used);
    // Parsing stops at the first field that does not read as a number; the fields after it keep
    // the previous line's values.
    if (used == 0) break;
    pos += used;
    *fields[k] = k == 2 ? v * 3.14159265359 / 180 : v;
  }
  // Checked before clamping, since clamping would turn an infinite dB into ±200 and hide it. A
  // finite 250 dB becomes 200.
  line.finite = std::isfinite(line.db) && std::isfinite(line.phase);
  line.db = std::clamp(line.db, -200.0, 200.0);
  return false;
}

// dB to a linear magnitude with a phase in radians: 20 dB at phase 0 gives (10, 0).
cplx micValue(double db, double phase) { return std::pow(10.0, db / 20) * std::exp(cplx(0, phase)); }

}  // namespace

bool TMeasureEngine::importMicFile(const std::string& path) {
  auto file = TextFile::openRead(path);
  return file && importMicFile(*file);
}

bool TMeasureEngine::importMicFile(TextFile& file) {
  micRefusedLine = 0;
  MicLine cur, prev;
  // False at the end of the file and at a line that refuses it.
  auto next = [&] {
    if (readMicLine(file, cur)) return false;
    if (!cur.finite) micRefusedLine = cur.number;
    return cur.finite;
  };
  // Leading lines with frequency 0, such as headers or blank lines, are skipped. A file without
  // any data line returns false with micRefusedLine left at 0.
  do {
    if (!next()) return false;
  } while (cur.f == 0);

  const double* freq = settings.freq;
  int i = 0;
  // Grid points below the first line's frequency all take that line's value unchanged; with a
  // first line at 20 Hz, every point from 5 Hz up to it is flat.
  for (; i < MEAS_POINTS && freq[i] < cur.f; ++i) mic[i] = micValue(cur.db, cur.phase);
  int filled = i;
  prev = cur;
  for (; i < MEAS_POINTS; ++i) {
    const double x = freq[i];
    bool ended = false;
    if (cur.f <= x) {
      prev = cur;
      // Lines are read until one lies above x, so that prev.f <= x < cur.f around the grid point.
      while (!(ended = !next()) && cur.f <= x) {
      }
      // mic[] keeps whatever this import has written up to the refused line.
      if (micRefusedLine) return false;
      // Once the file has ended, the points from here on are filled after the loop.
      if (ended) break;
      cur.phase = unwrapAgainst(cur.phase, prev.phase);
    }
    // Interpolation is linear in log frequency: between 100 Hz and 1000 Hz, x = 316.2 Hz gives t =
    // 0.5, and the magnitude comes from the mean of the two dB values.
    const double t = (std::log(x) - std::log(prev.f)) / (std::log(cur.f) - std::log(prev.f));
    const double mag = std::pow(10.0, ((1 - t) * prev.db + t * cur.db) * 0.05);
    // The phase is interpolated only when both ends have the same sign. Otherwise the nearer end
    // is taken, so t = 0.3 between +170° and -170° gives +170°.
    const double ph = prev.phase * cur.phase > 0 ? (1 - t) * prev.phase + t * cur.phase
                      : t >= 0.5                 ? cur.phase
                                                 : prev.phase;
    mic[i] = mag * std::exp(cplx(0, ph));
    filled = i + 1;
  }
  // Reached only when nothing was filled: every grid point lies at or above the first line's
  // frequency, and the file ends without a further line.
  if (filled == 0) return false;
  for (int k = filled; k < MEAS_POINTS; ++k) mic[k] = mic[filled - 1];
  // Frequencies at or below 0 or not numbers leave nothing usable there.
  for (cplx& v : mic)
    if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) v = {1, 0};
  return true;
}

namespace {

std::optional<std::string> chooseTextFile(FileDialogCall::EKind kind, const std::string& name) {
  FileDialogCall call;
  call.kind = kind;
  call.defaultExt = "txt";
  call.filter = "Text files (*.txt)|*.TXT|All files (*.*)|*.*";
  call.fileName = name;
  return chooseFile(call);
}

}  // namespace

bool TMeasureEngine::chooseMicFile(std::string& path) {
  const std::optional<std::string> chosen = chooseTextFile(FileDialogCall::Open, path);
  if (chosen) path = *chosen;
  return chosen.has_value();
}

bool TMeasureEngine::chooseExportFile(std::string& path) {
  const std::optional<std::string> chosen = chooseTextFile(FileDialogCall::Save, std::string());
  if (chosen) path = *chosen;
  return chosen.has_value();
}

void TMeasureEngine::micDataImportClick() {
  // With micAskFile false, the stored micFileName is reloaded without a dialog.
  const bool interactive = micAskFile;
  if (interactive) {
    std::string path = micFileName;
    if (!chooseMicFile(path)) return;
    micFileName = path;
  }
  // This open only tests that the file can be read; importMicFile opens it again.
  if (!TextFile::openRead(micFileName)) {
    messageBox(OPEN_FAILED, "Mic calibration data", MB_OKCANCEL | MB_ICONWARNING);
    micLoaded = false;
    redraw();
    return;
  }
  micLoaded = importMicFile(micFileName);
  if (micRefusedLine) {
    messageBox(cformat("The magnitude or phase in line %d is not a finite number:\n%s", micRefusedLine, micFileName),
               "Mic calibration data", MB_OK | MB_ICONWARNING);
  }
  // Only a load through the dialog switches the correction on.
  if (interactive && micLoaded) {
    settings.micCorrectionOff = false;
    enableMicControls();
  }
  redraw();
}

// ---- export and copy --------------------------------------------------------------

void TMeasureEngine::exportMeasClick() {
  if (!measurementDone) {
    messageBox("You must perform a measurement first", "Data export", MB_OK | MB_ICONWARNING);
    return;
  }
  std::string path;
  if (!chooseExportFile(path)) return;
  auto file = TextFile::openWrite(path);
  if (!file) {
    messageBox(OPEN_FAILED, "Data export", MB_OK | MB_ICONWARNING);
    return;
  }
  const TMeasSettings& s = settings;
  file->print("%7s \t%8s \t%8s\n", "Freq", "Mag", "Phase");
  for (int i = 0; i < MEAS_POINTS; ++i) {
    // Only grid points inside fLow..fHigh are written, and only channel 0 of the current curves.
    if (s.freq[i] < s.fLow || s.freq[i] > s.fHigh) continue;
    if (s.impedanceMode) file->print("%8.2f \t%8.3f \t%8.1f\n", s.freq[i], zMag[0][i], zPhase[0][i]);
    else file->print("%8.2f \t%8.1f \t%8.1f\n", s.freq[i], splDb[0][i], splPhase[0][i]);
  }
  if (!file->close()) messageBox(OPEN_FAILED, "Data export", MB_OK | MB_ICONWARNING);
}

void TMeasureEngine::copyFToClipClick(const QImage& graph) {
  // The 4-pixel crop is taken from the right and bottom edges. A graph of 4 pixels or less each
  // way yields a null image and the same message as a failed copy.
  const QImage shown = graph.width() > 4 && graph.height() > 4 ? graph.copy(0, 0, graph.width() - 4, graph.height() - 4)
                                                               : QImage();
  // The clipboard needs a QGuiApplication; under a plain QCoreApplication the cast gives null and
  // nothing is copied.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (shown.isNull() || !app) {
    messageBox("Out of memory", "Copy window", MB_OK | MB_ICONWARNING);
    return;
  }
  QGuiApplication::clipboard()->setImage(shown);
}

}  // namespace trevum
