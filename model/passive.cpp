/*
 * Implements the two-pin passive parts (resistor, inductor, capacitor, switch, wire and an
 * impedance read from file) as one TPassiveComponent whose `type` selects the behaviour inside
 * each method. compute() fills the per-point impedance and admittance arrays from the current
 * record, and skips the work when the frequency grid and parameters match what it last formed.
 * stamp() then hands one grid index to the solver's matrix, and takeSolution() sums weighted
 * power, current or voltage for report(). Edits from the grid row, the value popup and clicks go
 * through editSteps(), snapToSeries() and the value limits, and each edit recomputes from the
 * settings' jOmega. save() and load() write and read a block of key=value lines, and
 * registerPassiveKinds() enters each kind with its palette and report traits.
 */
#include "model/passive.h"

#include <QImage>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/componentarray.h"
#include "model/data.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/solver.h"
#include "model/windowregistry.h"
#include "platform/messages.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// The E24 series and the next decade's 1.0; E12 is every second entry.
constexpr double E24_VALUES[25] = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0, 3.3,
                                   3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1, 10.0};

// Impedance of an open circuit: the open switch, and a capacitor of no capacitance.
constexpr double OPEN_Z = 1e12;

// ---- symbols, drawn here rather than loaded ----

enum Symbol { SYM_RESISTOR, SYM_INDUCTOR, SYM_CAPACITOR, SYM_COMPLEX_Z, SYM_SWITCH_OPEN, SYM_SWITCH_CLOSED, SYM_COUNT };

// Symbols are horizontal, odd-sized and centred on the origin; the leads run
// along the middle row to the image's edges, so the opaque image covers the
// part of the lead line that passes under the body.
QImage paintSymbol(Symbol s) {
  // Draws a straight lead from x0 to x1 along row y.
  auto lead = [](TCanvas& c, int x0, int x1, int y) {
    c.moveTo(x0, y);
    c.lineTo(x1, y);
  };
  switch (s) {
    case SYM_RESISTOR: {
      // The leads stop at x 3 and restart at 22, so they reach one pixel into the rectangle's
      // sides at 2 and 23 and no gap shows between lead and body.
      TImageCanvas c(25, 9);
      lead(c, 0, 3, 4);
      lead(c, 22, 25, 4);
      c.rectangle(2, 1, 23, 8);
      return c.image();
    }
    case SYM_INDUCTOR: {
      TImageCanvas c(25, 9);
      lead(c, 0, 3, 4);
      lead(c, 22, 25, 4);
      // Four turns standing on the axis.
      std::vector<TPoint> turns;
      // Each turn is a half circle of 7 points: a sweeps 0..π, so x runs from 5+5k-2.5 to 5+5k+2.5
      // and y rises from 4 to 0 and falls back. For k=0 the first x is lround(2.5)=3, and for k=3
      // the last is lround(22.5)=23, which meets the leads ending at 3 and starting at 22.
      for (int k = 0; k < 4; ++k) {
        for (int j = 0; j <= 6; ++j) {
          const double a = 3.14159265359 * j / 6;
          turns.push_back({int(std::lround(5.0 + 5 * k - 2.5 * std::cos(a))), int(std::lround(4 - 4 * std::sin(a)))});
        }
      }
      c.polyline(turns);
      return c.image();
    }
    case SYM_CAPACITOR: {
      TImageCanvas c(25, 15);
      lead(c, 0, 10, 7);
      lead(c, 15, 25, 7);
      // The leads are drawn before this, so only the two plates take the wider pen.
      c.pen.width = 2;
      c.moveTo(10, 1);
      c.lineTo(10, 14);
      c.moveTo(14, 1);
      c.lineTo(14, 14);
      return c.image();
    }
    case SYM_COMPLEX_Z: {
      TImageCanvas c(25, 11);
      lead(c, 0, 3, 5);
      lead(c, 22, 25, 5);
      c.rectangle(2, 1, 23, 10);
      // Three strokes forming a Z inside the box.
      c.polyline({{9, 3}, {15, 3}, {9, 8}, {16, 8}});
      return c.image();
    }
    case SYM_SWITCH_OPEN:
    case SYM_SWITCH_CLOSED: {
      TImageCanvas c(25, 13);
      lead(c, 0, 6, 6);
      lead(c, 19, 25, 6);
      // Two contact circles, with the blade starting at (9,5) on the left one. The open switch
      // lifts the blade to (17,0), and the closed one lays it level to (17,5), across the right
      // contact.
      c.ellipse(5, 4, 10, 9);
      c.ellipse(15, 4, 20, 9);
      c.moveTo(9, 5);
      if (s == SYM_SWITCH_OPEN)
        c.lineTo(17, 0);
      else
        c.lineTo(17, 5);
      return c.image();
    }
    default:
      return QImage();
  }
}

// Horizontal (0) and vertical (1) image of a symbol, painted once.
const QImage& symbolImage(Symbol s, int vertical) {
  // Each symbol is painted at most once per process. The vertical image is the horizontal one
  // turned by quarterTurn, so both orientations always match.
  static QImage cache[SYM_COUNT][2];
  QImage& h = cache[s][0];
  // A null horizontal image marks a symbol that has not been painted yet.
  if (h.isNull()) {
    h = paintSymbol(s);
    cache[s][1] = quarterTurn(h);
  }
  return cache[s][vertical ? 1 : 0];
}

// Switch and wire have no entry here, and the constructor never asks for them. Any other unlisted
// type falls back to the resistor symbol.
Symbol symbolOf(int type) {
  switch (type) {
    case COMP_INDUCTOR: return SYM_INDUCTOR;
    case COMP_CAPACITOR: return SYM_CAPACITOR;
    case COMP_COMPLEX_Z: return SYM_COMPLEX_Z;
    default: return SYM_RESISTOR;
  }
}

