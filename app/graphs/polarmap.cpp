/*
 * Computes, paints and reads out the polar maps: grids of level in dB by frequency column and
 * angle row, one grid for each plane. computePolarMap fills a map from the project's radiator sums
 * and marks it computed. paintPolarMap then draws the columns, the colour bar and both scales onto
 * a canvas, and polarMapReadout turns a mouse position into status text. TPolarMapPage holds one
 * tab per plane, each with a Compute button and a scrolled image; it draws the map of the active
 * tab and forwards readouts to showStatus. Computing and painting both do nothing unless the point
 * step is 1.
 */
#include "app/graphs/polarmap.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/imagewidget.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

using L = TPolarMapLayout;
constexpr int ANGLES = TPolarMapData::ANGLES;
constexpr double NO_LEVEL = -200;  // floor of the maxima that set a reference

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Largest level of column v, at least NO_LEVEL.
double columnMax(const TPolarMapData& m, int v) {
  // Because the search starts at NO_LEVEL, a column whose levels are all below -200 dB still
  // reports -200.
  double top = NO_LEVEL;
  for (int a = 0; a < ANGLES; ++a) top = std::max(top, m.level[v][a]);
  return top;
}

// The grid points the columns start at: first, first + step, ... below last.
template <class F>
void forEachColumn(const TPolarMapData& m, F f) {
  // Capping `last` at MAX_POINTS keeps v below MAX_POINTS even when the map's range is larger.
  const int last = std::min(m.last, MAX_POINTS);
  int k = 0;
  // k counts the columns from 0 and sets their x position, and a step below 1 counts as 1; for
  // example, first 10, last 20 and step 3 give v = 10, 13, 16, 19 with k = 0 to 3.
  for (int v = std::max(0, m.first); v < last; v += std::max(1, m.step), ++k) f(v, k);
}

}  // namespace

bool computePolarMap(TGenFilter& project, bool horizontal) {
  if (getPointStep() != 1) {
    messageBox("Cannot compute polar map when optimizer is in fastmode", "Polar map", MB_OK | MB_ICONWARNING);
    return false;
  }
  TGenSettings& s = *project.settings;
  TPolarMapData& m = horizontal ? *project.polarMapH : *project.polarMapV;
  const int N = std::clamp(getNumPoints(), 0, MAX_POINTS);
  const double* f = s.freq;

  // `first` ends as the last index below fLow, and `last` as the last index below fHigh; with no
  // such index they stay 0 and N. For example, frequencies 10, 20, 40, 80 with a range of 15 to 50
  // give first 0 and last 2.
  m.first = 0;
  m.last = N;
  for (int i = 0; i < N; ++i)
    if (f[i] < s.currentRange->fLow) m.first = i;
  for (int i = 0; i < N; ++i)
    if (f[i] < s.currentRange->fHigh) m.last = i;
  // The step keeps the column count near 300 or fewer; 900 points give step 3 and 300 columns.
  m.step = std::max(1, (m.last - m.first) / 300);
  const int count = std::max(1, (m.last - m.first) / m.step);
  // Each column gets 600 pixels divided by the count, at least 1; for example, 200 columns are 3
  // pixels wide.
  m.columnWidth = std::max(1.0, 600.0 / count);
  for (int i = 0; i < N; ++i) std::fill(m.level[i], m.level[i] + ANGLES, 0.0);
  m.computed = true;

  const bool quick = getQuickMode();
  // The caller's quick mode is saved, forced on for the sweep, then put back.
  setQuickMode(true);
  std::vector<std::complex<double>> sum(MAX_POINTS);
  const int diffraction = s.polar.enablePolarDiffract ? 1 : 0;
  for (int a = 0; a < ANGLES; ++a) {
    // Index 0 is 90 degrees and each later index is 2 degrees lower. The horizontal map varies the
    // first angle argument with the second at 0, and the vertical map does the reverse.
    const double angle = 90.0 - 2 * a;
    // Each angle starts its sum at a tiny non-zero value instead of zero.
    std::fill(sum.begin(), sum.end(), std::complex<double>(1e-32, 0));
    project.addRadiators(horizontal ? angle : 0.0, horizontal ? 0.0 : angle, -1, diffraction, sum.data());
    for (int i = 0; i < N; ++i) m.level[i][a] = levelDb(std::abs(sum[i]));
  }
  setQuickMode(quick);

  if (project.mainForm)
    postMessage(project.mainForm->handle(), WM_VALUE_CHANGED, UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS, 0);
  return true;
}

