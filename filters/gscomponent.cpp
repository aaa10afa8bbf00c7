/*
 * Builds the transfer-function block, which owns one instance of each section kind for its whole
 * life and points `section` at the one serving the current record's gsType. Where two types share
 * a section, the low/high-pass or treble/bass flag is set when it is chosen. Grid, key, popup,
 * drawing, report, compute and file calls pass to that section after the block handles its own
 * gain, bypass and type. Store and restore reach every section and then the block's record, and
 * restore chooses the section again because the type may have changed.
 */
#include "filters/gscomponent.h"

#include <algorithm>
#include <cmath>

#include "filters/analogsections.h"
#include "filters/firsection.h"
#include "filters/importedsection.h"
#include "filters/polysection.h"
#include "filters/digitalsections.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/curve.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/solver.h"
#include "model/windowregistry.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// The type names in gsType order, then the window names that FIR::windowName indexes past them.
constexpr const char* TYPE_NAMES[GS_TYPE_COUNT + 5] = {
    "LP filter",
    "HP filter",
    "Peak/Notch",
    "1st order Treble boost",
    "1st order Bass boost",
    "2nd order HP/LP eq",
    "1st order allpass",
    "B(s)/A(s) Matlab analog directform",
    "B(z)/A(z) Matlab digital directform",
    "Transfer function from .txt file",
    "Digital Pole-Zero",
    "Digital Bi-Quad",
    "Digital FIR",
    "Bartlett",
    "Hamming",
    "Blackman",
    "Blackman-Harris 67dB",
    "Blackman-Harris 92dB",
};

// The section that serves each type.
constexpr TGsComponent::ESection SECTION_OF_TYPE[GS_TYPE_COUNT] = {
    TGsComponent::SEC_LPHP,       TGsComponent::SEC_LPHP,           TGsComponent::SEC_PEAKNOTCH,
    TGsComponent::SEC_BOOST,      TGsComponent::SEC_BOOST,          TGsComponent::SEC_HPLPEQ,
    TGsComponent::SEC_ALLPASS1,   TGsComponent::SEC_BAMATLAB,       TGsComponent::SEC_BAMATLAB,
    TGsComponent::SEC_TFUNC_IMPORTED, TGsComponent::SEC_POLEZERO_D, TGsComponent::SEC_BIQUAD_D,
    TGsComponent::SEC_FIR,
};

// Types whose symbol shows no gain line.
bool drawsGain(int t) { return t != 7 && t != 8 && t != 9 && t != 12; }

}  // namespace

std::string gsTypeName(int i) {
  // One-based: gsTypeName(gsType + 1) names a type; 0 or anything past the table gives an empty
  // string.
  return i >= 1 && i <= GS_TYPE_COUNT + 5 ? std::string(TYPE_NAMES[i - 1]) : std::string();
}

// The 1e-10 and 1e10 here are the limits that GsBase::boundsPopup gives the gain.
TGsComponent::TCData::TCData(TComponentBase* owner) : gain(owner, 4, "gain", 1.0, 1e-10, 1e10, "%1.2f", "", "dB", 1) {}

void TGsComponent::TCData::copyFrom(const TCData& d) {
  // Only the gain's value is copied, together with the type and bypass.
  gain.val = d.gain.val;
  gsType = d.gsType;
  bypass = d.bypass;
}

TGsComponent::TGsComponent(int s, TGenFilter* p)
    : TResponseBlock(COMP_GS, s, p, "TGsConfig"), data([this](int) { return TCData(this); }) {

  // Each section is built here once; the low/high-pass section starts as low-pass and serves until
  // selectSection reads the record's type.
  auto lphp = std::make_unique<LpHp>(this);
  lphp->highPass = false;
  sections[SEC_LPHP] = std::move(lphp);
  sections[SEC_PEAKNOTCH] = std::make_unique<PeakNotch>(this);
  sections[SEC_BOOST] = std::make_unique<Boost>(this);
  sections[SEC_HPLPEQ] = std::make_unique<HpLpEQ>(this);
  sections[SEC_ALLPASS1] = std::make_unique<Allpass1>(this);
  sections[SEC_BAMATLAB] = std::make_unique<BAMatlab>(this);
  sections[SEC_TFUNC_IMPORTED] = std::make_unique<TFuncImported>(this);
  sections[SEC_FIR] = std::make_unique<FIR>(this);
  sections[SEC_POLEZERO_D] = std::make_unique<PoleZeroD>(this);
  sections[SEC_BIQUAD_D] = std::make_unique<BiQuadD>(this);
  section = sections[SEC_LPHP].get();

  selectSection();
  updateCurveNames();
  layout();
}

TGsComponent::~TGsComponent() = default;

// The int argument is not used.
TComponentBase* makeGsComponent(int, TGenFilter* project) { return new TGsComponent(COMPONENT_SCALE, project); }