// The tolerance side of a record during a tolerance run.
double toleranced(const TPassiveComponent::TCData& d, bool toleranceRun) {
  // tolDown is added as it stands, so it lowers the value only when it is negative: val 100 with
  // tolDown -0.05 on the down side gives 95, and with tolUp 0.05 on the up side gives 105.
  if (!toleranceRun || !d.tolEnable) return d.val;
  return d.val * (1.0 + (d.tolSideUp ? d.tolUp : d.tolDown));
}

// "%1.3f" to "%1.1f" by the size of a power, current or voltage.
std::string sizedValue(double v, const char* unit) {
  // 0.25 prints as 0.250, 3.5 as 3.50 and 12 as 12.0.
  const char* fmt = v < 1 ? " \t %2.3f%s" : v < 10 ? " \t %2.2f%s" : " \t %2.1f%s";
  return cformat(fmt, v, unit);
}

}  // namespace

// ---- records ----

TPassiveComponent::TZFile::TZFile(TMainFormBase* mainForm) : data(std::make_unique<TData>(mainForm, 1)) {}
TPassiveComponent::TZFile::~TZFile() = default;

// Defaults per kind: an inductor starts at 1 mH within 1 nH..1000 H, a capacitor at 1 µF within 1
// pF..10 F. An impedance gets its file holder, built with a null main form when there is no owner,
// and the other kinds keep the member defaults.
TPassiveComponent::TCData::TCData(int k, int n, TPassiveComponent* o)
    : kind(std::uint8_t(k)), number(n), owner(o) {
  switch (kind) {
    case COMP_INDUCTOR:
      val = 0.001;
      minVal = 1e-9;
      maxVal = 1000;
      break;
    case COMP_CAPACITOR:
      val = 1e-6;
      minVal = 1e-12;
      maxVal = 10;
      break;
    case COMP_COMPLEX_Z:
      file = std::make_unique<TZFile>(o ? o->mainForm() : nullptr);
      break;
    default:
      break;
  }
}

// Value and limits are copied for every kind, but only the extras of this record's own kind; kind,
// number and owner stay. For an impedance only the scale and file name are copied, not the loaded
// data, and only when both records have a file holder.
void TPassiveComponent::TCData::copyFrom(const TCData& o) {
  val = o.val;
  minVal = o.minVal;
  maxVal = o.maxVal;
  switch (kind) {
    case COMP_SWITCH: swmode = o.swmode; break;
    case COMP_INDUCTOR: ri = o.ri; break;
    case COMP_CAPACITOR:
      esr = o.esr;
      loss = o.loss;
      break;
    case COMP_COMPLEX_Z:
      if (file && o.file) {
        file->scale = o.file->scale;
        if (file->data && o.file->data) file->data->fName = o.file->data->fName;
      }
      break;
    default:
      break;
  }
}

// ---- construction ----

TPassiveComponent::TPassiveComponent(int t, int s, TGenFilter* p)
    : TComponentBase(t, 2, s, p), records([this](int i) { return TCData(type, i, this); }) {
  // Pins 1 and 2 sit four units either side of the origin; ANCHOR_INDEX places the value label.
  pt[1] = {-4, 0};
  pt[2] = {4, 0};
  pt[ANCHOR_INDEX] = {-3, -1};
  // Parts with a value row also carry the anchor after ANCHOR_INDEX, where drawValue() writes the
  // nick name.
  nAnchors = hasValueRow() ? 2 : 1;
  maxOffset = hasValueRow() ? 40 : 100;
  minOffset = type == COMP_WIRE ? 2 : 4;

  TMainFormBase* mf = mainForm();
  // The admittance array is borrowed from the filter list's pool when one exists; otherwise the
  // part owns an array of MAX_POINTS entries. The destructor tells the two cases apart by
  // ownAdmittance_.
  if (mf && mf->dFiltList) admittance = mf->dFiltList->getComplexArray();
  if (!admittance) {
    ownAdmittance_ = std::make_unique<std::complex<double>[]>(MAX_POINTS);
    admittance = ownAdmittance_.get();
  }

  // The switch picture depends on swmode, so takeSwitchBitmaps() chooses it. A wire has no bitmap.
  // The other kinds take four rotations that alternate horizontal and vertical through r & 1.
  if (type == COMP_SWITCH) {
    takeSwitchBitmaps();
  } else if (type != COMP_WIRE) {
    const Symbol sym = symbolOf(type);
    for (int r = 0; r < 4; ++r) bitmaps[r] = std::make_unique<QImage>(symbolImage(sym, r & 1));
  }
  layout();
}

// Only a borrowed array goes back to the pool; an owned one is freed with ownAdmittance_.
TPassiveComponent::~TPassiveComponent() {
  if (admittance && !ownAdmittance_) {
    TMainFormBase* mf = mainForm();
    if (mf && mf->dFiltList) mf->dFiltList->releaseComplexArray(admittance);
  }
  admittance = nullptr;
}

// One factory serves every passive code, all at COMPONENT_SCALE.
TComponentBase* makePassiveComponent(int code, TGenFilter* project) {
  return new TPassiveComponent(code, COMPONENT_SCALE, project);
}

bool TPassiveComponent::isRLC() const {
  return type == COMP_RESISTOR || type == COMP_INDUCTOR || type == COMP_CAPACITOR;
}

bool TPassiveComponent::hasValueRow() const { return type != COMP_SWITCH && type != COMP_WIRE; }

