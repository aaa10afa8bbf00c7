/*
 * Implements the grid, key, popup, symbol and report behaviour shared by the sections, and the
 * fixed-list variant driven by rows(). fillGrid writes the list heading when asked and the gain
 * row, and leaves `row` at the next free grid row. On a key or popup event the base turns the grid
 * row into a parameter index in `row`, -1 for the gain, and GsParamSection reads it after the base
 * call declines. Types 7, 8 and 12 write no grid rows and report no gain.
 */
#include "filters/gsbase.h"

#include <algorithm>

#include "filters/gscomponent.h"
#include "model/componentbase.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// Types without a gain row: the coefficient texts and the FIR.
bool hasGainRow(int gsType) { return gsType != 7 && gsType != 8 && gsType != 12; }

}  // namespace

TComp& GsBase::gain() const { return owner->current().gain; }

TGenSettings* GsBase::grid() const { return owner->settings(); }

// Null unless the gain's opt flag is set, so an unmarked gain takes no optimizer position.
TComp* GsBase::optGain() const { return gain().opt ? &gain() : nullptr; }

void GsBase::reportLine(const std::string& line) const {
  // Without a main form the line is dropped.
  if (TMainFormBase* mf = owner->mainForm()) mf->reportLine(line);
}

// ---- grid ----

std::string GsBase::rowName(const TComp& p, bool listMode) { return p.displayName(listMode, "  "); }

std::string GsBase::valueText(const TComp& p, const std::string& format) {
  const std::string& f = format.empty() ? p.printFormat(0) : format;
  return cformat(f, p.stepMode == 4 ? levelDb(p.val) : p.val);
}

std::string GsBase::unitText(const TComp& p) { return p.stepMode == 4 ? std::string("dB") : p.unit; }

void GsBase::putRow(TStringGrid& g, TGridBox* boxes, TComp& p, const std::string& name, const std::string& value,
                    const std::string& unit, bool showBox) {
  g.setCell(0, row, name);
  g.setCell(1, row, value);
  g.setCell(2, row, unit);
  // A row outside the box array gets its text but no box.
  if (boxes && row >= 0 && row < GRID_BOXES) {
    boxes[row].bind(p.opt);
    if (!showBox) boxes[row].hide();
  }
  ++row;
}

void GsBase::putParam(TStringGrid& g, TGridBox* boxes, bool listMode, const TParamRow& r) {
  putRow(g, boxes, *r.param, r.gridName.empty() ? rowName(*r.param, listMode) : r.gridName, valueText(*r.param),
         unitText(*r.param));
}

void GsBase::endRows(int& gridRow, bool listMode, TGridBox* boxes) {
  if (boxes)
    for (int i = std::max(row, 0); i <= 15; ++i) boxes[i].hide();
  if (listMode) gridRow = row;
}

void GsBase::fillGrid(TStringGrid& g, int& gridRow, bool listMode, TGridBox* boxes) {
  // A section without a gain row writes nothing here, not even the list heading.
  if (!hasGainRow(owner->current().gsType)) return;
  row = 0;
  // Every box is hidden first; putRow shows again each box it binds.
  if (boxes)
    for (int i = 0; i < GRID_BOXES; ++i) boxes[i].hide();
  if (listMode) {
    // The heading takes gridRow, the gain follows at gridRow + 1, and owner->gridRow keeps the
    // heading row for paramIndex.
    row = gridRow + 1;
    owner->gridRow = gridRow;
    g.setCell(0, gridRow, (owner->isOptimizing() ? "*" : "") + owner->nickName);
    g.setCell(1, gridRow, caption);
    g.setCell(2, gridRow, "");
  }
  TComp& k = gain();
  putRow(g, boxes, k, k.displayName(listMode, " "), valueText(k), "dB");
}

int GsBase::paramIndex(int gridRow, bool listMode) {
  // Example: with the heading at 10, row 11 gives -1 (the gain) and row 12 gives parameter 0;
  // outside list mode row 0 is the gain and row 1 is parameter 0.
  row = listMode ? gridRow - owner->gridRow - 2 : gridRow - 1;
  return row;
}

bool GsBase::stepParam(TComp& p, int key) {
  if (key == TComponentBase::VK_LEFT)
    p.stepDown();
  else if (key == TComponentBase::VK_RIGHT)
    p.stepUp();
  else
    return false;
  // The block recomputes only after a step; other keys change nothing.
  owner->computeResponse();
  return true;
}

bool GsBase::gridKeyDown(int gridRow, int key, bool listMode) {
  // Runs paramIndex first, so `row` holds the index even when the gain is not the row.
  return paramIndex(gridRow, listMode) == -1 && stepParam(gain(), key);
}

TComponentBase* GsBase::block() const { return owner; }