LpHp& TGsComponent::lpHp() { return static_cast<LpHp&>(*sections[SEC_LPHP]); }
PeakNotch& TGsComponent::peakNotch() { return static_cast<PeakNotch&>(*sections[SEC_PEAKNOTCH]); }
Boost& TGsComponent::boost() { return static_cast<Boost&>(*sections[SEC_BOOST]); }
HpLpEQ& TGsComponent::hpLpEQ() { return static_cast<HpLpEQ&>(*sections[SEC_HPLPEQ]); }
Allpass1& TGsComponent::allpass1() { return static_cast<Allpass1&>(*sections[SEC_ALLPASS1]); }
PoleZeroD& TGsComponent::poleZeroD() { return static_cast<PoleZeroD&>(*sections[SEC_POLEZERO_D]); }
BiQuadD& TGsComponent::biQuadD() { return static_cast<BiQuadD&>(*sections[SEC_BIQUAD_D]); }

void TGsComponent::selectSection() {
  const int t = current().gsType;
  // A type outside the table keeps the current section.
  if (t < 0 || t >= GS_TYPE_COUNT) return;
  section = sections[SECTION_OF_TYPE[t]].get();
  if (t == 0 || t == 1) lpHp().highPass = t == 1;
  if (t == 3 || t == 4) boost().treble = t == 3;
}

// ---- values ----

void TGsComponent::storeValues(int i) {
  if (i < 0 || i > 1) return;
  // Every section stores, not only the active one, so a type changed after a store comes back with
  // all sections' values.
  for (auto& sec : sections) sec->storeValues(i);
  data.store(i);
}

void TGsComponent::restoreValues(int i) {
  if (i < 0 || i > 1) return;
  for (auto& sec : sections) sec->restoreValues(i);
  data.restore(i);
  // The restored record may hold another type.
  selectSection();
}

// ---- response ----

void TGsComponent::computeResponse() {
  // A bypassed block passes its input.
  if (current().bypass)
    passAll();
  else
    section->compute();
  // Runs after either path, so the levels follow a bypassed block too.
  fillLevels();
}

void TGsComponent::compute(const std::complex<double>*) { computeResponse(); }

// ---- grid ----

void TGsComponent::fillGrid(TStringGrid& grid, int& row, bool listMode, TGridBox* boxes) {
  section->fillGrid(grid, row, listMode, boxes);
}

bool TGsComponent::gridKeyDown(int row, int key, bool listMode) { return section->gridKeyDown(row, key, listMode); }

bool TGsComponent::gridValuePopup(int row, bool listMode, TParamPopup& r) {
  return section->valuePopup(row, listMode, r);
}

// ---- schematic ----

void TGsComponent::drawValues(TCanvas& c, TPoint& pos) {
  const TComp& g = current().gain;
  if (drawsGain(current().gsType))
    drawValueLine(c, pos, "gain", cformat(g.printFormat(0), levelDb(g.val)), "dB", g.opt && isOptimizing());
  section->draw(c, pos);
}

void TGsComponent::report() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  mf->reportLine(nickName);
  // gsType is zero-based and the name table one-based, hence the + 1.
  mf->reportLine(std::string(" ").append(gsTypeName(current().gsType + 1)).append(section->subTitle()));
  if (current().bypass) mf->reportLine(" Bypassed");
  section->report();
}

// ---- file block ----

void TGsComponent::save(TextFile& f) {
  TActiveComponent::save(f);
  f.line("   {");
  // The type is written by name on a line of its own, closed by END_OF_STRING. It comes before the
  // section's keys so that load selects the section first.
  f.line("    gsType=");
  f.line("%s", gsTypeName(current().gsType + 1));
  f.line("    %s ", END_OF_STRING);
  f.line("    bypass=%d", int(current().bypass));
  current().gain.save(f, "    ");
  section->save(f);
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TGsComponent::load(TextFile& f) {
  TActiveComponent::load(f);
  TCData& d = current();
  std::string line, text;
  // Each line is tried as the type, then as bypass; any other line goes to both the gain and the
  // active section.
  while (f.readLine(line) && !isBlockEnd(line, " }")) {
    if (readText(line, f, "gsType", text, 200)) {
      // The first name that holds the text; none keeps the type.
      for (int t = 0; t < GS_TYPE_COUNT; ++t) {
        // A substring match: "HP filter" gives type 1. Only the type names are searched, not the
        // window names.
        if (std::string_view(TYPE_NAMES[t]).find(text) != std::string_view::npos) {
          d.gsType = static_cast<signed char>(t);
          selectSection();
          break;
        }
      }
      continue;
    }
    if (readBool(line, "bypass", d.bypass)) continue;
    d.gain.load(line, f);
    // The section is the one chosen by the latest gsType line, or the current one before any such
    // line.
    section->load(line, f);
  }
}

void registerGsKind() { registerComponentKind(COMP_GS, makeGsComponent, GS_KIND_TRAITS); }

}  // namespace trevum