// Reads the current record's swmode, so it must run again after every change of swmode
// (flipSwitch, load), or the picture shows the old state.
void TPassiveComponent::takeSwitchBitmaps() {
  const Symbol sym = current().swmode ? SYM_SWITCH_CLOSED : SYM_SWITCH_OPEN;
  for (int r = 0; r < 4; ++r) bitmaps[r] = std::make_unique<QImage>(symbolImage(sym, r & 1));
}

// The tolerance side is applied only while the project is in a tolerance run; otherwise this is
// the plain value.
double TPassiveComponent::effectiveValue() const {
  return toleranced(current(), project && project->toleranceRun);
}

// ---- stored variants ----

void TPassiveComponent::storeValues(int i) { records.store(i); }

// Only variants 0 and 1 exist. After a restore the impedance data is loaded again, since the
// restored record may name another file.
void TPassiveComponent::restoreValues(int i) {
  if (i < 0 || i > 1) return;
  records.restore(i);
  if (type == COMP_COMPLEX_Z && current().file && current().file->data) current().file->data->load(std::string());
}

// Drops only the impedance data; the record itself stays until the component goes.
void TPassiveComponent::prepareDelete() {
  // The file data is the heavy part of a record; the rest goes with the component.
  if (current().file) current().file->data.reset();
}

void TPassiveComponent::reloadFiles() {
  if (type == COMP_COMPLEX_Z && current().file && current().file->data) current().file->data->load(std::string());
  TComponentBase::reloadFiles();
}

// ---- computation ----

void TPassiveComponent::compute(const std::complex<double>* jOmega) {
  // Without a grid, an impedance array or an admittance array nothing is written. The count is
  // capped at MAX_POINTS, and only every h-th point is computed.
  if (!jOmega || !zValues || !admittance) return;
  const int n = std::min(getNumPoints(), MAX_POINTS), h = getPointStep();
  const TCData& d = current();
  const double v = effectiveValue();
  using C = std::complex<double>;
  // `now` gathers everything the arrays depend on, so it can be compared with what formed_ (the
  // last computation) and spare_ hold.
  Formed now;
  now.type = type;
  now.n = n;
  now.step = h;
  now.value = v;
  now.ri = d.ri;
  now.esr = d.esr;
  now.loss = d.loss;
  now.swmode = d.swmode;
  now.z = zValues;
  now.y = admittance;
  // The visited points of the grid, compared by their bits.
  auto formedFrom = [&](const Formed& f) {
    // A match needs equal parameters, which include n and h, and a full-sized stored grid. The
    // grid is stored packed: entry k holds the point at i = k*h. The comparison is by bits, so 0.0
    // and -0.0 count as different, while a NaN matches an identical NaN.
    if (!(now == f) || f.grid.size() != std::size_t(MAX_POINTS)) return false;
    const C* g = f.grid.data();
    // Every point visited: the points lie packed alike, so their bytes compare at once.
    if (h == 1) return std::memcmp(jOmega, g, std::size_t(n) * sizeof(C)) == 0;
    std::uint64_t d = 0;
    for (int i = 0, k = 0; i < n; i += h, ++k)
      d |= (std::bit_cast<std::uint64_t>(jOmega[i].real()) ^ std::bit_cast<std::uint64_t>(g[k].real())) |
           (std::bit_cast<std::uint64_t>(jOmega[i].imag()) ^ std::bit_cast<std::uint64_t>(g[k].imag()));
    return d == 0;
  };
  // Same grid and parameters: the arrays still hold these results.
  if (formedFrom(formed_)) return;
  // A tolerance analysis flips the part between two values run after run:
  // the arrays of the other one wait beside and are swapped back in.
  if (project && project->toleranceRun && d.tolEnable && isRLC()) {
    if (formedFrom(spare_)) {
      std::swap_ranges(zValues, zValues + n, spareZ_.begin());
      std::swap_ranges(admittance, admittance + n, spareY_.begin());
      std::swap(formed_, spare_);
      return;
    }
    spareZ_.assign(zValues, zValues + n);
    spareY_.assign(admittance, admittance + n);
    spare_ = std::move(formed_);
    formed_ = Formed();
  } else if (!spareZ_.empty()) {
    spare_ = Formed();
    spareZ_ = {};
    spareY_ = {};
  }
  // The grid buffer is reused through the swap rather than allocated again. Entries past the
  // visited points keep old values but are never compared.
  formed_.grid.resize(std::size_t(MAX_POINTS));
  std::swap(now.grid, formed_.grid);
  formed_ = std::move(now);
  for (int i = 0, k = 0; i < n; i += h, ++k) formed_.grid[std::size_t(k)] = jOmega[i];
  auto put = [&](int i, C z, C y) {
    zValues[i] = z;
    admittance[i] = y;
  };
  // One loop per kind: the kind does not change along the grid.
  switch (type) {
    // Closed: 1 mΩ and 1000 S. Open: OPEN_Z and its inverse.
    case COMP_SWITCH:
      for (int i = 0; i < n; i += h) {
        if (d.swmode)
          put(i, 0.001, 1000.0);
        else
          put(i, OPEN_Z, 1.0 / OPEN_Z);
      }
      break;
    case COMP_WIRE:
      // A wire still gets a near-zero impedance, though stampPass() keeps it out of the solver.
      for (int i = 0; i < n; i += h) put(i, 1e-9, 1e9);
      break;
    case COMP_RESISTOR: {
      // Zero becomes 1 nΩ so that 1/r stays finite; negative resistances pass through, since the
      // popup allows them for resistors.
      const double r = v == 0 ? 1e-9 : v;
      for (int i = 0; i < n; i += h) put(i, r, 1.0 / r);
      break;
    }
    case COMP_INDUCTOR: {
      // Only the imaginary part of jOmega is used: z = ri + jωL. ri of 0 becomes 1 µΩ so that z is
      // never zero at ω = 0. Example: L = 1 mH at ω = 1000 gives z = 1e-6 + 1.0j.
      const double ri = d.ri == 0 ? 1e-6 : d.ri;
      for (int i = 0; i < n; i += h) {
        const C z(ri, jOmega[i].imag() * v);
        put(i, z, complexDivide(1.0, z));
      }
      break;
    }
    case COMP_CAPACITOR: {
      if (v == 0) {
        // No capacitance is no path, not a division by zero.
        for (int i = 0; i < n; i += h) put(i, OPEN_Z, 1.0 / OPEN_Z);
        break;
      }
      for (int i = 0; i < n; i += h) {
        // 1/(jωC) on the imaginary axis is complexDivide's own result, without its steps.
        const double wc = jOmega[i].imag() * v;
        C z = jOmega[i].real() == 0 && wc > 0 && ordinaryMagnitude(wc) ? C(0.0, -1.0 / wc)
                                                                        : complexDivide(1.0, jOmega[i] * v);
        // ESR adds to the real part. loss is a percentage of the reactance: with z = -1000j and
        // loss 1, 10 Ω is added.
        z.real(z.real() + d.esr - z.imag() * d.loss * 0.01);
        put(i, z, complexDivide(1.0, z));
      }
      break;
    }
    default:
      break;  // the impedance from file is read by the solver from its data
  }
}

