/*
 * Writes and reads one loudspeaker setup as an indented "Driver" text block, and keeps its two
 * units' data links in step. save writes the scalar keys first, then one "driver[i]=" sub-block
 * per unit in use, each handed to that unit's own save. load reads lines until the block's closing
 * line, matches each known key and passes every listed unit's sub-block to that unit's load.
 * relinkUnits points the second unit's sources as its switches say and then smooths both units.
 */
#include "acoustics/driver.h"

#include <algorithm>
#include <cstdlib>

#include "acoustics/drivercomponent.h"
#include "model/grammar.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

// A text value takes several lines: the key line, the text written by writeText, then a line
// holding END_OF_STRING to close the value.
void writeTextKey(TextFile& f, const char* key, const std::string& text) {
  f.line("    %s=", key);
  writeText(f, text);
  f.line("    %s ", END_OF_STRING);
}

// The unit index of a "driver[%d]" line; -1 when the line names none.
int unitIndexOf(const std::string& line) {
  // The number starts 7 characters past the match, the length of "driver[". For "     driver[1]="
  // this gives 1. "driver[2]" gives -1 because MAX_UNITS is 2, and "driver[x]" gives -1 because
  // strtol reads no digit.
  const std::size_t at = line.find("driver[");
  if (at == std::string::npos) return -1;
  const char* s = line.c_str() + at + 7;
  char* end = nullptr;
  const long i = std::strtol(s, &end, 10);
  if (end == s || *end != ']' || i < 0 || i >= TDriver::MAX_UNITS) return -1;
  return int(i);
}

// Passes over a sub-block no unit reads, so its closing line does not end the setup.
void skipSubBlock(TextFile& f) {
  std::string line;
  while (f.readLine(line))
    if (isBlockEnd(line, "   }")) return;
}

}  // namespace

// Both units are built before setDefaults, each with this setup as its parent, so speaker[0] and
// speaker[1] are never null.
TDriver::TDriver(TDriverComponent* o) : owner(o) {
  for (auto& u : speaker) u = std::make_unique<TSpeaker>(this);
  setDefaults();
}

TDriver::~TDriver() = default;

TComponentBase* TDriver::component() const { return owner; }

void TDriver::setDefaults() {
  invert = false;
  nDriverUnits = 1;
  elConn = 0;
  dText.clear();
  // The default name is "D" followed by the owner's number, or "D0" for a setup with no owner.
  nickName = cformat("D%d", owner ? owner->num : 0);
}

void TDriver::save(TextFile& f) const {
  f.line("   Driver");
  f.line("   {");
  f.line("    invert=%d", int(invert));
  f.line("    nDriverUnits=%d", nDriverUnits);
  f.line("    elConn=%d", int(elConn));
  writeTextKey(f, "dText", dText);
  writeTextKey(f, "nickName", nickName);
  f.line("    vcHeatIncrement=%1.9e", vcHeatIncrement);
  f.line("    vcHeatCoeff=%1.9e", vcHeatCoeff);
  f.line("    vcHeatKperW=%1.9e", vcHeatKperW);
  f.line("    baffleRef=%d", baffleRef);
  f.line("    df->dType=%d", owner ? int(owner->dType) : 0);
  // Clamped so the block always holds one or two unit sub-blocks, whatever nDriverUnits holds; a
  // value of 0, for example, still writes one.
  const int n = std::clamp(nDriverUnits, 1, MAX_UNITS);
  for (int i = 0; i < n; ++i) {
    f.line("     driver[%d]=", i);
    speaker[std::size_t(i)]->save(f);
  }
  f.line("   }");
}

void TDriver::load(TextFile& f) {
  std::string line;
  while (f.readLine(line)) {
    // The loop also ends at the end of the file if no closing line comes.
    if (isBlockEnd(line, "   }")) break;
    int v = 0;
    if (readInt(line, "invert", v)) {
      invert = v != 0;
      continue;
    }
    if (readInt(line, "nDriverUnits", v)) {
      // Only two units exist.
      nDriverUnits = std::clamp(v, 1, MAX_UNITS);
      continue;
    }
    if (readInt(line, "elConn", v)) {
      // An out-of-range connection is clamped, not rejected: 5 becomes 2 ("2-2") and -1 becomes 0
      // (series).
      elConn = std::uint8_t(std::clamp(v, 0, 2));
      continue;
    }
    // readText also takes the file, so it can consume the further lines of a multi-line text; the
    // two limits cap the stored lengths.
    if (readText(line, f, "dText", dText, DTEXT_CHARS) || readText(line, f, "nickName", nickName, NICKNAME_CHARS))
      continue;
    if (readDouble(line, "vcHeatIncrement", vcHeatIncrement) || readDouble(line, "vcHeatCoeff", vcHeatCoeff) ||
        readDouble(line, "vcHeatKperW", vcHeatKperW) || readInt(line, "baffleRef", baffleRef))
      continue;
    if (readInt(line, "df->dType", v)) {
      // dType lives on the owning component, not on the setup, so when several setups are loaded
      // the last one read sets it.
      if (owner) owner->dType = std::uint8_t(std::clamp(v, 0, 2));
      continue;
    }
    // A unit sub-block is loaded only if its index is below nDriverUnits as read so far, so
    // nDriverUnits must come earlier in the block, as save writes it. Any other "driver[" line has
    // its sub-block skipped, so those lines are not read as setup keys.
    if (line.find("driver[") != std::string::npos) {
      const int i = unitIndexOf(line);
      if (i >= 0 && i < nDriverUnits)
        speaker[std::size_t(i)]->load(f);
      else
        skipSubBlock(f);
    }
  }
}

void TDriver::relinkUnits() {
  TSpeaker& first = *speaker[0];
  TSpeaker& second = *speaker[1];
  // The first unit always uses its own SPL and impedance data. The second uses the first unit's
  // data where splAs1 or impAs1 is set. Both units are smoothed only after these links are in
  // place.
  first.splSource = first.impSource = &first;
  second.splSource = second.splAs1 ? &first : &second;
  second.impSource = second.impAs1 ? &first : &second;
  first.smoothSpl();
  second.smoothSpl();
}

void TDriver::reloadFiles() {
  // Loops over both units even when only one is in use. Each unit's SPL, impedance and
  // transfer-function data get load with an empty string, and then the unit is smoothed again.
  for (auto& u : speaker) {
    for (TData* d : {u->splData.get(), u->impData.get(), u->tFuncData.get()}) d->load(std::string());
    u->smoothSpl();
  }
}

}  // namespace trevum
