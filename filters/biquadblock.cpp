/*
 * A standalone digital biquad block: its parameters feed TBiquadParams, the shared designs turn
 * them into coefficients, and compute() normalises these, folds in the gain and writes the
 * response over the frequency grid. The block keeps the last a, b and g, so the symbol, the report
 * and the file can show them without designing again. fillGrid lays out the rows through putRow,
 * which advances the shared row field. Grid events then reuse row as a parameter index through
 * paramIndex, with -1 meaning the gain. updateParamList must run after biQuadType or Nf changes,
 * because rows and rowCount_ cache the parameters the sub-type shows.
 */
#include "filters/biquadblock.h"

#include <algorithm>
#include <cmath>

#include "filters/gsbase.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/stringgrid.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

constexpr const char* INDENT = "    ";

}  // namespace

TZephDSPBiQuadComponent::TZephDSPBiQuadComponent(int s, TGenFilter* p)
    : TResponseBlock(COMP_DSP_BIQUAD, s, p, "TZephDSPBiQuadConfig"),
      fo(this, 0, "fo", 1000, 1, 100000, "%1.2f", "", "Hz", 1),
      Q(this, 2, "Q", 0.707, 0.01, 100, "%1.4f", "", "", 1),
      K(this, 4, "K", 2.0, 1e-5, 100000, "%1.2f", "", "dB", 1),
      S(this, 2, "S", 0.5, 0.5, 2, "%1.2f", "", "", 1),
      gain(this, 4, "gain", 1.0, 1e-10, 1e10, "%1.2f", "", "dB", 1) {
  // The row list is built before the first layout so the grid and symbol see the sub-type's
  // parameters; with the defaults (low-pass, Nf 1) that is fo alone.
  updateParamList();
  updateCurveNames();
  layout();
}

// The code argument is ignored; every block is built at COMPONENT_SCALE.
TComponentBase* makeZephDSPBiQuadComponent(int, TGenFilter* project) {
  return new TZephDSPBiQuadComponent(COMPONENT_SCALE, project);
}

TBiquadParams TZephDSPBiQuadComponent::params() {
  TBiquadParams p;
  // Any sub-type outside 0..TYPE_COUNT-1 becomes low-pass, which includes the pole shifter (5) and
  // the allpass (6).
  p.type = biQuadType >= 0 && biQuadType < TYPE_COUNT ? int(biQuadType) : int(BQ_LOWPASS);
  // Any Nf other than 2 is treated as first order.
  p.order = Nf == 2 ? 2 : 1;
  // fp1, Qp1, fp2 and Qp2 stay null, so rows() and drawLines never take their pole-shifter
  // branches for this block.
  p.fo = &fo, p.Q = &Q, p.K = &K, p.S = &S;
  return p;
}

double TZephDSPBiQuadComponent::rate() const {
  const TGenSettings* s = settings();
  return useGlobalFs && s ? s->_fs : _fs;
}

void TZephDSPBiQuadComponent::updateParamList() {
  // Clearing first means slots past the new count never keep pointers left by a previous sub-type.
  std::fill(std::begin(rows), std::end(rows), nullptr);
  rowCount_ = params().rows(rows);
}

// ---- response ----

void TZephDSPBiQuadComponent::compute(const cplx* jOmega) {
  // Without a grid nothing changes, not even the stored a, b and g.
  if (!jOmega) return;
  if (bypass) {
    passAll();
  } else {
    // Only every step-th point up to n is set, the same stride evaluateBiquad writes; starting at
    // unity leaves a flat response when the rate is unusable.
    const int n = std::min(getNumPoints(), MAX_POINTS), step = std::max(1, getPointStep());
    for (int i = 0; i < n; i += step) response[i] = 1.0;
    TBiquadCoeffs c;
    const double fs = rate();
    if (usableRate(fs)) {
      // Uses the block variant of the designs (block = true) and folds gain.val into g.
      c = normaliseBiquad(designBiquad(params().values(fs, true)), gain.val);
      evaluateBiquad(response, jOmega, fs, c);
    }
    // With an unusable rate, c keeps its defaults (g 1, b and a {1, 0, 0}), so the stored design
    // is a unity pass-through that ignores the gain.
    std::copy(c.a, c.a + 3, a);
    std::copy(c.b, c.b + 3, b);
    g = c.g;
  }
  // Runs after both branches, bypassed or not.
  fillLevels();
}