TStampPass TPassiveComponent::stampPass() const {
  // The netlist joins a wire's ends; it never reaches the solver.
  return type == COMP_WIRE ? TStampPass::none : TStampPass::admittance;
}

// Indices outside the arrays are ignored. An impedance from file is scaled and inverted as
// conj(z)/|z|², and the tiny real part keeps |z|² from being zero. Other kinds stamp the entry
// compute() last wrote at this index.
void TPassiveComponent::stamp(TAdmittanceMatrix& m, int index, int) {
  if (index < 0 || index >= MAX_POINTS) return;
  if (type == COMP_COMPLEX_Z) {
    const TCData& d = current();
    if (!d.file || !d.file->data) return;
    std::complex<double> z = d.file->scale * d.file->data->values[index];
    z.real(z.real() + 1e-32);
    const double m2 = z.real() * z.real() + z.imag() * z.imag();
    m.addAdmittance(*this, 1, 2, {z.real() / m2, -z.imag() / m2});
    return;
  }
  if (admittance) m.addAdmittance(*this, 1, 2, admittance[index]);
}

// Null for the kinds whose admittance does not sit in the array: the impedance from file and the
// wire.
const std::complex<double>* TPassiveComponent::plainAdmittance() const {
  return type == COMP_COMPLEX_Z || type == COMP_WIRE ? nullptr : admittance;
}

// Hands the caller the one side flag of a toleranced R, L or C to flip; toleranced() reads it on
// the next compute().
int TPassiveComponent::toleranceSides(bool* sides[MAX_TOLERANCE_SIDES]) {
  if (!isRLC() || !current().tolEnable) return 0;
  sides[0] = &current().tolSideUp;
  return 1;
}

bool TPassiveComponent::wantsSolution() const {
  const TGenSettings* s = settings();
  return s && s->power && s->power->enable;
}

// s is indexed by the node numbers the netlist stored in `nodes`. Index 0 resets the sums to a
// tiny nonzero value and adds nothing, so each sweep that starts at 0 starts afresh. The following
// points add the weighted |V|²/R as power, |V/Z|² as squared current for a coil, or |V|² for a
// capacitor; the 1e-32 terms keep zero values from dividing by zero.
void TPassiveComponent::takeSolution(const std::complex<double>* s, int i) {
  TGenSettings* st = settings();
  if (!s || !st || !st->power || !st->power->enable || i < 0 || i >= MAX_POINTS) return;
  if (i == 0) {
    power = voltageSq = currentSq = 1e-32;
    return;
  }
  const TCData& d = current();
  const std::complex<double> dv = s[nodes[1]] - s[nodes[2]];
  const double w = st->power->weights[i];
  switch (type) {
    case COMP_RESISTOR:
      power += std::norm(dv) * w / (d.val + 1e-32);
      break;
    case COMP_INDUCTOR: {
      const std::complex<double> zl(d.ri + 1e-32, st->jOmega[i].imag() * d.val);
      currentSq += std::norm(dv / zl) * w;
      break;
    }
    case COMP_CAPACITOR:
      voltageSq += std::norm(dv) * w;
      break;
    default:
      break;
  }
}

// ---- values and their display ----

