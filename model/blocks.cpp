#include "model/blocks.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "model/componentarray.h"
#include "model/constants.h"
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

void stroke(TCanvas& c, int x0, int y0, int x1, int y1) {
  c.moveTo(x0, y0);
  c.lineTo(x1, y1);
}

// Symbols are odd-sized and centred on the origin, drawn at rotation 0 and
// turned for the others; leads run from the body to the image's edges so
// the opaque image covers the lead lines under the body.
enum Symbol { SYM_GAIN, SYM_SUM2, SYM_SUM3, SYM_DELAY, SYM_COUNT };

QImage paintSymbol(Symbol s) {
  switch (s) {
    case SYM_GAIN: {
      // A triangle pointing to the output on the right.
      TImageCanvas c(25, 25);
      stroke(c, 0, 12, 3, 12);
      stroke(c, 21, 12, 25, 12);
      c.polygon({{3, 2}, {22, 12}, {3, 22}});
      return c.image();
    }
    case SYM_SUM2:
    case SYM_SUM3: {
      // A circle with a plus; leads to the output (right) and the inputs.
      TImageCanvas c(25, 25);
      stroke(c, 21, 12, 25, 12);
      stroke(c, 12, 0, 12, 4);
      stroke(c, 12, 21, 12, 25);
      if (s == SYM_SUM3) stroke(c, 0, 12, 4, 12);
      c.ellipse(3, 3, 22, 22);
      stroke(c, 8, 12, 17, 12);
      stroke(c, 12, 8, 12, 17);
      return c.image();
    }
    case SYM_DELAY: {
      // A box with an arrow along the time axis.
      TImageCanvas c(25, 15);
      stroke(c, 0, 7, 3, 7);
      stroke(c, 22, 7, 25, 7);
      c.rectangle(2, 1, 23, 14);
      stroke(c, 6, 7, 19, 7);
      c.polyline({{15, 4}, {18, 7}, {15, 10}});
      return c.image();
    }
    default:
      return QImage();
  }
}

// The symbol at rotation r, painted once.
const QImage& symbolImage(Symbol s, int r) {
  static QImage cache[SYM_COUNT][4];
  QImage* img = cache[s];
  if (img[0].isNull()) {
    img[0] = paintSymbol(s);
    for (int k = 1; k < 4; ++k) img[k] = quarterTurn(img[k - 1]);
  }
  return img[std::clamp(r, 0, 3)];
}

void takeBitmaps(TComponentBase& c, Symbol s) {
  for (int r = 0; r < 4; ++r) c.bitmaps[r] = std::make_unique<QImage>(symbolImage(s, r));
}

// The square of 2 grid units each side of the origin, in pixels.
TRect boundsOf(const TComponentBase& c) {
  const TPoint o = c.pt[0];
  const int s = c.scale;
  return {(o.x - 2) * s, (o.y - 2) * s, (o.x + 2) * s, (o.y + 2) * s};
}

// The two-line value label of a gain or delay block at text anchor 0:
// measured first by its first line and then whole, moved off the block by
// the rotation and the side the anchor lies on.
void drawValueLabel(TComponentBase& b, TCanvas& c, const std::string& text) {
  b.saveFont = c.font;
  c.font = b.labelFont;
  if (b.isOptimizing()) c.font.weight = 700;

  const TPoint a = b.pointPos(ANCHOR_INDEX);
  const int s = b.scale, ax = a.x * s, ay = a.y * s;
  TRect box{ax, ay, ax + 6 * s, ay + 2 * s};
  c.drawText(box, text.substr(0, text.find('\n')), DT_CALCRECT | DT_WORDBREAK);
  c.drawText(box, text, DT_CALCRECT | DT_WORDBREAK);
  const int h = box.height();
  unsigned format = DT_WORDBREAK | DT_LEFT;
  if (b.rot == 1 || b.rot == 3) {
    box.top -= h / 2;
    box.bottom -= h / 2;
    if (b.pt[ANCHOR_INDEX].y >= 0) format = DT_WORDBREAK | DT_RIGHT;
  } else if (b.pt[ANCHOR_INDEX].y < 0) {
    box.top -= h;
    box.bottom -= h;
  }
  c.drawText(box, text, format);
  b.textRect = box;

  c.font.weight = 400;
  c.font = b.saveFont;
}