TColor mapColour(int mode, double d) {
  // t maps -20..0 dB onto 0..1, clamped. Mode 0 runs from (45,45,255) at -20 dB to (255,45,45) at
  // 0 dB. Mode 1 runs from white to black and any other mode from black to white.
  const double t = clamp01((d + 20) / 20);
  if (mode == 0) {
    const double u = 1 - t;
    const int r = int(45 + 210 * clamp01(1 - 4 * (u - 0.25)));
    const int g = int(45 + 210 * std::min(clamp01(4 * u), clamp01(1 - 4 * (u - 0.75))));
    const int b = int(45 + 210 * clamp01(4 * (u - 0.5)));
    return rgb(r, g, b);
  }
  const int grey = int(255 * (mode == 1 ? 1 - t : t));
  return rgb(grey, grey, grey);
}

int polarMapWidth(const TPolarMapData& m) {
  const int count = std::max(1, (m.last - m.first) / std::max(1, m.step));
  // The map's pixel width is the column count times the column width, plus the left margin and 30
  // pixels; 300 columns of 2 pixels give 630 plus LEFT.
  return int(count * m.columnWidth + L::LEFT + 30);
}

void paintPolarMap(TCanvas& c, const TPolarMapData& m, const TGenSettings& s, int height) {
  if (getPointStep() != 1) return;
  const int width = polarMapWidth(m);
  const double* freq = s.freq;
  const auto& P = s.polar;

  c.brush = TBrush{clWhite, bsSolid};
  c.fillRect({0, 0, width, height});
  c.font = TFont{};
  c.font.name = "Arial";
  c.font.height = 13;
  c.pen = TPen{clBlack, psSolid, 1};
  c.bkMode = TRANSPARENT;

  // Frequency labels under the first column at or above their frequency.
  static constexpr struct {
    double f;
    const char* text;
  } labels[] = {{10, "10"},  {20, "20"},  {50, "50"},  {100, "100"}, {200, "200"}, {500, "500"},
                {1e3, "1k"}, {2e3, "2k"}, {5e3, "5k"}, {1e4, "10k"}, {2e4, "20k"}};
  // Each label is drawn at most once, and a label more than 1 Hz outside the current range is
  // skipped.
  bool drawn[std::size(labels)]{};
  const double fLow = s.currentRange->fLow, fHigh = s.currentRange->fHigh;
  c.textAlign = TA_CENTER | TA_TOP;
  forEachColumn(m, [&](int v, int k) {
    const int x = int(L::LEFT + k * m.columnWidth);
    for (std::size_t j = 0; j < std::size(labels); ++j) {
      if (drawn[j] || labels[j].f < fLow - 1 || labels[j].f > fHigh + 1 || labels[j].f > freq[v]) continue;
      drawn[j] = true;
      c.textOut(x, 390, labels[j].text);
      c.moveTo(x, 386);
      c.lineTo(x, 389);
    }
  });

  // M, the highest level in the whole map with NO_LEVEL as its floor, is the reference in mode 0
  // and sets that mode's scale.
  double M = NO_LEVEL;
  forEachColumn(m, [&](int v, int) { M = std::max(M, columnMax(m, v)); });

  forEachColumn(m, [&](int v, int k) {
    // The reference is the map's maximum in mode 0, row 45 (0 degrees) plus the margin in mode 1,
    // and the column's own maximum in mode 2. Each cell is coloured by its level minus this
    // reference.
    double R = M;
    if (P.mapNormalize == 1)
      R = m.level[v][45] + P.mapMargin;
    else if (P.mapNormalize == 2)
      R = columnMax(m, v);
    const double x = k * m.columnWidth;
    const int x0 = int(L::LEFT + x), x1 = int(L::LEFT + x + m.columnWidth);
    for (int a = 0; a < ANGLES; ++a) {
      // Four one-pixel lines, each without its last pixel.
      c.brush.color = mapColour(P.mapColor, m.level[v][a] - R);
      c.fillRect({x0, L::TOP + 4 * a - 2, x1, L::TOP + 4 * a + 2});
    }
  });
  c.brush.color = clWhite;

  c.textAlign = TA_RIGHT | TA_TOP;
  c.textOut(width - 5, 390, "Hz");

  // The colour bar, one pixel per eighteenth of a dB.
  for (int j = 0; j <= 360; ++j) {
    // j = 0 draws -20 dB at y 385, and j = 360 draws 0 dB at y 25.
    c.pen.color = mapColour(P.mapColor, -20 + j / 18.0);
    c.moveTo(35, 385 - j);
    c.lineTo(55, 385 - j);
  }
  c.pen.color = clBlack;

  c.textAlign = TA_RIGHT | TA_BOTTOM;
  // 18 pixels per dB with the reference at y 25; a level 5 dB below it lands at y 115.
  auto yOf = [](double level, double ref) { return int((level - ref) * -18 + 25 + 0.5); };
  // The fixed scale (mapNormalize 2) keeps its bottom tick.
  auto ticks = [&](int top, double ref, bool toBottom = false) {
    // Ticks are drawn for every dB over 20 dB below `top`, with longer ticks every 5 dB. Ticks at
    // or below y 385 are skipped unless toBottom is set.
    for (int t = top; t >= top - 20; --t) {
      const int y = yOf(t, ref);
      if (y >= 385 && !toBottom) continue;
      c.moveTo(34, y);
      c.lineTo(t % 5 == 0 ? 30 : 32, y);
    }
  };
  auto labelsFrom = [&](int T, double ref) {
    for (int lv = T; lv >= T - 20; lv -= 5) {
      const int y = yOf(lv, ref);
      if (y + 8 < 385) c.textOut(30, y + 8, cformat("%d", lv));
    }
  };
  if (P.mapNormalize == 0) {
    // T is M cut to a multiple of 5 toward zero, lowered by 5 when M is negative, so it never
    // exceeds M. M = -7.3 gives -10 and M = 12.4 gives 10.
    int T = 5 * int(0.2 * M);
    if (M < 0) T -= 5;
    labelsFrom(T, M);
    ticks(int(M) - (M < 0 ? 1 : 0), M);
  } else if (P.mapNormalize == 1) {
    labelsFrom(5 * int(0.2 * P.mapMargin), P.mapMargin);
    ticks(int(P.mapMargin), P.mapMargin);
  } else if (P.mapNormalize == 2) {
    for (int lv = 0; lv >= -20; lv -= 5) c.textOut(30, yOf(lv, 0) + 8, cformat("%2.0f", double(lv)));
    ticks(0, 0, true);
  }
  c.textOut(30, 19, "dB");

  for (int angle = 90; angle >= -90; angle -= 15) {
    // 2 pixels per degree: 90 degrees lands at TOP and -90 at TOP + 360, matching the rows'
    // positions.
    const int y = int(L::TOP + 180 - 2 * angle + 0.5);
    c.textOut(85, y + 8, cformat("%2.0f", double(angle)));
    c.moveTo(89, y);
    c.lineTo(86, y);
  }
  c.textOut(85, 19, "deg");
  c.bkMode = OPAQUE;
}