void TPassiveComponent::displayUnitFor(int kind, double value, std::string& name, double& multiplier,
                                       std::string& unit) const {
  // kind may differ from type: ri and ESR are shown in resistor units by passing COMP_RESISTOR.
  // Examples: 4700 Ω gives kOhm with multiplier 1e-3, hence 4.700; 0.001 H gives mH with 1e3; 1e-6
  // F gives uF with 1e6; 2.2e-8 F gives nF, hence 22.
  name.clear();
  multiplier = 1.0;
  // The unit follows the size: a negative value takes that of its magnitude,
  // and 0, which has none, the plain unit; but a coil's or capacitor's series
  // resistance of 0 stays in milliohms, the size one types there.
  value = std::fabs(value);
  const bool zero = value == 0 && kind == type;
  // Assigned once: GCC 12 warns falsely (-Wrestrict) on short literals
  // assigned to the string in many branches.
  const char* u = "";
  switch (kind) {
    case COMP_RESISTOR:
      name = cformat("R%d", num);
      if (zero) u = "Ohm";
      else if (value >= 1e6) multiplier = 1e-6, u = "MOhm";
      else if (value >= 1000) multiplier = 1e-3, u = "kOhm";
      else if (value >= 0.1) multiplier = 1, u = "Ohm";
      else multiplier = 1e3, u = "mOhm";
      break;
    case COMP_INDUCTOR:
      name = cformat("L%d", num);
      if (zero) u = "H";
      else if (value >= 1e6) multiplier = 1e-6, u = "MH";
      else if (value >= 1000) multiplier = 1e-3, u = "kH";
      else if (value >= 10) multiplier = 1, u = "H";
      else if (value >= 0.0001) multiplier = 1e3, u = "mH";
      else if (value >= 1e-7) multiplier = 1e6, u = "uH";
      else multiplier = 1e9, u = "nH";
      break;
    case COMP_CAPACITOR:
      name = cformat("C%d", num);
      if (zero) u = "F";
      else if (value >= 1e6) multiplier = 1e-6, u = "MF";
      else if (value >= 1000) multiplier = 1e-3, u = "kF";
      else if (value >= 0.1) multiplier = 1, u = "F";
      else if (value >= 0.01) multiplier = 1e3, u = "mF";
      else if (value >= 1e-7) multiplier = 1e6, u = "uF";
      else if (value >= 1e-10) multiplier = 1e9, u = "nF";
      else multiplier = 1e12, u = "pF";
      break;
    case COMP_COMPLEX_Z:
      // Its grid row names it by letter and number; the value has no unit.
      name = cformat("Z%d", num);
      break;
    default:
      break;
  }
  unit = u;
}

void TPassiveComponent::displayUnit(std::string& name, double& multiplier, std::string& unit) const {
  displayUnitFor(type, current().val, name, multiplier, unit);
}

void TPassiveComponent::editSteps(double& small, double& large) const {
  const std::uint8_t snap = settings() ? settings()->snapType : 0;
  if (snap == 1) {
    small = 1.2;
    large = 1.44;
    return;
  }
  if (snap == 2) {
    small = 1.13;
    large = 1.13 * 1.13;
    return;
  }
  const double v = current().val;
  const double d = std::pow(10.0, std::trunc(std::log10(std::max(1e-32, std::fabs(v)) + 1e-32)));
  small = 0.02 * d;
  if (v < 1) small *= 0.1;
  if (type == COMP_RESISTOR) small = std::max(small, 0.001);
  if (type == COMP_INDUCTOR) small = std::max(small, 1e-9);
  if (type == COMP_CAPACITOR) small = std::max(small, 1e-12);
  large = 10 * small;
}

// Zero, negative, infinite, NaN or unsnapped values are left alone. m is the mantissa in [1, 10).
// Snap type 2 steps over every second entry. h and l bracket m, and the nearer one by ratio wins.
// Example 5000 with type 1: m = 5.0, the first entry ≥ 5.0 is 5.1, so h = 4.7 and l = 5.1. Then
// 5.1/5.0 = 1.02 is less than 5.0/4.7 = 1.064, so the result is 5100. A mantissa equal to an entry
// keeps that entry.
void TPassiveComponent::snapToSeries(double& value) const {
  const std::uint8_t snap = settings() ? settings()->snapType : 0;
  if (!(value > 0) || !std::isfinite(value) || snap == 0) return;
  const double b = std::pow(10.0, std::floor(std::log10(std::fabs(value) + 1e-32)));
  const double m = value / b;
  const int s = snap == 2 ? 2 : 1;
  int k = 24;
  for (int j = 0; j <= 24; j += s) {
    if (E24_VALUES[j] >= m) {
      k = j;
      break;
    }
  }
  k = std::max(0, k - s);
  const double h = E24_VALUES[k], l = E24_VALUES[k + s];
  value = l / m > m / h ? b * h : b * l;
}

// The negated test also sends NaN to minVal. Each clamp leaves a message naming the part by its
// display name, and the arrays are recomputed afterwards.
void TPassiveComponent::setValueInLimits(double v) {
  std::string name, unit;
  double mult;
  displayUnit(name, mult, unit);
  TCData& d = current();
  if (v > d.maxVal) {
    setPendingMessage(cformat("%s reached upper limit", name));
    v = d.maxVal;
  }
  if (!(v >= d.minVal)) {
    setPendingMessage(cformat("%s reached lower limit", name));
    v = d.minVal;
  }
  d.val = v;
  if (TGenSettings* st = settings()) compute(st->jOmega);
}

// ---- grid row ----

void TPassiveComponent::gridTexts(std::string& name, std::string& value, std::string& unit) const {
  double mult;
  displayUnit(name, mult, unit);
  if (isOptimizing()) name = "*" + name;
  value = cformat("%2.3f", current().val * mult);
}

// Reserves one row for each part with a value row and remembers its number for the key and click
// handlers.
void TPassiveComponent::fillGrid(TStringGrid&, int& row, bool, TGridBox*) {
  if (!hasValueRow()) return;
  // The grid window writes gridTexts() into this row.
  gridRow = row;
  ++row;
}

// Only the left and right arrow keys on this part's row act, and only the small step is used.
// Without snapping 470 becomes 472 on the right arrow. With snap type 1 it becomes 470·1.2 = 564,
// which snaps between 5.6 and 6.2 to 560.
bool TPassiveComponent::gridKeyDown(int row, int key, bool) {
  if (!hasValueRow() || row != gridRow || (key != VK_LEFT && key != VK_RIGHT)) return false;
  double small, large;
  editSteps(small, large);
  const bool factor = settings() && settings()->snapType != 0;
  double& v = current().val;
  if (key == VK_LEFT)
    v = factor ? v / small : v - small;
  else
    v = factor ? v * small : v + small;
  snapToSeries(v);
  if (TGenSettings* st = settings()) compute(st->jOmega);
  return true;
}

