/*
 * Provides three schematic blocks that are not circuit elements (a free text note, a ground and a
 * numbered connector), the drawing helpers they share, and their registration in the component
 * factory. Grid positions become pixels through gridToPixels, and symbol pictures are painted once
 * from line lists, turned by quarter turns. Each kind saves the common block through
 * TComponentBase and then its own part. Its load reads that part up to the closing " }" with
 * readOwnPart, which keeps the file positioned for the next block.
 */
#include "model/basiccomponents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/grammar.h"
#include "model/mainformbase.h"

namespace trevum {

// Multiplies and clamps rather than overflowing int: units 3 at scale 10 give 30, while 10^9 units
// at scale 10 give 1000000000.
int gridToPixels(long long units, int scale) {
  // A margin below the int limits leaves room for the few pixels drawn around a point.
  constexpr long long LIMIT = 1000000000;
  return int(std::clamp(units * scale, -LIMIT, LIMIT));
}

// ---- symbol pictures ----

namespace {

// Turns p by rot quarter turns about the origin; with screen y pointing down, rot 1 takes (1, 0)
// to (0, 1). Any rot outside 1 to 3 leaves p unchanged.
TPointD turned(int rot, TPointD p) {
  switch (rot) {
    case 1: return {-p.y, p.x};
    case 2: return {-p.x, -p.y};
    case 3: return {p.y, -p.x};
    default: return p;
  }
}

int pixel(double v) { return int(std::lround(v)); }

}  // namespace

QImage TSymbol::paint(int rot) const {
  // An odd size keeps pixel `half` as the exact centre, so a symbol point (0, 0) lands there.
  const int size = 2 * half + 1;
  TImageCanvas cv(size, size, clWhite);
  cv.pen = TPen{clBlack, psSolid, 1};
  cv.brush = TBrush{clBlack, bsSolid};
  auto at = [&](TPointD p) {
    TPointD q = turned(rot, p);
    return TPoint{pixel(q.x) + half, pixel(q.y) + half};
  };
  for (const auto& line : lines) {
    std::vector<TPoint> pts;
    pts.reserve(line.size());
    for (const TPointD& p : line) pts.push_back(at(p));
    // A line of fewer than two points draws nothing.
    if (pts.size() >= 2) cv.polyline(pts);
  }
  for (const TPointD& d : dots) {
    TPoint c = at(d);
    // A dot is a filled disk about 5 pixels across around its point.
    cv.ellipse(c.x - 2, c.y - 2, c.x + 3, c.y + 3);
  }
  return cv.image();
}

// Builds `bumps` half circles of radius len / (2 × bumps), each starting where the last ended,
// bulging to the chosen side. For a = (0, 0), b = (20, 0) and 2 bumps, r is 5, the centres lie at
// x 5 and 15, and 17 points come back. A zero-length line returns only a.
std::vector<TPointD> coilLine(TPointD a, TPointD b, int bumps, bool left) {
  constexpr double PI = 3.14159265359;
  constexpr int STEPS = 8;
  bumps = std::max(1, bumps);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  std::vector<TPointD> pts{a};
  if (len <= 0) return pts;
  const double ux = dx / len, uy = dy / len;
  // Screen y points down, so (uy, -ux) lies to the left of the direction.
  const double nx = left ? uy : -uy, ny = left ? -ux : ux;
  const double r = len / (2.0 * bumps);
  for (int i = 0; i < bumps; ++i) {
    const double cx = a.x + (2 * i + 1) * r * ux, cy = a.y + (2 * i + 1) * r * uy;
    for (int s = 1; s <= STEPS; ++s) {
      // t runs from π/STEPS to π, so each arc ends at centre + r along the line, which is the next
      // arc's start.
      const double t = PI * s / STEPS;
      pts.push_back(
          {cx - r * std::cos(t) * ux + r * std::sin(t) * nx, cy - r * std::cos(t) * uy + r * std::sin(t) * ny});
    }
  }
  return pts;
}

namespace {

// The ground drawn for rot 1: the lead's last stretch and three bars.
const QImage& groundPicture() {
  // Painted once on first use and shared by every ground.
  static const QImage img = [] {
    TSymbol s;
    s.half = 8;
    s.lines = {{{0, -8}, {0, 1}}, {{-7, 1}, {8, 1}}, {{-4, 4}, {5, 4}}, {{-1, 7}, {2, 7}}};
    return s.paint(0);
  }();
  return img;
}

// The connector: the lead's last stretch into a tag pointing away from the pin.
const QImage& connectorPicture(int rot) {
  static const std::array<QImage, 4> imgs = [] {
    TSymbol s;
    s.half = 12;
    s.lines = {{{-12, 0}, {-5, 0}}, {{-5, -5}, {4, -5}, {9, 0}, {4, 5}, {-5, 5}, {-5, -5}}};
    return std::array<QImage, 4>{s.paint(0), s.paint(1), s.paint(2), s.paint(3)};
  }();
  // A rot outside 0 to 3 takes the nearest picture instead of indexing out of the array.
  return imgs[std::clamp(rot, 0, 3)];
}

// A label in the component's font at a text anchor, growing textRect to the anchor.
void drawLabel(TComponentBase& c, TCanvas& cv, int anchor, unsigned align, const std::string& text) {
  TPoint a = c.pointPos(ANCHOR_INDEX + anchor);
  const int x = gridToPixels(a.x, c.scale), y = gridToPixels(a.y, c.scale);
  const unsigned keepAlign = cv.textAlign;
  cv.textAlign = align;
  cv.textOut(x, y, text);
  cv.textAlign = keepAlign;
  // textRect only grows, so several labels drawn in one pass all stay inside it.
  c.textRect.right = std::max(c.textRect.right, x);
  c.textRect.bottom = std::max(c.textRect.bottom, y);
}

// Lines of a kind's own block part up to its closing " }".
template <class F>
void readOwnPart(TextFile& f, F&& onLine) {
  std::string line;
  while (f.readLine(line)) {
    // The closing line is consumed but not handed to onLine; at end of file the loop also stops.
    if (isBlockEnd(line, " }")) break;
    onLine(line);
  }
}

// A list of lines as one text, lines joined by lineBreak.
std::string joinLines(const std::vector<std::string>& lines, std::string_view lineBreak) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Breaks go only between lines, so an empty list gives an empty string and no break trails.
    if (i) joined += lineBreak;
    joined += lines[i];
  }
  return joined;
}

