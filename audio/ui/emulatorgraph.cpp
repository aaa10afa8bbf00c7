/*
 * Shows the emulator's graph window: two tabbed pages, magnitude and phase, each holding a
 * TPlotImage whose canvas a TPlotXY draws into. TPlotImage turns Qt paint, resize and mouse events
 * into calls of its callback members. The window sets those callbacks as it builds each page, so
 * that presses, moves and releases reach the plot belonging to that image. redraw copies the main
 * form's frequency grid and range into both plots and draws them. Resizes and tab changes draw
 * nothing until ready is set, and the constructor leaves ready false. A close is refused unless
 * canClose is set.
 */
#include "audio/ui/emulatorgraph.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "plot/plotxy.h"

namespace trevum {

namespace {
constexpr int WORLD_WIDTH = 961;
constexpr int WORLD_HEIGHT = 691;

// Folds Qt's keyboard modifiers and held mouse buttons into one mask of the ss flags that the
// plot's mouse calls take; for example, Shift held with the left button down gives ssShift |
// ssLeft.
int shiftOf(const QMouseEvent* e) {
  int s = 0;
  if (e->modifiers() & Qt::ShiftModifier) s |= ssShift;
  if (e->modifiers() & Qt::AltModifier) s |= ssAlt;
  if (e->modifiers() & Qt::ControlModifier) s |= ssCtrl;
  if (e->buttons() & Qt::LeftButton) s |= ssLeft;
  if (e->buttons() & Qt::RightButton) s |= ssRight;
  if (e->buttons() & Qt::MiddleButton) s |= ssMiddle;
  return s;
}
}  // namespace

// ---- the image --------------------------------------------------------------

TPlotImage::TPlotImage(QWidget* owner, const char* name)
    : QWidget(owner), canvas_(std::make_unique<TImageCanvas>(1, 1)) {
  setObjectName(name);
  setCursor(Qt::CrossCursor);
  setMouseTracking(true);
}

const QImage& TPlotImage::image() { return canvas_->image(); }

void TPlotImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, canvas_->image());
}

void TPlotImage::resizeEvent(QResizeEvent*) {
  // A fresh white picture of the new size; the window decides what goes on it.
  canvas_ = std::make_unique<TImageCanvas>(std::max(1, width()), std::max(1, height()));
  // The callback runs after the new canvas exists, so the window's FormResize draws at the new
  // size rather than into the old canvas.
  if (onResize) onResize();
}

void TPlotImage::mousePressEvent(QMouseEvent* e) {
  // Every button other than the right one, the middle one included, reaches the plot as a left
  // press.
  const int button = e->button() == Qt::RightButton ? mbRight : mbLeft;
  if (onMouseDown) onMouseDown(button, shiftOf(e), int(e->position().x()), int(e->position().y()));
}

void TPlotImage::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove) onMouseMove(shiftOf(e), int(e->position().x()), int(e->position().y()));
}

void TPlotImage::mouseReleaseEvent(QMouseEvent*) {
  if (onMouseUp) onMouseUp();
}

// ---- the window -------------------------------------------------------------