// Opens the value popup at the click and marks the project as modified.
bool TPassiveComponent::gridDblClick(int row, int x, int y, QObject*, bool) {
  if (!hasValueRow() || row != gridRow) return false;
  if (TMainFormBase* mf = mainForm()) mf->openValuePopup(this, nullptr, {x, y});
  if (project) project->modified = true;
  return true;
}

// ---- geometry and drawing ----

void TPassiveComponent::layout() {
  // The body spans 4×2 units around pt[0], or 2×4 when the part stands vertically.
  TComponentBase::layout();
  const int ox = pt[0].x, oy = pt[0].y;
  if (rot % 2 == 0)
    bounds = {(ox - 2) * scale, (oy - 1) * scale, (ox + 2) * scale, (oy + 1) * scale};
  else
    bounds = {(ox - 1) * scale, (oy - 2) * scale, (ox + 1) * scale, (oy + 2) * scale};
}

// A passive part has only two orientations, so rot alternates between 0 and 1.
void TPassiveComponent::rotate() {
  rot = (rot + 1) % 2;
  createFont();
}

void TPassiveComponent::drawValue(TCanvas& c, bool) {
  if (!hasValueRow()) return;
  // The canvas font and alignment are restored at the end, so the following drawing is unaffected.
  saveFont = c.font;
  const unsigned align = c.textAlign;
  c.font = labelFont;
  if (isOptimizing()) c.font.weight = 700;
  c.textAlign = TA_LEFT | TA_TOP;

  if (type != COMP_COMPLEX_Z) {
    std::string name, unit;
    double mult;
    displayUnit(name, mult, unit);
    const TCData& d = current();
    const double v = d.val * mult;
    const double size = std::fabs(v);
    // The decimals shrink as the value grows, so about the same number of significant digits
    // shows, within 0..5. With precision 3, 4.7 prints as 4.70, 470 as 470 and 0.005 with 5
    // decimals.
    int decimals = settings() ? settings()->schemaPrecision : 3;
    if (size == 0) {
      // No small digits to show: the plain precision.
    } else if (size < 0.01) decimals += 2;
    else if (size < 0.1) decimals += 1;
    else if (size < 1) decimals += 0;
    else if (size < 10) decimals -= 1;
    else if (size < 100) decimals -= 2;
    else if (size < 1000) decimals -= 3;
    else decimals -= 4;
    decimals = std::clamp(decimals, 0, 5);
    // The format is built first, for example "%s\n%2.2f%s" for 2 decimals, then filled in.
    std::string text = cformat(cformat("%%s\n%%2.%df%%s", decimals), name, v, unit);
    std::string rn, ru;
    double rm;
    // Series resistances show only when nonzero, in resistor units.
    if (type == COMP_INDUCTOR && d.ri != 0) {
      displayUnitFor(COMP_RESISTOR, d.ri, rn, rm, ru);
      text += cformat("\nri=%2.3f%s", d.ri * rm, ru);
    }
    if (type == COMP_CAPACITOR) {
      if (d.esr != 0) {
        displayUnitFor(COMP_RESISTOR, d.esr, rn, rm, ru);
        text += cformat("\nESR=%2.3f%s", d.esr * rm, ru);
      }
      if (d.loss != 0) text += cformat("\nloss=%2.1f%", d.loss);
    }

    // The first drawText only measures the wrapped text; the box is then widened by 10 and placed
    // around the anchor.
    const TPoint a = pointPos(ANCHOR_INDEX);
    const int ax = a.x * scale, ay = a.y * scale;
    TRect box{ax, ay, ax + 6 * scale, ay + 2 * scale};
    c.drawText(box, text, DT_CALCRECT | DT_WORDBREAK);
    box.right += 10;
    const int w = box.width(), h = box.height();
    bool alignRight = false;
    // When vertical, the label is centred on the anchor's height; an anchor at or below the axis
    // puts the label left of it, aligned right. When horizontal, an anchor above the axis lifts
    // the label by its height, so the label ends at the anchor.
    if (rot % 2 == 1) {
      box.top -= h / 2;
      box.bottom -= h / 2;
      // A label on the far side of the axis ends at its anchor.
      if (pt[ANCHOR_INDEX].y >= 0) {
        box.left -= w;
        box.right -= w;
        alignRight = true;
      }
    } else if (pt[ANCHOR_INDEX].y < 0) {
      box.top -= h;
      box.bottom -= h;
    }
    c.drawText(box, text, DT_WORDBREAK | (alignRight ? DT_RIGHT : DT_LEFT));
    textRect = box;
  }

  // The nick name is written bottom-left at the second anchor, and textRect grows to take in that
  // point.
  const TPoint n = pointPos(ANCHOR_INDEX + 1);
  const int nx = n.x * scale, ny = n.y * scale;
  c.textAlign = TA_LEFT | TA_BOTTOM;
  c.textOut(nx, ny, nickName);
  textRect.right = std::max(textRect.right, nx);
  textRect.bottom = std::max(textRect.bottom, ny);

  c.textAlign = align;
  c.font = saveFont;
}

// ---- clicks ----

void TPassiveComponent::postChange(unsigned bits) {
  // Posts WM_VALUE_CHANGED with the update bits to the main form's handle. Nothing is sent without
  // a main form or handle.
  TMainFormBase* mf = mainForm();
  if (QObject* h = mf ? mf->handle() : nullptr) postMessage(h, WM_VALUE_CHANGED, bits, 0);
}

