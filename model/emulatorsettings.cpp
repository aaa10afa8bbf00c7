// The "EmulatorIOSettings" block of the live emulator's audio settings.
#include <cmath>
#include <span>

#include "model/emulatorservices.h"
#include "model/grammar.h"

namespace trevum {

namespace {

constexpr std::size_t FILE_NAME_CHARS = 302;

void writeChannels(TextFile& f, const char* key, const int* ch) {
  f.print("%s", key);
  for (int k = 0; k < TEmulatorInOut::LOGICAL_CHANNELS; ++k) f.print("%d ", ch[k]);
  f.write("\n");
}

// A value read from the file is taken only inside its range.
bool readChecked(std::string& line, std::string_view key, int lo, int hi, int& dest) {
  int v = 0;
  if (!readInt(line, key, v)) return false;
  if (v >= lo && v <= hi) dest = v;
  return true;
}

bool readChecked(std::string& line, std::string_view key, int lo, int hi, std::atomic<int>& dest) {
  int v = dest.load();
  if (!readChecked(line, key, lo, hi, v)) return false;
  dest.store(v);
  return true;
}

bool readChecked(std::string& line, std::string_view key, int lo, int hi, std::uint8_t& dest) {
  int v = dest;
  if (!readChecked(line, key, lo, hi, v)) return false;
  dest = static_cast<std::uint8_t>(v);
  return true;
}

bool readLatency(std::string& line, std::string_view key, double& dest) {
  double v = 0;
  if (!readDouble(line, key, v)) return false;
  if (std::isfinite(v) && v >= 0 && v <= 10000) dest = v;
  return true;
}

// Up to ten channels; a channel outside −1..17 keeps its value.
bool readChannels(std::string& line, std::string_view key, int* ch) {
  int v[TEmulatorInOut::LOGICAL_CHANNELS];
  int n = 0;
  if (!readInts(line, key, std::span<int>(v), &n)) return false;
  for (int k = 0; k < n; ++k)
    if (v[k] >= -1 && v[k] <= 17) ch[k] = v[k];
  return true;
}

constexpr int MAX_DEVICE = 99;  // device lists stop at 100

}  // namespace

void TEmulatorInOut::save(TextFile& f) {
  for (int i = 0; i < 4; ++i) release[i] = FILE_RELEASE.v[i];
  f.line("EmulatorIOSettings");
  f.line("{");
  f.line(" release=%d %d %d %d", release[0], release[1], release[2], release[3]);
  f.line(" waveAccess=%d", int(waveAccess));
  f.line(" fs_=%d", fs_);
  f.line(" fftCausalMargin=%d", fftCausalMargin.load());
  f.line(" emulatorInput=%d", int(emulatorInput));
  f.line(" gain=%1.9e", gain.load());
  f.line(" fileName=");
  writeText(f, fileName);
  f.line(" %s ", END_OF_STRING);
  f.line(" sampleFormat=%d", int(sampleFormat.load()));
  f.line(" mmeio.inDeviceNum=%d", mmeio.inDeviceNum);
  f.line(" mmeio.outDeviceNum=%d", mmeio.outDeviceNum);
  f.line(" mmeio.bufSize=%d", mmeio.bufSize.load());
  f.line(" mmeio.nBufs=%d", mmeio.nBufs);
  writeChannels(f, " mmeio.outPhyCh=", mmeio.outPhyCh);
  f.line(" padsio.inDeviceNum=%d", padsio.inDeviceNum);
  f.line(" padsio.outDeviceNum=%d", padsio.outDeviceNum);
  f.line(" padsio.bufSize=%d", padsio.bufSize.load());
  f.line(" padsio.minLatency=%1.9e", padsio.minLatency);
  writeChannels(f, " padsio.outPhyCh=", padsio.outPhyCh);
  f.line(" paasio.inDeviceNum=%d", paasio.inDeviceNum);
  f.line(" paasio.outDeviceNum=%d", paasio.outDeviceNum);
  f.line(" paasio.bufSize=%d", paasio.bufSize.load());
  f.line(" paasio.minLatency=%1.9e", paasio.minLatency);
  f.line(" paasio.inputPair=%d", paasio.inputPair);
  writeChannels(f, " paasio.outPhyCh=", paasio.outPhyCh);
  f.line("}");
}

void TEmulatorInOut::load(TextFile& f) {
  std::string line;
  while (f.readLine(line) && !isBlockEnd(line, "}")) {
    readInts(line, "release", std::span<int>(release));
    readChecked(line, "waveAccess", 0, 2, waveAccess);
    readChecked(line, "fs_", 1000, 384000, fs_);
    readChecked(line, "fftCausalMargin", 128, 2048, fftCausalMargin);
    double g = 0;
    if (readDouble(line, "gain", g) && std::isfinite(g)) gain.store(g);
    readChecked(line, "emulatorInput", 0, 2, emulatorInput);
    readText(line, f, "fileName", fileName, FILE_NAME_CHARS);
    std::uint8_t format = sampleFormat.load();
    if (readChecked(line, "sampleFormat", 0, 3, format)) sampleFormat.store(format);

    readChecked(line, "mmeio.inDeviceNum", 0, MAX_DEVICE, mmeio.inDeviceNum);
    readChecked(line, "mmeio.outDeviceNum", 0, MAX_DEVICE, mmeio.outDeviceNum);
    readChecked(line, "mmeio.bufSize", 1, MAX_BLOCK, mmeio.bufSize);
    readChecked(line, "mmeio.nBufs", 3, 9, mmeio.nBufs);
    readChannels(line, "mmeio.outPhyCh", mmeio.outPhyCh);

    readChecked(line, "padsio.inDeviceNum", 0, MAX_DEVICE, padsio.inDeviceNum);
    readChecked(line, "padsio.outDeviceNum", 0, MAX_DEVICE, padsio.outDeviceNum);
    readChecked(line, "padsio.bufSize", 1, MAX_BLOCK, padsio.bufSize);
    readLatency(line, "padsio.minLatency", padsio.minLatency);
    readChannels(line, "padsio.outPhyCh", padsio.outPhyCh);

    readChecked(line, "paasio.inDeviceNum", 0, MAX_DEVICE, paasio.inDeviceNum);
    readChecked(line, "paasio.outDeviceNum", 0, MAX_DEVICE, paasio.outDeviceNum);
    readChecked(line, "paasio.bufSize", 1, MAX_BLOCK, paasio.bufSize);
    readLatency(line, "paasio.minLatency", paasio.minLatency);
    readChannels(line, "paasio.outPhyCh", paasio.outPhyCh);
    readChecked(line, "paasio.inputPair", 0, 14, paasio.inputPair);
  }
  if (waveAccess == 0) waveAccess = 1;
  if (waveAccess != 2) sampleFormat.store(0);
}

}  // namespace trevum