std::string polarMapReadout(const TPolarMapData& m, const double* freq, int x, int y) {
  const double fx = (x - L::LEFT) / double(L::MAP_WIDTH), fy = (y - L::TOP) / double(L::MAP_HEIGHT);
  // fy must be above 0, so the map's top edge itself gives no readout.
  if (!m.computed || !(fx >= 0 && fx <= 1 && fy > 0 && fy <= 1)) return "----";
  // Columns lie below `last`, which may be the point count itself.
  const int top = std::min(getNumPoints(), MAX_POINTS) - 1;
  // The frequency index is the nearest fraction of the column range; first 0, last 300 and fx 0.5
  // give 150.
  int k = std::min(m.last, m.first + int((m.last - m.first) * fx + 0.5));
  k = std::clamp(k, 0, std::max(0, top));
  // The row is rounded from 90 * fy, while the angle shown is taken from fy directly.
  const int a = std::clamp(int(90 * fy + 0.5), 0, ANGLES - 1);
  const double angle = 90 - 180 * fy, f = freq[k], level = m.level[k][a];
  if (f < 100) return cformat("%2.1fHz %2.0fdeg %2.1fdB", f, angle, level);
  if (f < 1000) return cformat("%2.0fHz %2.0fdeg %2.1fdB", f, angle, level);
  if (f < 10000) return cformat("%2.2fkHz %2.0fdeg %2.1fdB", f / 1000, angle, level);
  return cformat("%2.1fkHz %2.0fdeg %2.1fdB", f / 1000, angle, level);
}

// ---- the page ----

struct TPolarMapPage::Plane {
  QWidget* sheet = nullptr;
  QPushButton* compute = nullptr;
  TImageWidget* image = nullptr;
};