// The switch's picture and arrays follow the new state at once.
void TPassiveComponent::flipSwitch() {
  TCData& d = current();
  d.swmode = d.swmode ? 0 : 1;
  takeSwitchBitmaps();
  if (TGenSettings* st = settings()) compute(st->jOmega);
}

// Any open component dialog closes before the popup opens.
void TPassiveComponent::openValuePopupAt(QObject* control, TPoint at) {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  mf->closeComponentDialog();
  mf->openValuePopup(this, control, at);
}

// Only clicks inside the part on the current page count, and a wire takes none. A switch flips,
// marks the project modified and asks for graphs, a solve and totals. An impedance opens its data
// window, and the other kinds open the value popup at the body's top-left corner.
bool TPassiveComponent::leftClick(QObject* control, int x, int y) {
  if (!contains(x, y) || page != currentPage()) return false;
  if (type == COMP_WIRE) return false;
  if (type == COMP_SWITCH) {
    if (project) project->modified = true;
    flipSwitch();
    postChange(UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS);
    return true;
  }
  const TPoint corner{bounds.left, bounds.top};
  if (type == COMP_COMPLEX_Z)
    openWindowFor(*this, "TComplexZd", control, corner);
  else
    openValuePopupAt(control, corner);
  return true;
}

// Switch and wire have no configuration window.
const char* TPassiveComponent::configWindow() const {
  return type == COMP_RESISTOR    ? "TResConfig"
         : type == COMP_INDUCTOR  ? "TIndConfig"
         : type == COMP_CAPACITOR ? "TCapConfig"
         : type == COMP_COMPLEX_Z ? "TComplexZd"
                                  : nullptr;
}

// Describes the popup edit. The unit is empty only for switch, wire and impedance, which have no
// value to edit. The lower limit admits negative resistances only. The last argument is 1 when
// snapping makes the steps factors. q.value points into the current record, so the popup edits it
// in place.
bool TPassiveComponent::quickValue(TQuickValue& q) {
  std::string name;
  double mult;
  displayUnit(name, mult, q.unit);
  if (q.unit.empty()) return false;  // switch, wire and impedance from file
  double small, large;
  editSteps(small, large);
  const TGenSettings* s = settings();
  q.setBox(55, 57, "%2.3f", popupLowLimit(), 1e30, small, large, s && s->snapType != 0 ? 1 : 0);
  q.scale = mult;
  q.value = &current().val;
  q.window = configWindow();
  return true;
}

// quickValue() runs again so that scale and unit follow the new size. Only typed values are
// snapped to the series.
bool TPassiveComponent::quickValueEdited(bool typed, TQuickValue& q) {
  if (!quickValue(q)) return false;
  if (typed) snapToSeries(current().val);
  if (TGenSettings* s = settings()) compute(s->jOmega);
  return true;
}

// Resistors may go negative; the other kinds stay above zero.
double TPassiveComponent::popupLowLimit() const { return type == COMP_RESISTOR ? -1e30 : 1e-30; }

// A right click flips a switch, as a left click does; the other kinds open their configuration
// window when they have one.
bool TPassiveComponent::rightClick(QObject* control, int x, int y) {
  if (!contains(x, y) || page != currentPage()) return false;
  if (type == COMP_SWITCH) {
    flipSwitch();
    postChange(UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS);
    return true;
  }
  const char* window = configWindow();
  if (!window) return false;
  openWindowFor(*this, window, control, {bounds.left, bounds.top});
  return true;
}

// ---- report ----

void TPassiveComponent::report() {
  // Only R, L and C report. The tolerance column appears when it is enabled and nonzero. Power,
  // current and voltage appear only while the power analysis is on and the sum exceeds 1e-9;
  // current and voltage are the square roots of the weighted sums of squares.
  TMainFormBase* mf = mainForm();
  if (!mf || !isRLC()) return;
  const TCData& d = current();
  std::string name, unit;
  double mult;
  displayUnit(name, mult, unit);
  std::string line = cformat("%s\t%1.3f\t%s", name, d.val * mult, unit);
  if (d.tolEnable && (d.tolUp != 0 || d.tolDown != 0)) line += cformat(" \t+%2.1f/%2.1f%", d.tolUp * 100, d.tolDown * 100);
  TGenSettings* st = settings();
  const bool spectrum = st && st->power && st->power->enable;
  switch (type) {
    case COMP_RESISTOR:
      if (power > 1e-9 && spectrum) line += sizedValue(power, "W");
      break;
    case COMP_INDUCTOR:
      if (d.ri != 0) line += cformat(", ri = %2.4fohm", d.ri);
      if (currentSq > 1e-9 && spectrum) line += sizedValue(std::sqrt(currentSq), "A");
      break;
    case COMP_CAPACITOR:
      if (d.esr != 0) line += cformat(", ESR = %2.4fohm", d.esr);
      if (d.loss != 0) line += cformat(", loss = %2.2f%", d.loss);
      if (voltageSq > 1e-9 && spectrum) line += sizedValue(std::sqrt(voltageSq), "V");
      break;
    default:
      break;
  }
  mf->reportLine(line);
}

// ---- file block ----