TEmulatorGraph::TEmulatorGraph(QWidget* dialog, TMainFormBase* mainForm)
    : QWidget(dialog, Qt::Window), dialog_(dialog), mainForm_(mainForm) {
  setObjectName("EmulatorGraph");
  setWindowTitle("Emulator, target and achieved transfer function");
  setMinimumSize(150, 100);
  setMaximumSize(600, 400);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  GraphPage = new QTabWidget(this);
  GraphPage->setObjectName("GraphPage");
  GraphPage->setUsesScrollButtons(false);
  // Builds one tab holding an image and wires that image's callbacks to this window. Each lambda
  // captures its own image pointer, so plotOf later picks the plot that matches the image under
  // the mouse.
  auto page = [&](const char* name, const char* tab, const char* imageName, TPlotImage*& image) {
    auto* w = new QWidget(GraphPage);
    w->setObjectName(name);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    image = new TPlotImage(w, imageName);
    l->addWidget(image);
    GraphPage->addTab(w, tab);
    TPlotImage* im = image;
    im->onMouseDown = [this, im](int b, int s, int x, int y) { ImageMouseDown(im, b, s, x, y); };
    im->onMouseMove = [this, im](int s, int x, int y) { ImageMouseMove(im, s, x, y); };
    im->onMouseUp = [this, im] { plotOf(im).mouseUp(); };
    im->onResize = [this] { FormResize(); };
    return w;
  };
  SPL = page("SPL", "Magnitude", "Mag_Image", Mag_Image);
  Phase = page("Phase", "Phase", "Phase_Image", Phase_Image);
  layout->addWidget(GraphPage, 1);
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar");
  status->setSizeGripEnabled(false);
  const int widths[2] = {150, 50};
  for (int i = 0; i < 2; ++i) {
    statusPanels[i] = new QLabel(status);
    statusPanels[i]->setFixedWidth(widths[i]);
    status->addWidget(statusPanels[i]);
  }
  layout->addWidget(status);
  connect(GraphPage, &QTabWidget::currentChanged, this, [this] { GraphPageChange(); });
  show();

  // Each plot shows a single curve set, which is put on layer 2, given its unit and emptied. The
  // plot keeps only a pointer to the member set, which the owner fills later.
  auto makePlot = [](TCurves& set, const char* unit) {
    auto plot = std::make_unique<TPlotXY>(WORLD_WIDTH, WORLD_HEIGHT);
    plot->xUnit = "Hz";
    set.layer = 2;
    set.unit = unit;
    set.clear();
    plot->curves[0] = &set;
    return plot;
  };
  magPlot = makePlot(magCurves, "dB");
  phasePlot = makePlot(phaseCurves, "deg");
  canClose = false;

  // Both images get a first picture now; resize and tab-change redraws stay off until ready is
  // set.
  redraw();
  resize(600, 400);
  // ready is cleared last, so the resize events from construction draw nothing until the owner
  // sets it.
  ready = false;
}

TEmulatorGraph::~TEmulatorGraph() = default;

// Copies the frequency grid and the current range's limits into both plots only when the main form
// has settings. Both pages are drawn, whichever one is shown.
void TEmulatorGraph::redraw() {
  TGenSettings* s = mainForm_ ? mainForm_->currentSettings() : nullptr;
  for (TPlotXY* plot : {magPlot.get(), phasePlot.get()}) {
    if (s) {
      plot->freq = s->freq;
      plot->fLow = s->currentRange->fLow;
      plot->fHigh = s->currentRange->fHigh;
    }
  }
  magPlot->drawToImage(Mag_Image->canvas());
  phasePlot->drawToImage(Phase_Image->canvas());
  Mag_Image->update();
  Phase_Image->update();
}

void TEmulatorGraph::closeEvent(QCloseEvent* e) {
  // It hides and shows with the emulator window only.
  if (!canClose) e->ignore();
}

void TEmulatorGraph::FormResize() {
  if (!ready) return;
  // Only the page in view is drawn in full; the hidden page's canvas is just prepared. For
  // example, with the Phase tab showing, Phase_Image is drawn and Mag_Image is only prepared.
  const bool magShown = GraphPage->currentWidget() == SPL;
  TPlotImage* active = magShown ? Mag_Image : Phase_Image;
  TPlotImage* other = magShown ? Phase_Image : Mag_Image;
  plotOf(active).drawToImage(active->canvas());
  plotOf(other).prepareImage(other->canvas());
  active->update();
  other->update();
}

void TEmulatorGraph::GraphPageChange() {
  if (ready) redraw();
}

void TEmulatorGraph::ImageMouseDown(TPlotImage* image, int button, int shift, int x, int y) {
  // The emulator window is passed as the owner of any dialog the plot opens for this press,
  // together with the image's canvas and the image itself.
  plotOf(image).mouseDown(dialog_, dialog_, button, shift, x, y, &image->canvas(), image);
  image->update();
}

void TEmulatorGraph::ImageMouseMove(TPlotImage* image, int shift, int x, int y) {
  // A plot without curves leaves the read-out as it was.
  std::string readOut = statusPanels[0]->text().toStdString();
  plotOf(image).mouseMove(shift, x, y, &image->canvas(), &readOut);
  statusPanels[0]->setText(QString::fromStdString(readOut));
  // The image is repainted only while the left button drags; a plain hover changes just the
  // read-out.
  if (shift & ssLeft) image->update();
}

}  // namespace trevum