TPolarMapPage::TPolarMapPage(TMainFormBase* mainForm, QWidget* parent) : QTabWidget(parent), mainForm_(mainForm) {
  setObjectName("PolarMapPage");
  for (bool h : {true, false}) {
    auto* p = new Plane;
    // Slot 0 holds the horizontal plane and slot 1 the vertical one; plane() relies on this order.
    planes_[h ? 0 : 1] = p;
    const QString name = h ? "PolarMapHorizontal" : "PolarMapVertical";
    p->sheet = new QWidget(this);
    p->sheet->setObjectName(name);
    p->compute = new QPushButton("Compute", p->sheet);
    p->compute->setObjectName(name + "Compute");
    p->compute->setToolTip("Compute polar map (Note!!, CPU hog!!)");
    p->compute->setFixedSize(75, 25);
    connect(p->compute, &QPushButton::clicked, this, [this, h] { computeAndDraw(h); });
    // The map keeps its size: a smaller window scrolls to the rest of it.
    auto* scroll = new QScrollArea(p->sheet);
    scroll->setObjectName(name + "Scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    p->image = new TImageWidget;
    p->image->setObjectName(name + "Image");
    p->image->resize(L::IMAGE_WIDTH, L::IMAGE_HEIGHT);
    scroll->setWidget(p->image);
    auto* column = new QVBoxLayout(p->sheet);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(3);
    column->addWidget(p->compute, 0, Qt::AlignLeft);
    column->addWidget(scroll, 1);
    p->image->onMouseMove = [this, h](int, int x, int y) { imageMouseMove(h, x, y); };
    addTab(p->sheet, h ? "Horizontal" : "Vertical");
  }
  connect(this, &QTabWidget::currentChanged, this, [this](int i) { PolarMapPageChange(i); });
}

TPolarMapPage::~TPolarMapPage() {
  // A Plane holds only pointers; its widgets belong to their Qt parents.
  for (Plane* p : planes_) delete p;
}

TPolarMapPage::Plane& TPolarMapPage::plane(bool horizontal) const { return *planes_[horizontal ? 0 : 1]; }

TPolarMapData* TPolarMapPage::mapOf(bool horizontal) const {
  TGenFilter* p = mainForm_ ? mainForm_->currentProject : nullptr;
  if (!p || !p->settings) return nullptr;
  return horizontal ? p->polarMapH.get() : p->polarMapV.get();
}

// Tab 1 is the vertical plane, and any other index counts as horizontal.
bool TPolarMapPage::horizontalActive() const { return currentIndex() != 1; }

void TPolarMapPage::computeAndDraw(bool horizontal) {
  if (!mainForm_ || !mainForm_->currentProject) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The result is not checked; drawPolarMap hides the image of any map that is not computed.
  computePolarMap(*mainForm_->currentProject, horizontal);
  drawPolarMap(horizontal);
  QApplication::restoreOverrideCursor();
}

void TPolarMapPage::drawPolarMap(bool horizontal) {
  if (getPointStep() != 1) return;
  Plane& p = plane(horizontal);
  const TPolarMapData* m = mapOf(horizontal);
  if (!m || !m->computed) {
    p.image->hide();
    return;
  }
  p.image->show();
  // The image takes the map's width but keeps its height.
  p.image->resize(polarMapWidth(*m), p.image->height());
  // A hidden image gets its resize event only when shown: its canvas follows now.
  if (p.image->canvas().deviceSize().cx != p.image->width() || p.image->canvas().deviceSize().cy != p.image->height()) {
    QResizeEvent e(p.image->size(), p.image->size());
    QCoreApplication::sendEvent(p.image, &e);
  }
  paintPolarMap(p.image->canvas(), *m, *mainForm_->currentProject->settings, p.image->height());
  p.image->refresh();
}

void TPolarMapPage::drawActive() { drawPolarMap(horizontalActive()); }

bool TPolarMapPage::drawActiveInto(QImage& bitmap) {
  const TPolarMapData* m = mapOf(horizontalActive());
  if (getPointStep() != 1 || !m || !m->computed) return false;
  // Printed and copied maps take the vertical image's height, whichever plane they show.
  TImageCanvas c(polarMapWidth(*m), std::max(1, plane(false).image->height()));
  paintPolarMap(c, *m, *mainForm_->currentProject->settings, c.deviceSize().cy);
  bitmap = c.image().copy();
  return true;
}

void TPolarMapPage::PolarMapPageChange(int index) { drawPolarMap(index != 1); }

void TPolarMapPage::imageMouseMove(bool horizontal, int x, int y) {
  const TPolarMapData* m = mapOf(horizontal);
  // showStatus may be unset, and then the readout is dropped.
  if (!m || !showStatus) return;
  showStatus(polarMapReadout(*m, mainForm_->currentProject->settings->freq, x, y));
}

QWidget* TPolarMapPage::imageWidget(bool horizontal) const { return plane(horizontal).image; }
QImage TPolarMapPage::shownImage(bool horizontal) const { return plane(horizontal).image->canvas().image(); }
QPushButton* TPolarMapPage::computeButton(bool horizontal) const { return plane(horizontal).compute; }

}  // namespace trevum