// Re in the label and grid formats: fixed within 0.01 .. 100, else exponent.
std::string gainValueText(double re) {
  const double a = std::fabs(re);
  return cformat(a >= 0.01 && a < 100 ? "%1.5f" : "%1.4e", re);
}

bool onCurrentPage(TComponentBase& c, int x, int y) { return c.contains(x, y) && c.page == c.currentPage(); }

void readToBlockEnd(TextFile& f) {
  std::string line;
  while (f.readLine(line) && !isBlockEnd(line, " }")) {
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// What gain and delay share

template <class Base, class Data>
void TValueBlock<Base, Data>::layout() {
  Base::layout();
  this->bounds = boundsOf(*this);
}

template <class Base, class Data>
void TValueBlock<Base, Data>::rotate() {
  this->rot = (this->rot + 1) % 4;
  this->createFont();
}

template <class Base, class Data>
bool TValueBlock<Base, Data>::gridDblClick(int row, int x, int y, QObject*, bool) {
  if (row < 0 || row != this->gridRow) return false;
  if (TMainFormBase* mf = this->mainForm()) mf->openValuePopup(this, nullptr, {x, y});
  return true;
}

template class TValueBlock<TActiveComponent, TGainData>;
template class TValueBlock<TComponentBase, TDelayData>;

// ---------------------------------------------------------------------------
// Gain

TGainData::TGainData(TComponentBase* owner)
    : re(owner, 5, "Re", 1.0, -1e32, 1e32, "%1.5f", "%1.4e", "", 1.0),
      im(owner, 5, "Im", 0.0, -1e32, 1e32, "%1.5f", "%1.4e", "", 1.0) {
  im.opt = false;
}

TGainComponent::TGainComponent(int s, TGenFilter* p) : TValueBlock(COMP_GAIN, 2, s, p) {
  pt[1] = {-3, 0};
  pt[2] = {3, 0};
  nAnchors = 1;
  pt[ANCHOR_INDEX] = {-4, -2};
  rot = 0;
  maxOffset = 40;
  takeBitmaps(*this, SYM_GAIN);
  updateCurveNames();
  layout();
}

TGainComponent::~TGainComponent() = default;

TComponentBase* makeGainComponent(int, TGenFilter* project) { return new TGainComponent(COMPONENT_SCALE, project); }


bool TGainComponent::quickValue(TQuickValue& q) {
  q.setBox(70, 72, "%1.4e", -1e32, 1e30, 1.05, 1.2, 1);
  q.value = &current().re.val;
  return true;
}

std::string TGainComponent::labelText() const {
  return cformat("G%d\n", num) + gainValueText(current().re.val);
}

void TGainComponent::draw(TCanvas& c, bool editMode) {
  TComponentBase::draw(c, editMode);
  if (page != currentPage()) return;
  drawValueLabel(*this, c, labelText());
}

bool TGainComponent::leftClick(QObject* control, int x, int y) {
  if (!onCurrentPage(*this, x, y)) return false;
  // A gain with an imaginary part needs the window that shows both parts.
  if (current().im.val != 0) {
    openWindowFor(*this, "TGainConfig", control, {x, y});
  } else if (TMainFormBase* mf = mainForm()) {
    mf->closeComponentDialog();
    mf->openValuePopup(this, control, {x, y});
  }
  return true;
}

bool TGainComponent::rightClick(QObject* control, int x, int y) {
  if (!onCurrentPage(*this, x, y)) return false;
  openWindowFor(*this, "TGainConfig", control, {bounds.left, bounds.top});
  return true;
}

void TGainComponent::report() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  mf->reportLine(nickName);
  mf->reportLine(cformat(" value = %2.5f", current().re.val));
}

void TGainComponent::gridTexts(std::string& name, std::string& value, std::string& unit) const {
  name = cformat(isOptimizing() ? "*G%d" : "G%d", num);
  value = gainValueText(current().re.val);
  unit.clear();
}

void TGainComponent::fillGrid(TStringGrid&, int& row, bool, TGridBox*) {
  // The grid window writes gridTexts() into this row.
  gridRow = row;
  ++row;
}

bool TGainComponent::gridKeyDown(int row, int key, bool) {
  if (row < 0 || row != gridRow || (key != VK_LEFT && key != VK_RIGHT)) return false;
  double small, large;
  double& re = current().re.val;
  valueSteps(re, small, large);
  re += key == VK_LEFT ? -small : small;
  return true;
}

void TGainComponent::save(TextFile& f) {
  TActiveComponent::save(f);
  f.line("   {");
  current().re.save(f, "    ");
  current().im.save(f, "    ");
  f.line("   }");
  f.line("  }");
  f.line(" }");
}

void TGainComponent::load(TextFile& f) {
  TActiveComponent::load(f);
  std::string line;
  while (f.readLine(line) && !isBlockEnd(line, " }")) {
    current().re.load(line, f);
    current().im.load(line, f);
  }
}

void TGainComponent::takeSolution(const std::complex<double>* s, int i) {
  voltageIndex = nodes[2];
  TActiveComponent::takeSolution(s, i);
}

void TGainComponent::updateCurveNames() {
  nickName = cformat("G%d", num);
  TActiveComponent::updateCurveNames();
}

void TGainComponent::stamp(TAdmittanceMatrix& m, int, int row) {
  m.addInputConductance(*this, 1);
  if (row == 0) return;
  const int in = m.rowOf(*this, 1), out = m.rowOf(*this, 2);
  if (out == 0) {
    // An output on ground is shorted: no equation, and the current reads 0.
    m.set(row, row, 1.0);
    return;
  }
  // The output current enters the output node's balance, and the block's own
  // row holds V(out) - G·V(in) = 0. Entries that other blocks write into the
  // output node's row therefore do not depend on the list order.
  m.add(out, row, 1.0);
  m.add(row, out, 1.0);
  m.add(row, in, -gain());
}

// ---------------------------------------------------------------------------
// Sums

TSumComponent::TSumComponent(int t, int inputs, int s, TGenFilter* p) : TComponentBase(t, inputs + 1, s, p) {
  pt[1] = {2, 0};
  pt[2] = {0, -2};
  pt[3] = {0, 2};
  if (inputs == 3) pt[4] = {-2, 0};
  nAnchors = 0;
  rot = 0;
  maxOffset = 40;
  takeBitmaps(*this, inputs == 3 ? SYM_SUM3 : SYM_SUM2);
  layout();
}

TSum2Component::TSum2Component(int s, TGenFilter* p) : TSumComponent(COMP_SUM2, 2, s, p) {}
TSum3Component::TSum3Component(int s, TGenFilter* p) : TSumComponent(COMP_SUM3, 3, s, p) {}

TComponentBase* makeSum2Component(int, TGenFilter* project) { return new TSum2Component(COMPONENT_SCALE, project); }
TComponentBase* makeSum3Component(int, TGenFilter* project) { return new TSum3Component(COMPONENT_SCALE, project); }

void TSumComponent::layout() {
  const TPoint o = pt[0];
  for (int i = 1; i <= pinCount(); ++i) {
    // The inputs 2 and 3 come in along the block's other axis.
    const bool across = i == 2 || i == 3;
    const TPoint a = rotatePoint(pt[i].x, pt[i].y);
    const TPoint b = across ? rotatePoint(0, pt[i].y) : rotatePoint(pt[i].x, 0);
    const TPoint c = rotatePoint(0, 0);
    leads[i][0] = {o.x + a.x, o.y + a.y};
    leads[i][1] = {o.x + b.x, o.y + b.y};
    leads[i][2] = {o.x + c.x, o.y + c.y};
    leadCount[i] = 3;
  }
  bounds = boundsOf(*this);
}

void TSumComponent::rotate() {
  rot = (rot + 1) % 4;
  createFont();
}

void TSumComponent::save(TextFile& f) {
  TComponentBase::save(f);
  f.line("  {");
  f.line("  }");
  f.line(" }");
}

void TSumComponent::load(TextFile& f) {
  TComponentBase::load(f);
  readToBlockEnd(f);
}

void TSumComponent::stamp(TAdmittanceMatrix& m, int, int) {
  const int inputs = pinCount() - 1;
  for (int k = 2; k <= inputs + 1; ++k) m.addInputConductance(*this, k);
  const int out = m.rowOf(*this, 1);
  // Cleared first and then summed, so two inputs on one node count twice.
  for (int k = 2; k <= inputs + 1; ++k) m.set(out, m.rowOf(*this, k), 0.0);
  for (int k = 2; k <= inputs + 1; ++k) m.add(out, m.rowOf(*this, k), -1.0);
  m.set(out, out, 1.0);
}

// ---------------------------------------------------------------------------
// Delay

TDelayComponent::TDelayComponent(int s, TGenFilter* p) : TValueBlock(COMP_DELAY, 2, s, p) {
  pt[1] = {-2, 0};
  pt[2] = {2, 0};
  nAnchors = 1;
  pt[ANCHOR_INDEX] = {-4, -1};
  rot = 0;
  maxOffset = 40;
  takeBitmaps(*this, SYM_DELAY);

  TMainFormBase* mf = mainForm();
  if (mf && mf->dFiltList) response = mf->dFiltList->getComplexArray();
  if (!response) {
    ownResponse_ = std::make_unique<std::complex<double>[]>(MAX_POINTS);
    response = ownResponse_.get();
  }
  // A pooled array holds what its last user left; until the first
  // computation the block passes its input unchanged.
  std::fill(response, response + MAX_POINTS, cplx(1.0, 0.0));
  layout();
}

TDelayComponent::~TDelayComponent() {
  if (response && !ownResponse_) {
    TMainFormBase* mf = mainForm();
    if (mf && mf->dFiltList) mf->dFiltList->releaseComplexArray(response);
  }
  response = nullptr;
}

TComponentBase* makeDelayComponent(int, TGenFilter* project) { return new TDelayComponent(COMPONENT_SCALE, project); }

bool TDelayComponent::quickValue(TQuickValue& q) {
  q.setBox(70, 72, "%1.4e", 1e-32, 1e32, 1.05, 1.2, 1);
  q.value = &current().delay;
  return true;
}

bool TDelayComponent::quickValueEdited(bool typed, TQuickValue&) {
  if (typed)
    if (TGenSettings* s = settings()) computeResponse(*s);
  return false;
}


namespace {
// The settings' sample rate when it can be divided by.
bool usableRate(const TGenSettings* s) { return s && s->_fs > 0 && std::isfinite(s->_fs); }
}  // namespace

double TDelayComponent::effectiveDelay() const {
  const TCData& d = current();
  if (!d.useGlobalFs) return d.delay;
  const TGenSettings* s = settings();
  return usableRate(s) ? 1.0 / s->_fs : 0.0;
}

void TDelayComponent::computeResponse(const TGenSettings& s) {
  TCData& d = current();
  d.fs = d.delay != 0 ? 1.0 / d.delay : 0.0;
  double w = -6.28318530718 * d.delay;
  // A rate of 0 read from a file stands for no delay, not a division by zero.
  if (d.useGlobalFs) w = usableRate(&s) ? -6.28318530718 / s._fs : 0.0;
  const int n = std::min(getNumPoints(), MAX_POINTS), h = getPointStep();
  for (int i = 0; i < n; i += h) {
    double theta = w * s.freq[i];
    // Whole turns off, towards zero, so large angles keep their accuracy.
    const double turns = 6.28318530718 * std::trunc(std::fabs(theta) * 0.15915494309188485);
    theta += theta < 0 ? turns : -turns;
    response[i] = {std::cos(theta), std::sin(theta)};
  }
}

void TDelayComponent::compute(const std::complex<double>*) {
  if (TGenSettings* s = settings()) computeResponse(*s);
}

std::string TDelayComponent::labelText() const { return cformat("D%d\n%1.4e", num, effectiveDelay()); }

void TDelayComponent::draw(TCanvas& c, bool editMode) {
  TComponentBase::draw(c, editMode);
  if (page != currentPage() || !showDelay) return;
  drawValueLabel(*this, c, labelText());
}

bool TDelayComponent::leftClick(QObject* control, int x, int y) {
  if (!onCurrentPage(*this, x, y)) return false;
  openWindowFor(*this, "TDelayConfig", control, {bounds.left, bounds.top});
  return true;
}

bool TDelayComponent::rightClick(QObject* control, int x, int y) { return leftClick(control, x, y); }

void TDelayComponent::report() {
  TMainFormBase* mf = mainForm();
  if (!mf) return;
  const TGenSettings* s = settings();
  double us = 1e6 * current().delay;
  if (current().useGlobalFs) us = usableRate(s) ? 1e6 / s->_fs : 0.0;
  mf->reportLine(cformat("D%d", num));
  mf->reportLine(cformat(" delay = %2.2f", us));
}

void TDelayComponent::gridTexts(std::string& name, std::string& value, std::string& unit) const {
  name = cformat("D%d", num);
  value = cformat("%1.4e", current().delay);
  unit.assign(1, 's');  // GCC 12 warns falsely (-Wrestrict) on assigning a short literal here
}

void TDelayComponent::fillGrid(TStringGrid&, int& row, bool, TGridBox*) {
  // A delay of one sample period has nothing to edit.
  if (current().useGlobalFs) {
    gridRow = -1;
    return;
  }
  // The grid window writes gridTexts() into this row.
  gridRow = row;
  ++row;
}

bool TDelayComponent::gridKeyDown(int row, int key, bool) {
  if (row < 0 || row != gridRow || (key != VK_LEFT && key != VK_RIGHT)) return false;
  double small, large;
  double& d = current().delay;
  valueSteps(d, small, large);
  d += key == VK_LEFT ? -small : small;
  if (TGenSettings* s = settings()) computeResponse(*s);
  return true;
}

void TDelayComponent::save(TextFile& f) {
  TComponentBase::save(f);
  const TCData& d = current();
  f.line("  {");
  f.line("   delay=%1.9e", d.delay);
  f.line("   fs=%1.9e", d.fs);
  f.line("   useGlobalFs=%d", int(d.useGlobalFs));
  f.line("   showDelay=%d", int(showDelay));
  f.line("  }");
  f.line(" }");
}

void TDelayComponent::load(TextFile& f) {
  TComponentBase::load(f);
  TCData& d = current();
  std::string line;
  while (f.readLine(line) && !isBlockEnd(line, " }")) {
    if (readDouble(line, "delay", d.delay) || readDouble(line, "fs", d.fs) ||
        readBool(line, "useGlobalFs", d.useGlobalFs))
      continue;
    readBool(line, "showDelay", showDelay);
  }
}

void TDelayComponent::stamp(TAdmittanceMatrix& m, int index, int) {
  if (index < 0 || index >= MAX_POINTS) return;
  m.stampTransfer(*this, response[index]);
}

void registerBlockKinds() {
  TKindTraits sum2;
  sum2.name = "sum2";
  sum2.rotation = TRotation::any;
  sum2.palette = {1, 3, "Sum2Btn", "Sum2", "Sum 2"};
  registerComponentKind(COMP_SUM2, makeSum2Component, sum2);
  TKindTraits sum3;
  sum3.name = "sum3";
  sum3.rotation = TRotation::any;
  sum3.palette = {1, 4, "Sum3Btn", "Sum3", "Sum 3"};
  registerComponentKind(COMP_SUM3, makeSum3Component, sum3);
  TKindTraits delay;
  delay.name = "delay";
  delay.lists = LIST_DELAYS;
  // Its compute is its response with the project's settings.
  delay.computeCount = 1;
  delay.equationOutput = true;
  delay.rotation = TRotation::any;
  delay.palette = {1, 5, "TDelayBtn", "T", "T delay"};
  delay.reportOrder = 13;
  delay.reportHeading = "Delay units:";
  registerComponentKind(COMP_DELAY, makeDelayComponent, delay);
  TKindTraits gain;
  gain.name = "gain";
  gain.lists = LIST_GAINS | LIST_CURVE_OWNERS | LIST_BLOCKS | LIST_SOURCES;
  gain.rotation = TRotation::any;
  gain.palette = {1, 6, "GainBtn", "Gain", "Gain (output buffer)"};
  gain.reportOrder = 14;
  gain.reportHeading = "Gain stages:";
  registerComponentKind(COMP_GAIN, makeGainComponent, gain);
}

}  // namespace trevum