void GsBase::describeValuePopup(TParamPopup& r, TComp& p, double largeStep, double smallStep,
                                const std::string& format, double displayScale) const {
  r.kind = TParamPopup::VALUE;
  r.param = &p;
  r.notifyWindow = owner->notifyWnd;
  r.largeStep = largeStep;
  r.smallStep = smallStep;
  r.format = format;
  r.displayScale = displayScale;
}

void GsBase::describeBoundsPopup(TParamPopup& r, TComp& p, HWND notify, double lo, double hi) {
  r.kind = TParamPopup::BOUNDS;
  r.param = &p;
  r.notifyWindow = notify;
  r.lowLimit = lo;
  r.highLimit = hi;
}

bool GsBase::valuePopup(int gridRow, bool listMode, TParamPopup& r) {
  if (paramIndex(gridRow, listMode) != -1) return false;
  describeValuePopup(r, gain(), 1.0, 0.1);
  return true;
}

bool GsBase::boundsPopup(int gridRow, HWND notify, TParamPopup& r) {
  // Uses the mapping outside list mode, where grid row 0 is the gain; the limits match the bounds
  // the block's gain is built with.
  row = gridRow - 1;
  if (row != -1) return false;
  describeBoundsPopup(r, gain(), notify, 1e-10, 1e10);
  return true;
}

// ---- symbol and report ----

void drawValueLine(TCanvas& c, TPoint& pos, const std::string& name, const std::string& value,
                   const std::string& unit, bool bold) {
  // The canvas's alignment and font weight are saved and put back, so the caller's settings
  // survive the line.
  const unsigned align = c.textAlign;
  const int weight = c.font.weight;
  c.textAlign = TA_LEFT | TA_TOP;
  c.textOut(pos.x, pos.y, name);
  if (bold) c.font.weight = 700;
  c.textAlign = TA_RIGHT | TA_TOP;
  c.textOut(pos.x + 70, pos.y, value);
  c.font.weight = weight;
  c.textAlign = TA_LEFT | TA_TOP;
  c.textOut(pos.x + 75, pos.y, unit);
  c.textAlign = align;
  pos.y += 14;
}

void GsBase::drawLine(TCanvas& c, TPoint& pos, const TComp& p, const std::string& value, const std::string& unit) {
  drawValueLine(c, pos, " " + p.name, value, unit, p.opt && owner->isOptimizing());
}

void GsBase::drawParam(TCanvas& c, TPoint& pos, const TParamRow& r) {
  drawLine(c, pos, *r.param, valueText(*r.param, r.drawFormat), unitText(*r.param));
}

void GsBase::report() {
  if (!hasGainRow(owner->current().gsType)) return;
  reportLine(cformat(" gain = %sdB", valueText(gain())));
}

// ---- sections of a fixed parameter list ----

GsBase::TParamRow* GsParamSection::rowAt(std::vector<TParamRow>& r, int p) const {
  return p >= 0 && p < static_cast<int>(r.size()) ? &r[static_cast<std::size_t>(p)] : nullptr;
}

void GsParamSection::fillGrid(TStringGrid& g, int& gridRow, bool listMode, TGridBox* boxes) {
  // Set before the base call because the list heading writes the caption.
  caption = gridCaption();
  GsBase::fillGrid(g, gridRow, listMode, boxes);
  for (const TParamRow& r : rows(listMode)) putParam(g, boxes, listMode, r);
  endRows(gridRow, listMode, boxes);
}

bool GsParamSection::gridKeyDown(int gridRow, int key, bool listMode) {
  if (GsBase::gridKeyDown(gridRow, key, listMode)) return true;
  // The base call has left the parameter index in row; the rows are rebuilt for each event.
  auto r = rows(listMode);
  TParamRow* p = rowAt(r, row);
  return p && stepParam(*p->param, key);
}

bool GsParamSection::valuePopup(int gridRow, bool listMode, TParamPopup& r) {
  if (GsBase::valuePopup(gridRow, listMode, r)) return true;
  auto list = rows(listMode);
  TParamRow* p = rowAt(list, row);
  if (!p) return false;
  describeValuePopup(r, *p->param, p->largeStep, p->smallStep);
  return true;
}

bool GsParamSection::boundsPopup(int gridRow, HWND notify, TParamPopup& r) {
  if (GsBase::boundsPopup(gridRow, notify, r)) return true;
  // Rows are taken as outside list mode, matching the base's row mapping.
  auto list = rows(false);
  TParamRow* p = rowAt(list, row);
  if (!p) return false;
  describeBoundsPopup(r, *p->param, notify);
  return true;
}

void GsParamSection::draw(TCanvas& c, TPoint& pos) {
  for (const TParamRow& r : rows(false)) drawParam(c, pos, r);
}

TComp* GsParamSection::getOptParam(int i, bool) {
  // Position i above 0 is row i-1, and it is given only when that parameter's opt flag is set.
  if (i == 0) return optGain();
  auto r = rows(false);
  TParamRow* p = rowAt(r, i - 1);
  return p && p->param->opt ? p->param : nullptr;
}

}  // namespace trevum