// ---- grid ----

TComp* TZephDSPBiQuadComponent::rowParam(int p) {
  if (p == -1) return &gain;
  return p >= 0 && p < rowCount_ ? rows[p] : nullptr;
}

int TZephDSPBiQuadComponent::paramIndex(int gridRowIn, bool listMode) {
  // In list mode the header sits at gridRow and the gain one row below, so gridRow + 1 maps to -1
  // and gridRow + 2 to parameter 0; for gridRow 5, grid row 8 gives index 1 (Q for a peaking
  // equaliser).
  row = listMode ? gridRowIn - gridRow - 2 : gridRowIn - 1;
  return row;
}

void TZephDSPBiQuadComponent::putRow(TStringGrid& grid, TGridBox* boxes, TComp& p, const std::string& name,
                                     bool listMode) {
  // A parameter whose stepMode is 4 is shown as a level, through levelDb and with the unit dB.
  const bool level = p.stepMode == 4;
  grid.setCell(0, row, name);
  grid.setCell(1, row, cformat(p.printFormat(0), level ? levelDb(p.val) : p.val));
  grid.setCell(2, row, level ? std::string("dB") : p.unit);
  // row is a grid row here, so in list mode rows at or past GRID_BOXES get no box.
  if (boxes && row >= 0 && row < GRID_BOXES) boxes[row].bind(p.opt);
  // Advancing the shared row makes the next putRow write on the line below.
  ++row;
}

void TZephDSPBiQuadComponent::fillGrid(TStringGrid& grid, int& gridRowIn, bool listMode, TGridBox* boxes) {
  const TBiquadParams p = params();
  switch (p.type) {
    case BQ_LOWPASS: caption = cformat("BQ LP %d", Nf); break;
    case BQ_HIGHPASS: caption = cformat("BQ HP %d", Nf); break;
    case BQ_PEQ: caption = "BQ PEQ"; break;
    case BQ_LOW_SHELF: caption = "BQ LoSEQ"; break;
    // Since params() clamps the sub-type, only the high shelf reaches this case.
    default: caption = "BQ HiSEQ"; break;
  }
  if (boxes)
    for (int i = 0; i < GRID_BOXES; ++i) boxes[i].hide();
  row = 0;
  if (listMode) {
    row = gridRowIn + 1;
    gridRow = gridRowIn;
    // A leading "*" marks a block that is being optimised.
    grid.setCell(0, gridRowIn, (isOptimizing() ? "*" : "") + nickName);
    grid.setCell(1, gridRowIn, caption);
    grid.setCell(2, gridRowIn, "");
  }
  putRow(grid, boxes, gain, gain.displayName(listMode, " "), listMode);
  for (int k = 0; k < rowCount_; ++k) putRow(grid, boxes, *rows[k], rows[k]->displayName(listMode, "  "), listMode);
  // Hands the next free row back to the caller; for gridRowIn 5 and a peaking equaliser: header 5,
  // gain 6, fo 7, Q 8, K 9, so gridRowIn becomes 10.
  if (listMode) gridRowIn = row;
}

bool TZephDSPBiQuadComponent::gridKeyDown(int gridRowIn, int key, bool listMode) {
  if (!stepForKey(rowParam(paramIndex(gridRowIn, listMode)), key)) return false;
  // A successful step recomputes the response at once so the plot follows the key.
  if (const TGenSettings* s = settings()) compute(s->jOmega);
  return true;
}

bool TZephDSPBiQuadComponent::gridValuePopup(int gridRowIn, bool listMode, TParamPopup& r) {
  r.param = rowParam(paramIndex(gridRowIn, listMode));
  if (!r.param) return false;
  r.kind = TParamPopup::VALUE;
  r.notifyWindow = notifyWnd;
  // The gain matches none of fo, fp1, fp2 or S, so it gets the steps 1 and 0.1.
  params().popupSteps(r.param, r.largeStep, r.smallStep);
  return true;
}

