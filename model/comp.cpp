/*
 * Implements TComp, one numeric parameter of a component. setLimited clamps a value into the
 * optimizer range and leaves a pending message naming the parameter. stepUp and stepDown move the
 * value by the rule of stepMode and stop at the hard limits, widening the optimizer range when the
 * value leaves it. save and load write and read eight "name.key=value" lines, with spaces in the
 * name made underscores.
 */
#include "model/comp.h"

#include <cmath>

#include "model/componentbase.h"
#include "model/globals.h"
#include "model/grammar.h"

namespace trevum {

static std::string capped(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n + 1));
  cutText(r, n);
  return r;
}

TComp::TComp(TComponentBase* owner, int stepMode, std::string_view name, double val, double min, double max,
             std::string_view fmt, std::string_view fmtSmall, std::string_view unit, double scale)
    : fmt(capped(fmt, 19)),
      fmtSmall(capped(fmtSmall, 19)),
      val(val),
      minVal(min),
      maxVal(max),
      hardMin(min),
      hardMax(max),
      scale(scale),
      name(capped(name, NAME_MAX_CHARS)),
      unit(capped(unit, 21)),
      owner(owner),
      stepMode(stepMode) {}

void TComp::setLimited(double v) {
  if (v > maxVal) {
    setPendingMessage(cformat("%s reached upper limit", name));
    v = maxVal;
  }
  // Written as a negated comparison so a NaN also falls to minVal; the upper check runs first, so
  // when minVal exceeds maxVal the lower limit wins.
  if (!(v >= minVal)) {
    setPendingMessage(cformat("%s reached lower limit", name));
    v = minVal;
  }
  val = v;
}

std::string TComp::displayName(bool withMark, std::string_view prefix) const {
  std::string r;
  if (withMark && opt && owner && owner->isOptimizing()) r = cformat("%s*%s", prefix, name);
  else r = cformat("%s%s", prefix, name);
  return capped(r, NAME_MAX_CHARS);
}

// One tenth of the value's decade, a hundredth below 1: 250 gives 10^(2-1) = 10; 0.5 gives
// trunc(-0.301) = 0, so 10^-1 * 0.1 = 0.01; 0 gives 1e-9 * 0.1 = 1e-10.
double TComp::stepSize(double v) {
  double d = 1e-9;
  if (std::fabs(v) > 0) d = std::pow(10.0, std::trunc(std::log10(std::fabs(v) + 1e-32)) - 1);
  if (std::fabs(v) < 1) d *= 0.1;
  return d;
}

void TComp::stepUp() {
  double v = val;
  double n;
  bool known = true;
  switch (stepMode) {
    case 0: n = v + stepSize(v); break;
    case 1: n = v + maxOf(1e-5, 0.1 * v); break;
    case 2: n = v + 0.1; break;
    case 3: n = v + 0.1 * std::fabs(v - 1); break;
    case 4: n = v * 1.01; break;
    case 5: n = v * 1.05; break;
    default: known = false; n = v; break;
  }
  // An unknown stepMode leaves val as it is, but the range still follows it.
  if (known) val = minOf(hardMax, n);
  if (val > maxVal) maxVal = val;
}

void TComp::stepDown() {
  double v = val;
  double n;
  bool known = true;
  switch (stepMode) {
    case 0: n = v - stepSize(v); break;
    case 1: n = v - maxOf(1e-5, 0.1 * v); break;
    case 2: n = v - 0.1; break;
    case 3: n = v - 0.1 * std::fabs(v - 1); break;
    // Reciprocals of 1.01 and 1.05, so one step down undoes one step up of modes 4 and 5.
    case 4: n = v * 0.9900990099009901; break;
    case 5: n = v * 0.9523809523809523; break;
    default: known = false; n = v; break;
  }
  if (known) val = maxOf(hardMin, n);
  if (val < minVal) minVal = val;
}

std::string TComp::keyName() const {
  std::string n = name;
  spacesToUnderscores(n);
  return n;
}

// optDir and tolSideUp are not written.
void TComp::save(TextFile& f, std::string_view indent) const {
  const std::string n = keyName();
  f.line("%s%s.val=%1.9e", indent, n, val);
  f.line("%s%s.minVal=%1.9e", indent, n, minVal);
  f.line("%s%s.maxVal=%1.9e", indent, n, maxVal);
  f.line("%s%s.opt=%d", indent, n, int(opt));
  f.line("%s%s.fixed=%d", indent, n, int(fixed));
  f.line("%s%s.tol.enable=%d", indent, n, int(tolEnable));
  f.line("%s%s.tol.tup=%1.9e", indent, n, tolUp);
  f.line("%s%s.tol.tdown=%1.9e", indent, n, tolDown);
}

bool TComp::load(std::string& line, TextFile&) {
  const std::string n = keyName();
  readDouble(line, n + ".val", val);
  readDouble(line, n + ".minVal", minVal);
  readDouble(line, n + ".maxVal", maxVal);
  readBool(line, n + ".opt", opt);
  readBool(line, n + ".fixed", fixed);
  readBool(line, n + ".tol.enable", tolEnable);
  readDouble(line, n + ".tol.tup", tolUp);
  // Each read tries its own key; only the last one decides the result.
  return readDouble(line, n + ".tol.tdown", tolDown);
}

}  // namespace trevum