void TPassiveComponent::save(TextFile& f) {
  // After the base block, a nested block of key=value lines follows, closed by "  }" and " }";
  // load() stops at the latter. Texts are written as blocks ended by END_OF_STRING, and numbers in
  // %1.9e so that they read back without loss.
  TComponentBase::save(f);
  f.line("  {");
  if (!nickName.empty()) {
    f.line("   nickName=");
    writeText(f, nickName);
    f.line("   %s ", END_OF_STRING);
  }
  const TCData& d = current();
  switch (type) {
    case COMP_SWITCH:
      f.line("   swmode=%d", int(d.swmode));
      break;
    case COMP_WIRE:
      break;
    case COMP_COMPLEX_Z: {
      // The path is stored relative to the project; without file data the text *.txt is written
      // instead.
      std::string path = d.file && d.file->data ? d.file->data->fName : std::string("*.txt");
      if (project) project->makeRelativePath(path);
      f.line("   fileName=");
      writeText(f, path);
      f.line("   %s ", END_OF_STRING);
      f.line("   scale=%1.9e", d.file ? d.file->scale : 1.0);
      break;
    }
    default:
      f.line("   val=%1.9e", d.val);
      f.line("   minVal=%1.9e", d.minVal);
      f.line("   maxVal=%1.9e", d.maxVal);
      f.line("   tol.enable=%d", int(d.tolEnable));
      f.line("   tol.tup=%1.9e", d.tolUp);
      f.line("   tol.tdown=%1.9e", d.tolDown);
      if (type == COMP_INDUCTOR) f.line("   ri=%1.9e", d.ri);
      if (type == COMP_CAPACITOR) {
        f.line("   esr=%1.9e", d.esr);
        f.line("   loss=%1.9e", d.loss);
      }
      break;
  }
  f.line("  }");
  f.line(" }");
}

void TPassiveComponent::load(TextFile& f) {
  // Reads lines up to the block end and ignores any key the kind does not use. A switch reads only
  // swmode, and an impedance its path, made absolute again, and its scale. After the loop a switch
  // refreshes its picture and arrays, and an impedance loads its file.
  TComponentBase::load(f);
  TCData& d = current();
  std::string line;
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) break;
    if (readText(line, f, "nickName", nickName, NICKNAME_LENGTH)) continue;
    if (type == COMP_SWITCH) {
      int m = d.swmode;
      if (readInt(line, "swmode", m)) d.swmode = std::uint8_t(m);
      continue;
    }
    if (type == COMP_COMPLEX_Z) {
      std::string path;
      if (readText(line, f, "fileName", path)) {
        if (project) project->makeAbsolutePath(path);
        if (d.file && d.file->data) d.file->data->fName = path;
        continue;
      }
      if (d.file) readDouble(line, "scale", d.file->scale);
      continue;
    }
    if (!isRLC()) continue;
    if (readDouble(line, "val", d.val)) continue;
    if (readDouble(line, "minVal", d.minVal)) continue;
    if (readDouble(line, "maxVal", d.maxVal)) continue;
    bool b = d.tolEnable;
    if (readBool(line, "tol.enable", b)) {
      d.tolEnable = b;
      continue;
    }
    if (readDouble(line, "tol.tup", d.tolUp)) continue;
    if (readDouble(line, "tol.tdown", d.tolDown)) continue;
    if (type == COMP_INDUCTOR && readDouble(line, "ri", d.ri)) continue;
    if (type == COMP_CAPACITOR && readDouble(line, "esr", d.esr)) continue;
    if (type == COMP_CAPACITOR && readDouble(line, "loss", d.loss)) continue;
  }
  if (type == COMP_SWITCH) {
    takeSwitchBitmaps();
    if (TGenSettings* st = settings()) compute(st->jOmega);
  }
  if (type == COMP_COMPLEX_Z && d.file && d.file->data) d.file->data->load(std::string());
}

void registerPassiveKinds() {
  // R, L and C share one set of traits and differ only in name, palette button and report order.
  // The switch gets its own traits, the wire takes the netlist role that joins its two ends, and
  // the impedance rotates only in preview.
  TKindTraits rlc;
  rlc.lists = LIST_RLC;
  rlc.computeCount = 1;
  rlc.takesSolution = true;
  rlc.passive = true;
  rlc.rotation = TRotation::any;
  rlc.reportHeading = "Passive components:";
  TKindTraits resistor = rlc, inductor = rlc, capacitor = rlc;
  resistor.name = "resistor";
  resistor.palette = {0, 3, "ResistorBtn", "R", "Resistor"};
  resistor.reportOrder = 2;
  inductor.name = "inductor";
  inductor.palette = {0, 5, "InductorBtn", "L", "Inductor"};
  inductor.reportOrder = 3;
  capacitor.name = "capacitor";
  capacitor.palette = {0, 4, "CapacitorBtn", "C", "Capacitor"};
  capacitor.reportOrder = 4;
  registerComponentKind(COMP_RESISTOR, makePassiveComponent, resistor);
  registerComponentKind(COMP_INDUCTOR, makePassiveComponent, inductor);
  registerComponentKind(COMP_CAPACITOR, makePassiveComponent, capacitor);
  TKindTraits sw;
  sw.name = "switch";
  sw.computeCount = 1;
  sw.rotation = TRotation::any;
  sw.palette = {0, 11, "SwitchBtn", "Sw", "Switch"};
  registerComponentKind(COMP_SWITCH, makePassiveComponent, sw);
  TKindTraits wire;
  wire.name = "wire";
  wire.netRole = TNetRole::wire;
  wire.rotation = TRotation::any;
  wire.palette = {0, 7, "WireBtn", "Wire", "Wire"};
  registerComponentKind(COMP_WIRE, makePassiveComponent, wire);
  TKindTraits impedance;
  impedance.name = "impedance";
  impedance.rotation = TRotation::previewOnly;
  impedance.palette = {0, 6, "ComplexZBtn", "Z", "Complex impedance (imported from file)"};
  registerComponentKind(COMP_COMPLEX_Z, makePassiveComponent, impedance);
}

}  // namespace trevum