bool TZephDSPBiQuadComponent::boundsPopup(int gridRowIn, HWND notify, TParamPopup& r) {
  // listMode is not consulted: grid row 0 maps to the gain and row 1 to parameter 0.
  row = gridRowIn - 1;
  r.param = rowParam(row);
  if (!r.param) return false;
  r.kind = TParamPopup::BOUNDS;
  r.notifyWindow = notify;
  // Only the gain's three edits are limited.
  if (r.param == &gain) r.lowLimit = 1e-10, r.highLimit = 1e10;
  return true;
}

// ---- symbol and report ----

TBiquadCoeffs TZephDSPBiQuadComponent::coeffs() const {
  TBiquadCoeffs k;
  std::copy(a, a + 3, k.a);
  std::copy(b, b + 3, k.b);
  k.g = g;
  return k;
}

void TZephDSPBiQuadComponent::drawCoefficients(TCanvas& c, TPoint& pos) { params().drawLines(c, pos, coeffs()); }

void TZephDSPBiQuadComponent::drawValues(TCanvas& c, TPoint& pos) {
  // The gain is drawn in dB and in bold only while it is marked and the block is optimising.
  drawValueLine(c, pos, "gain", cformat(gain.printFormat(0), levelDb(gain.val)), "dB", gain.opt && isOptimizing());
  drawCoefficients(c, pos);
}

void TZephDSPBiQuadComponent::report() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  mf->reportLine(nickName);
  if (bypass) mf->reportLine(" Bypassed");
  // The gain is reported with two decimals, whatever its own print format.
  mf->reportLine(cformat(" gain = %sdB", cformat("%1.2f", levelDb(gain.val))));
  for (const std::string& l : params().reportLines(coeffs())) mf->reportLine(l);
}

// ---- file block ----

void TZephDSPBiQuadComponent::save(TextFile& f) {
  TActiveComponent::save(f);
  f.line("   {");
  f.line("    bypass=%d", int(bypass));
  gain.save(f, INDENT);
  f.line("    biQuadType=%d", int(biQuadType));
  f.line("    Nf=%d", Nf);
  f.line("    useGlobalFs=%d", int(useGlobalFs));
  f.line("    _fs=%1.9e", _fs);
  // load matches each line by its key, so this order is not needed to read the file back.
  for (const TComp* p : {&fo, &Q, &K, &S}) p->save(f, INDENT);
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TZephDSPBiQuadComponent::load(TextFile& f) {
  TActiveComponent::load(f);
  std::string line;
  int v = 0;
  // Lines are read up to the " }" that ends the block.
  while (f.readLine(line) && !isBlockEnd(line, " }")) {
    // The sub-type and the order index the designs' tables.
    if (readInt(line, "biQuadType", v)) {
      // Only the low byte is kept, as a signed char, before the range check; 261 gives 5, which is
      // at TYPE_COUNT and so loads as low-pass.
      const signed char t = static_cast<signed char>(v & 0xff);
      biQuadType = t >= 0 && t < TYPE_COUNT ? t : static_cast<signed char>(BQ_LOWPASS);
    } else if (readInt(line, "Nf", v)) {
      // Any stored Nf other than 2 loads as first order.
      Nf = v == 2 ? 2 : 1;
    } else if (!readBool(line, "bypass", bypass) && !readBool(line, "useGlobalFs", useGlobalFs) &&
               !readDouble(line, "_fs", _fs)) {
      // A line matching none of the block's keys is offered to every parameter in turn.
      for (TComp* p : {&gain, &fo, &Q, &K, &S}) p->load(line, f);
    }
  }
  // The sub-type and the order may have changed, so the cached rows are rebuilt.
  updateParamList();
}

void registerBiquadBlockKind() { registerComponentKind(COMP_DSP_BIQUAD, makeZephDSPBiQuadComponent, BIQUAD_KIND_TRAITS); }

}  // namespace trevum
