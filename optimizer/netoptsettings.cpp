/*
 * Reads and writes optimizer presets as text blocks of "key=value" lines, and resets them to
 * defaults. save writes one block; load passes each later line to readLine, which offers it to a
 * chain of key readers joined by ||, so the first reader whose key matches takes the line and the
 * rest are skipped. A reader claims its line even when it refuses the value, which leaves the
 * field as it was. readNetOptPresets calls load over consecutive blocks and allocates and links a
 * new preset for each block after the first.
 */
#include "optimizer/netoptsettings.h"

#include <cmath>
#include <span>

#include "model/grammar.h"

namespace trevum {

namespace {

// A value that is not finite is not taken.
bool readFinite(std::string& line, std::string_view key, double& dest) {
  double v = 0;
  if (!readDouble(line, key, v)) return false;
  // The key still claims the line when the value is NaN or infinite, so no later reader sees it;
  // the field just keeps its old value.
  if (std::isfinite(v)) dest = v;
  return true;
}

// A frequency or Q divides: only a finite value above 0 is taken.
bool readPositive(std::string& line, std::string_view key, double& dest) {
  double v = 0;
  if (!readDouble(line, key, v)) return false;
  // Example: "hp.fc=0" or "hp.fc=-5" is taken as hp's line but leaves fc unchanged.
  if (std::isfinite(v) && v > 0) dest = v;
  return true;
}

// A number that indexes a table: outside lo..hi it reads as `fallback`.
template <class T>
bool readIndex(std::string& line, std::string_view key, int lo, int hi, int fallback, T& dest) {
  int v = 0;
  if (!readInt(line, key, v)) return false;
  // Example: with lo 0, hi 4 and fallback 1, a stored 7 or -1 becomes 1, whereas the finite and
  // positive readers keep the old value.
  dest = static_cast<T>(v >= lo && v <= hi ? v : fallback);
  return true;
}

void writeTextValue(TextFile& f, const char* key, const std::string& text) {
  f.line(" %s=", key);
  writeText(f, text);
  f.line(" %s ", END_OF_STRING);
}

void writeAlignment(TextFile& f, const char* name, const TNetOptSettings::TAlignment& a) {
  f.line(" %s.fc=%1.9e", name, a.fc);
  f.line(" %s.order=%d", name, a.order);
  f.line(" %s.Q=%1.9e", name, a.Q);
  f.line(" %s.align=%d", name, int(a.align));
  f.line(" %s.slope=%e", name, a.slope);
  f.line(" %s.enable=%d", name, int(a.enable));
}

bool readAlignment(std::string& line, const std::string& name, TNetOptSettings::TAlignment& a) {
  // A line that names no field of this alignment falls through with false, and readLine tries its
  // next group.
  return readPositive(line, name + ".fc", a.fc) ||
         readIndex(line, name + ".order", 0, TNetOptSettings::MAX_ORDER, 0, a.order) ||
         readPositive(line, name + ".Q", a.Q) ||
         readIndex(line, name + ".align", TNetOptSettings::BUTTERWORTH, TNetOptSettings::VARIABLE_SLOPE,
                   TNetOptSettings::LINKWITZ, a.align) ||
         readFinite(line, name + ".slope", a.slope) || readBool(line, name + ".enable", a.enable);
}

}  // namespace

TNetOptSettings::TNetOptSettings(TMainFormBase* mainForm) : owner(mainForm) { setDefaults(); }

void TNetOptSettings::setDefaults() {
  netOptTo = TO_DRIVER_OUTPUT;
  // Members go in declaration order: fc, order, slope, Q, enable, align. With order 0 and the
  // Linkwitz alignment, neither filter is active() until an order is set; the low pass gets the
  // negative slope.
  hp = TAlignment{55, 0, 12, 0.707, true, LINKWITZ};
  lp = TAlignment{2000, 0, -12, 0.707, true, LINKWITZ};
  for (TEq& e : peq) e = TEq{};
  targetFileName = "*.txt";
  targetEnable = false;
  targetZOptPhase = false;
  targetZOptPhasePrecedence = 0;
  targetZOffset = 0;
  slope = 0;
  level_ = 0;
  levelLock = false;
  incl = TInclude{};
  excl = TExclude{};
  for (TXoPoint& x : xoPoint) x = TXoPoint{};
  zMin = TZMin{};
  box = TBox{};
  boxTotalVolume = 0.1;
  phase = TPhase{};
  negInterference = false;
  stepSizeAuto = false;
  stepSize = 0.02;
  liveUpdate = false;
  fast = true;
  nickName = "Preset";
  next = nullptr;
}

void TNetOptSettings::save(TextFile& f) {
  // The release written is always the program's file release, which overwrites whatever an earlier
  // load set.
  for (int i = 0; i < 4; ++i) release[i] = FILE_RELEASE.v[i];
  f.line("NetOptSettings");
  f.line("{");
  f.line(" release=%d %d %d %d", release[0], release[1], release[2], release[3]);
  writeAlignment(f, "hp", hp);
  writeAlignment(f, "lp", lp);
  // Only the first PEQ_USED records are written, and the rest are never saved. The fields the
  // header marks as not saved are left out as well, and so is each TXoPoint's gap window.
  for (int i = 0; i < PEQ_USED; ++i) {
    const TEq& e = peq[i];
    f.line(" peq[%d].f=%1.9e", i, e.f);
    f.line(" peq[%d].Q=%1.9e", i, e.Q);
    f.line(" peq[%d].dB=%1.9e", i, e.dB);
    f.line(" peq[%d].slope=%1.9e", i, e.slope);
    f.line(" peq[%d].on=%d", i, int(e.on));
    f.line(" peq[%d].peqType=%d", i, e.peqType);
  }
  f.line(" targetEnable=%d", int(targetEnable));
  writeTextValue(f, "targetFileName", targetFileName);
  f.line(" slope=%1.9e", slope);
  f.line(" level_=%1.9e", level_);
  f.line(" levelLock=%d", int(levelLock));
  f.line(" incl.fl=%1.9e", incl.fl);
  f.line(" incl.fu=%1.9e", incl.fu);
  f.line(" excl.fl=%1.9e", excl.fl);
  f.line(" excl.fu=%1.9e", excl.fu);
  for (int i = 0; i < XO_POINTS; ++i) {
    const TXoPoint& x = xoPoint[i];
    f.line(" xoPoint[%d].f_=%1.9e", i, x.f_);
    f.line(" xoPoint[%d].fTol=%1.9e", i, x.fTol);
    f.line(" xoPoint[%d].gap_=%1.9e", i, x.gap_);
    f.line(" xoPoint[%d].gapTol=%1.9e", i, x.gapTol);
    f.line(" xoPoint[%d].inUse=%d", i, int(x.inUse));
    f.line(" xoPoint[%d].gapInUse=%d", i, int(x.gapInUse));
  }
  f.line(" zMin.val=%1.9e", zMin.val);
  f.line(" zMin.fl=%1.9e", zMin.fl);
  f.line(" zMin.fu=%1.9e", zMin.fu);
  f.line(" box.lockTotalVolume=%d", int(box.lockTotalVolume));
  f.line(" negInterference=%d", int(negInterference));
  f.line(" stepSizeAuto=%d", int(stepSizeAuto));
  f.line(" liveUpdate=%d", int(liveUpdate));
  f.line(" netOptTo=%d", int(netOptTo));
  f.line(" fast=%d", int(fast));
  writeTextValue(f, "nickName", nickName);
  f.line(" phase.enable_=%d", int(phase.enable_));
  f.line(" phase.enableImported=%d", int(phase.enableImported));
  writeTextValue(f, "phase.fileName", phase.fileName);
  f.line(" phase.fl=%1.9e", phase.fl);
  f.line(" phase.fu=%1.9e", phase.fu);
  f.line(" phase.delay=%1.9e", phase.delay);
  f.line(" phase.precedence=%1.9e", phase.precedence);
  f.line(" targetZOptPhasePrecedence=%1.9e", targetZOptPhasePrecedence);
  f.line(" targetZOptPhase=%d", int(targetZOptPhase));
  f.line("}");
}

bool TNetOptSettings::readLine(std::string& line, TextFile& f) {
  if (readInts(line, "release", std::span<int>(release)) || readAlignment(line, "hp", hp) ||
      readAlignment(line, "lp", lp))
    return true;
  for (int i = 0; i < PEQ_USED; ++i) {
    TEq& e = peq[i];
    // Key prefix per index, for example "peq[1]." so that the second record reads "peq[1].dB=...";
    // records at PEQ_USED and beyond are never read.
    const std::string k = cformat("peq[%d].", i);
    // A peqType outside 0..2 falls back to PARAMETRIC.
    if (readPositive(line, k + "f", e.f) || readPositive(line, k + "Q", e.Q) || readFinite(line, k + "dB", e.dB) ||
        readFinite(line, k + "slope", e.slope) || readBool(line, k + "on", e.on) ||
        readIndex(line, k + "peqType", LOW_SHELVING, HIGH_SHELVING, PARAMETRIC, e.peqType))
      return true;
  }
  if (readBool(line, "targetEnable", targetEnable) ||
      readText(line, f, "targetFileName", targetFileName, FILE_NAME_MAX) || readFinite(line, "slope", slope) ||
      readFinite(line, "level_", level_) || readBool(line, "levelLock", levelLock) ||
      readFinite(line, "incl.fl", incl.fl) || readFinite(line, "incl.fu", incl.fu) ||
      readFinite(line, "excl.fl", excl.fl) || readFinite(line, "excl.fu", excl.fu))
    return true;
  for (int i = 0; i < XO_POINTS; ++i) {
    TXoPoint& x = xoPoint[i];
    const std::string k = cformat("xoPoint[%d].", i);
    // The lock frequency divides the penalty's distance.
    if (readPositive(line, k + "f_", x.f_) || readFinite(line, k + "fTol", x.fTol) ||
        readFinite(line, k + "gap_", x.gap_) || readFinite(line, k + "gapTol", x.gapTol) ||
        readBool(line, k + "inUse", x.inUse) || readBool(line, k + "gapInUse", x.gapInUse))
      return true;
  }
  if (readFinite(line, "zMin.val", zMin.val) || readFinite(line, "zMin.fl", zMin.fl) ||
      readFinite(line, "zMin.fu", zMin.fu) || readBool(line, "box.lockTotalVolume", box.lockTotalVolume) ||
      readBool(line, "negInterference", negInterference) || readBool(line, "stepSizeAuto", stepSizeAuto) ||
      readBool(line, "liveUpdate", liveUpdate) ||
      readIndex(line, "netOptTo", TO_DRIVER_OUTPUT, TO_IMPEDANCE, TO_DRIVER_OUTPUT, netOptTo) ||
      readBool(line, "fast", fast) || readText(line, f, "nickName", nickName, NICKNAME_MAX) ||
      readBool(line, "phase.enable_", phase.enable_) || readBool(line, "phase.enableImported", phase.enableImported) ||
      readText(line, f, "phase.fileName", phase.fileName, FILE_NAME_MAX) || readFinite(line, "phase.fl", phase.fl) ||
      readFinite(line, "phase.fu", phase.fu) || readFinite(line, "phase.delay", phase.delay) ||
      readFinite(line, "phase.precedence", phase.precedence))
    return true;
  // The flag's key is a prefix of the weight's, so the weight's line sets the
  // flag from the weight's whole part too; the flag's own line, written after
  // it, then settles the flag.
  const std::string weightLine = line;
  if (readFinite(line, "targetZOptPhasePrecedence", targetZOptPhasePrecedence)) {
    std::string copy = weightLine;
    // Example: a weight line of 1.5 sets the weight to 1.5 and the flag from 1; a weight of 0.3
    // sets the flag from 0 until the flag's own line comes.
    readBool(copy, "targetZOptPhase", targetZOptPhase);
    return true;
  }
  return readBool(line, "targetZOptPhase", targetZOptPhase);
}

void TNetOptSettings::load(TextFile& f) {
  std::string line;
  while (f.readLine(line) && !isBlockEnd(line, "}")) readLine(line, f);
}

int readNetOptPresets(TextFile& f, TNetOptSettings* first, TMainFormBase* mainForm) {
  // The count starts at 1 for `first`, so a file with no block still answers 1 and leaves `first`
  // as it was.
  int count = 1;
  std::string line;
  if (!f.readLine(line)) line.clear();
  TNetOptSettings* last = first;
  // The keyword may appear anywhere in the line. The loop ends at the first line after a block
  // that lacks it, or at the end of the file, where the cleared line fails the search. Example:
  // three blocks fill `first` plus two new presets and give a count of 3.
  for (TNetOptSettings* s = first; line.find("NetOptSettings") != std::string::npos; s = nullptr) {
    if (!s) {
      // Presets after the first are heap allocated and reachable only through the `next` chain.
      s = new TNetOptSettings(mainForm);
      last->next = s;
      last = s;
      ++count;
    }
    s->load(f);
    if (!f.readLine(line)) line.clear();
  }
  return count;
}

}  // namespace trevum