void writeEmptyPart(TextFile& f) {
  f.line("  {");
  f.line("  }");
  f.line(" }");
}

}  // namespace

// ---- user note ----

TUserNoteComponent::TUserNoteComponent(int s, TGenFilter* p) : TComponentBase(COMP_USER_NOTE, 1, s, p) {
  rot = 0;
  nAnchors = 0;
  maxOffset = 80;
  pt[1] = {20, 20};
  TComponentBase::layout();
}

TRect TUserNoteComponent::noteRect() const {
  // A pin dragged left of or above the origin still gives a rectangle that contains() can hit.
  const int x0 = gridToPixels(pt[0].x, scale), y0 = gridToPixels(pt[0].y, scale);
  // The long long sum keeps a large offset from overflowing int before it is clamped.
  const int x1 = gridToPixels((long long)pt[0].x + pt[1].x, scale),
            y1 = gridToPixels((long long)pt[0].y + pt[1].y, scale);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

void TUserNoteComponent::draw(TCanvas& cv, bool editMode) {
  // Notes on other pages keep their old bounds.
  if (page != currentPage()) return;
  bounds = noteRect();

  const TBrush keepBrush = cv.brush;
  cv.pen = TPen{editMode ? clBlack : clSilver, psSolid, 1};
  cv.brush.style = bsClear;
  cv.rectangle(bounds.left, bounds.top, bounds.right, bounds.bottom);
  cv.brush = keepBrush;

  for (int j = 0; j <= 1; ++j) {
    // The pen is still set for each handle outside edit mode, so the text below is drawn with
    // handle 1's pen.
    cv.pen = selected[j] ? TPen{clRed, psSolid, 3} : TPen{j == 0 ? clBlack : clGray, psSolid, 1};
    if (!editMode) continue;
    const int x = gridToPixels((long long)pt[0].x + (j ? pt[1].x : 0), scale);
    const int y = gridToPixels((long long)pt[0].y + (j ? pt[1].y : 0), scale);
    if (j == 1) {
      cv.ellipse(x - 5, y - 5, x + 6, y + 6);
    } else {
      // The square from (x - 6, y - 6) to (x + 7, y + 7) with corners rounded by 2 pixels.
      const int l = x - 6, t = y - 6, r = x + 6, b = y + 6;
      cv.polyline(
          {{l + 2, t}, {r - 2, t}, {r, t + 2}, {r, b - 2}, {r - 2, b}, {l + 2, b}, {l, b - 2}, {l, t + 2}, {l + 2, t}});
    }
  }

  const std::string joined = joinLines(text, lineBreak);
  TRect inner{bounds.left + 2, bounds.top + 2, bounds.right - 2, bounds.bottom - 2};
  cv.drawText(inner, joined, DT_LEFT | DT_WORDBREAK);
  cv.pen = TPen{clBlack, psSolid, 1};
}

bool TUserNoteComponent::click(QObject* control, int x, int y) {
  // Recomputed from the pins before the hit test, and also the rectangle handed to the editor.
  bounds = noteRect();
  if (!contains(x, y) || page != currentPage()) return false;
  // The project is marked modified on every hit, before the editor opens and whether or not the
  // text then changes.
  if (project) project->modified = true;
  if (TMainFormBase* mf = mainForm()) mf->openNoteEditor(control, text, bounds);
  return true;
}

bool TUserNoteComponent::leftClick(QObject* control, int x, int y) { return click(control, x, y); }
bool TUserNoteComponent::rightClick(QObject* control, int x, int y) { return click(control, x, y); }

void TUserNoteComponent::save(TextFile& f) {
  TComponentBase::save(f);
  f.line("  {");
  f.line("   text=");
  writeText(f, joinLines(text, lineBreak));
  // The end marker closes the free text, so the text itself may hold lines such as "  }".
  f.line("   %s ", END_OF_STRING);
  f.line("  }");
  f.line(" }");
}

void TUserNoteComponent::load(TextFile& f) {
  TComponentBase::load(f);
  // Offsets of a note are never turned.
  rot = 0;
  readOwnPart(f, [&](std::string& line) {
    std::string t;
    // Lines that are not the text key are skipped. If the key appears twice, the last one wins.
    if (!readText(line, f, "text", t)) return;
    text.clear();
    // An empty text leaves lineBreak as it was.
    if (t.empty()) return;
    // Its lines written back as they were read: CR LF lines of another
    // writer stay CR LF.
    const std::size_t lf = t.find('\n');
    // The first LF decides: "a\r\nb" has its LF at 2 preceded by CR and gives "\r\n", while "a\nb"
    // gives "\n". A text without any LF also gets "\r\n".
    lineBreak = lf != std::string::npos && (lf == 0 || t[lf - 1] != '\r') ? "\n" : "\r\n";
    text = splitLines(t);
  });
}

// ---- ground ----

TGNDComponent::TGNDComponent(int s, TGenFilter* p) : TComponentBase(COMP_GND, 1, s, p) {
  pt[1] = {-4, 0};
  rot = 1;
  nAnchors = 0;
  maxOffset = 40;
  // Only slot 1 gets a picture, matching the fixed rot.
  if (project) bitmaps[1] = std::make_unique<QImage>(groundPicture());
  TComponentBase::layout();
}

void TGNDComponent::save(TextFile& f) {
  TComponentBase::save(f);
  writeEmptyPart(f);
}

void TGNDComponent::load(TextFile& f) {
  TComponentBase::load(f);
  // A ground has no other standing; a "rot" line in the file changes nothing.
  rot = 1;
  readOwnPart(f, [](std::string&) {});
}

// ---- connector ----

TConnectorComponent::TConnectorComponent(int s, TGenFilter* p) : TComponentBase(COMP_CONNECTOR, 1, s, p) {
  pt[1] = {-4, 0};
  rot = 0;
  nAnchors = 1;
  pt[ANCHOR_INDEX] = {-4, -2};
  maxOffset = 40;
  // One picture per rotation, so turning a connector needs no repaint.
  if (project)
    for (int r = 0; r < 4; ++r) bitmaps[r] = std::make_unique<QImage>(connectorPicture(r));
  TConnectorComponent::layout();
}

void TConnectorComponent::layout() {
  TComponentBase::layout();
  // The 2LL operands move the arithmetic to long long, so a pin near the int limits cannot
  // overflow before gridToPixels clamps. The result is a square 4 grid units wide around pin 1.
  bounds = {gridToPixels(pt[0].x - 2LL, scale), gridToPixels(pt[0].y - 2LL, scale), gridToPixels(pt[0].x + 2LL, scale),
            gridToPixels(pt[0].y + 2LL, scale)};
}

void TConnectorComponent::draw(TCanvas& cv, bool editMode) {
  TComponentBase::draw(cv, editMode);
  if (page != currentPage()) return;
  saveFont = cv.font;
  cv.font = labelFont;
  drawLabel(*this, cv, 0, TA_LEFT | TA_BOTTOM, cformat("Connector %d", num));
  cv.font = saveFont;
}

bool TConnectorComponent::click(QObject* control, int x, int y) {
  if (!contains(x, y) || page != currentPage()) return false;
  if (TMainFormBase* mf = mainForm()) {
    mf->closeComponentDialog();
    mf->openValuePopup(this, control, {bounds.left, bounds.top});
  }
  return true;
}

bool TConnectorComponent::leftClick(QObject* control, int x, int y) { return click(control, x, y); }
bool TConnectorComponent::rightClick(QObject* control, int x, int y) { return click(control, x, y); }

void TConnectorComponent::save(TextFile& f) {
  TComponentBase::save(f);
  writeEmptyPart(f);
}

void TConnectorComponent::load(TextFile& f) {
  TComponentBase::load(f);
  readOwnPart(f, [](std::string&) {});
  // The pin may have moved with the loaded common part, so bounds are rebuilt.
  layout();
}

bool TConnectorComponent::quickValue(TQuickValue& q) {
  q.setBox(40, 42, "%1.0f", 1, 1000, 1, 1, 0);
  // The popup edits num in place; the network is only rebuilt afterwards, in quickValueEdited.
  q.intValue = &num;
  return true;
}

bool TConnectorComponent::quickValueEdited(bool typed, TQuickValue&) {
  // Rebuilds only for a typed value, so connectors that now share a number are joined.
  if (typed && project) project->rebuildNetwork();
  return false;
}

// ---- factory ----

void registerBasicKinds() {
  TKindTraits note;
  note.name = "note";
  note.netRole = TNetRole::note;
  note.excludedFromGroups = true;
  note.palette = {3, 1, "UserNoteBtn", "Note", "User note"};
  // Each factory ignores the code it is given and builds at COMPONENT_SCALE.
  registerComponentKind(
      COMP_USER_NOTE, [](int, TGenFilter* p) -> TComponentBase* { return new TUserNoteComponent(COMPONENT_SCALE, p); },
      note);
  TKindTraits ground;
  ground.name = "ground";
  ground.netRole = TNetRole::ground;
  ground.pageOnlyBlock = true;
  ground.palette = {0, 2, "GNDBtn", "GND", "GND"};
  registerComponentKind(
      COMP_GND, [](int, TGenFilter* p) -> TComponentBase* { return new TGNDComponent(COMPONENT_SCALE, p); }, ground);
  TKindTraits connector;
  connector.name = "connector";
  connector.netRole = TNetRole::connector;
  connector.excludedFromGroups = true;
  connector.palette = {0, 10, "ConnectorBtn", "Con", "Connector"};
  registerComponentKind(
      COMP_CONNECTOR,
      [](int, TGenFilter* p) -> TComponentBase* { return new TConnectorComponent(COMPONENT_SCALE, p); }, connector);
}

}  // namespace trevum
