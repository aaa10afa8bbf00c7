/*
 * Builds the tolerance analysis window in code and drives the shell's tolerance engine from a 5 ms
 * timer. Iterate starts the engine on the current project and sets that project's toleranceRun
 * flag. Each tick runs as many engine iterations as fit in tickBudgetMs and shows the counter. On
 * completion or stop, ended restores the idle button and settings and redraws. Both plots belong
 * to the engine: the window only draws them into its two image widgets and forwards mouse events
 * to the plot of the tab in view.
 */
#include "optimizer/ui/tolanalysisd.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "optimizer/tolanalysis.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/exportfile.h"
#include "platform/imagewidget.h"
#include "platform/printer.h"
#include "platform/textfile.h"
#include "plot/plotxy.h"
#include "widgets/shell.h"

namespace trevum {

// The engine comes from mf->tolAnalysis and is used without a null check.
TTolAnalysisD::TTolAnalysisD(QWidget* owner, TShell* mf)
    : TToleranceWindow(owner, Qt::Tool), mainForm(mf), engine_(mf->tolAnalysis) {
  buildForm();
  if (QWidget* main = mainForm->mainWindow()) move(main->pos() + QPoint(100, 100));
  // The engine takes its frequency axis now and again at each start.
  engine_->takeFrequencyAxis();
  // When the engine drops its envelopes, the counter is cleared and the plots are redrawn. The
  // destructor removes this callback so the engine cannot call into a destroyed window.
  engine_->envelopesGone = [this] {
    nIter->clear();
    redraw();
  };
  redraw();
}

TTolAnalysisD::~TTolAnalysisD() {
  Timer1->stop();
  // Nothing steps an analysis once the window is gone; the projects may be
  // on their way out, so nothing is computed.
  engine_->envelopesGone = nullptr;
  // Stops without recomputing, and only when the engine still has a project.
  if (engine_->project()) engine_->stop(false);
  mainForm->toolWindowClosed(this);
}

void TTolAnalysisD::buildForm() {
  setObjectName("TolAnalysisD");
  setWindowTitle("Tolerance analysis");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  auto* MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  menuPrint = MainMenu->addAction("Print");
  menuPrint->setObjectName("menuPrint");
  menuCopy = MainMenu->addAction("Copy");
  menuCopy->setObjectName("menuCopy");
  Export1 = MainMenu->addAction("Export");
  Export1->setObjectName("Export1");
  layout->setMenuBar(MainMenu);
  connect(menuPrint, &QAction::triggered, this, [this] { menuPrintClick(); });
  connect(menuCopy, &QAction::triggered, this, [this] { menuCopyClick(); });
  connect(Export1, &QAction::triggered, this, [this] { Export1Click(); });

  auto* row = new QHBoxLayout;
  row->setContentsMargins(4, 2, 4, 0);
  IterateBtn = new QPushButton("Iterate", this);
  IterateBtn->setObjectName("IterateBtn");
  QFont font("Comic Sans MS");
  font.setPixelSize(16);
  font.setBold(true);
  IterateBtn->setFont(font);
  IterateBtn->setMinimumSize(97, 33);
  connect(IterateBtn, &QPushButton::clicked, this, [this] { IterateBtnClick(); });
  row->addWidget(IterateBtn);
  nIter = new QLineEdit(this);
  nIter->setObjectName("nIter");
  nIter->setReadOnly(true);
  nIter->setFrame(false);
  nIter->setFocusPolicy(Qt::NoFocus);
  QPalette face = nIter->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  nIter->setPalette(face);
  nIter->setFixedWidth(120);
  row->addWidget(nIter);
  row->addStretch(1);
  layout->addLayout(row);

  GraphPage = new QTabWidget(this);
  GraphPage->setObjectName("GraphPage");
  // Builds one tab. The sheet is watched by eventFilter, so moving over its margin clears the
  // read-out. The image's mouse callbacks act only while that image is the one in view.
  auto page = [this](const char* name, const char* caption, const char* imageName, TImageWidget*& image) {
    auto* sheet = new QWidget;
    sheet->setObjectName(name);
    sheet->setMouseTracking(true);
    sheet->installEventFilter(this);
    auto* l = new QVBoxLayout(sheet);
    l->setContentsMargins(2, 2, 2, 2);
    image = new TImageWidget(sheet);
    image->setObjectName(imageName);
    image->setCursor(Qt::CrossCursor);
    image->setMinimumSize(200, 150);
    TImageWidget* im = image;
    im->onMouseMove = [this](int shift, int x, int y) { Cursor(shift, x, y); };
    // The image pointer is captured so a press on a hidden tab's image can be told apart and
    // ignored.
    im->onMouseDown = [this, im](int button, int shift, int x, int y) { MouseDown(im, button, shift, x, y); };
    im->onMouseUp = [this, im](int, int, int, int) {
      if (im == imageInView()) plotInView().mouseUp();
    };
    l->addWidget(image);
    GraphPage->addTab(sheet, caption);
    return sheet;
  };
  SPLmag = page("SPLmag", "SPL", "SPLmag_Image", SPLmag_Image);
  Zmag = page("Zmag", "Impedance", "Zmag_Image", Zmag_Image);
  GraphPage->setCurrentIndex(0);
  // Every tab change redraws, so the newly shown image is up to date.
  connect(GraphPage, &QTabWidget::currentChanged, this, [this](int) { redraw(); });
  layout->addWidget(GraphPage, 1);

  auto* StatusBar = new QStatusBar(this);
  statusPanel0 = addStatusPanels(StatusBar);
  layout->addWidget(StatusBar);

  // Runs only while an analysis exists: it pauses while another project is current.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(TIMER_MS);
  Timer1->setTimerType(Qt::PreciseTimer);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  shownRunning_ = true;  // so the first showing paints the idle button
  showRunState();
  resize(CLIENT_WIDTH, CLIENT_HEIGHT);
}

// Any tab other than Zmag counts as the SPL view.
bool TTolAnalysisD::splInView() const { return GraphPage->currentWidget() != Zmag; }
TPlotXY& TTolAnalysisD::plotInView() { return splInView() ? *engine_->splPlot : *engine_->zPlot; }
TImageWidget* TTolAnalysisD::imageInView() { return splInView() ? SPLmag_Image : Zmag_Image; }

// Plot ranges are updated first, then both plots are drawn, not only the one in view.
void TTolAnalysisD::redraw() {
  engine_->updatePlotRanges();
  engine_->splPlot->drawToImage(SPLmag_Image->canvas());
  engine_->zPlot->drawToImage(Zmag_Image->canvas());
  SPLmag_Image->refresh();
  Zmag_Image->refresh();
}

// Compares with shownRunning_, so repeated timer ticks neither reset the palette nor call
// enableGenSettings again.
void TTolAnalysisD::showRunState() {
  const TGenFilter* p = mainForm->currentProject;
  const bool running = p && p->toleranceRun;
  if (running == shownRunning_) return;
  shownRunning_ = running;
  IterateBtn->setText(running ? "Stop" : "Iterate");
  QPalette pal = IterateBtn->palette();
  pal.setColor(QPalette::ButtonText, running ? QColor(255, 0, 0) : QColor(0, 128, 0));
  IterateBtn->setPalette(pal);
  mainForm->enableGenSettings(!running);
}

// enableGenSettings(true) is called here unconditionally, because showRunState only calls it when
// the shown state changes.
void TTolAnalysisD::ended() {
  Timer1->stop();
  showRunState();
  mainForm->enableGenSettings(true);
  redraw();
}

// ---- start, stop and the timer -------------------------------------------------

void TTolAnalysisD::IterateBtnClick() {
  TGenFilter* p = mainForm->currentProject;
  if (!p) return;
  // Starting: the settings are locked before engine_->start.
  if (!p->toleranceRun) {
    engine_->takeFrequencyAxis();
    mainForm->enableGenSettings(false);
    engine_->start();
    // If the engine is not on p afterwards, the start did not take. The settings are unlocked
    // again and the flag stays off.
    if (engine_->project() != p) {
      mainForm->enableGenSettings(true);
      return;
    }
    p->toleranceRun = true;
    showRunState();
    Timer1->start();
    return;
  }
  // The engine clears the flag, shows the runs so far in dB and recomputes
  // the project with nominal values.
  if (engine_->project() == p) {
    engine_->stop(true);
  } else {
    p->toleranceRun = false;
    p->computeAll();
  }
  ended();
}

void TTolAnalysisD::Timer1Timer() {
  // A box shown by a run (a singular network) lets the timer in again.
  if (inStep_) return;
  // Stopped by its project: a part or unit of it gone, its tolerances
  // changed by a rebuild, the project closed.
  if (!engine_->project()) return ended();
  showRunState();
  TGenFilter* p = mainForm->currentProject;
  // Iterates only when the current project is the engine's and is flagged; otherwise the tick does
  // nothing more.
  if (p && p->toleranceRun && engine_->project() == p) iterateOnce();
}

void TTolAnalysisD::iterateOnce() {
  inStep_ = true;
  QElapsedTimer clock;
  clock.start();
  // The budget is in nanoseconds: 4 ms gives 4,000,000.
  const qint64 budget = qint64(tickBudgetMs * 1e6);
  bool done = false;
  for (int runs = 1;; ++runs) {
    done = engine_->iterate();
    // The project may have gone or stopped during the run.
    if (done || engine_->project() != mainForm->currentProject) break;
    const qint64 t = clock.nsecsElapsed();
    // Stops when one more run, estimated at the average so far, would exceed the budget. After 3
    // runs in 3 ms: 3 + 1 = 4 is not over 4, so a fourth runs. With a budget of 0, one run ends
    // the loop.
    if (t + t / runs > budget) break;
  }
  inStep_ = false;
  if (!engine_->project()) return ended();
  // Shown as "runCounter (runCount)".
  nIter->setText(QString::fromStdString(cformat("%d (%d)", engine_->runCounter, engine_->runCount)));
  // Painted now: the next step may follow before the event loop paints.
  nIter->repaint();
  // When the engine is not yet done, the next tick continues.
  if (!done) return;
  engine_->stop(true);
  ended();
  nIter->clear();
}

// ---- the plots --------------------------------------------------------------------

void TTolAnalysisD::Cursor(int shift, int x, int y) {
  // mouseMove gets the current read-out text and may rewrite it.
  std::string text = statusPanel0->text().toStdString();
  plotInView().mouseMove(shift, x, y, &imageInView()->canvas(), &text);
  statusPanel0->setText(QString::fromStdString(text));
  // When the shift state has kShiftLeft set, the image is refreshed because mouseMove may have
  // drawn on its canvas.
  if (shift & kShiftLeft) imageInView()->refresh();
}

void TTolAnalysisD::NoCursor() { statusPanel0->clear(); }

void TTolAnalysisD::MouseDown(TImageWidget* image, int button, int shift, int x, int y) {
  // Presses on the image of the hidden tab are ignored.
  if (image != imageInView()) return;
  plotInView().mouseDown(mainForm->mainWindow(), mainForm->handle(), button, shift, x, y, &image->canvas(), image);
  image->refresh();
}

bool TTolAnalysisD::eventFilter(QObject* watched, QEvent* e) {
  // Moving over a sheet outside its image clears the read-out. The event is then passed on.
  if (e->type() == QEvent::MouseMove && (watched == SPLmag || watched == Zmag)) NoCursor();
  return TToleranceWindow::eventFilter(watched, e);
}

void TTolAnalysisD::resizeEvent(QResizeEvent* e) {
  TToleranceWindow::resizeEvent(e);
  // Redraws only once buildForm has created the tabs.
  if (GraphPage) redraw();
}

// ---- print, copy, export ----------------------------------------------------------

QImage TTolAnalysisD::activeBitmap(int width, int height) {
  // The bitmap is drawn at the requested size, independent of the widget size.
  TImageCanvas bitmap(width, height);
  plotInView().drawToBitmap(bitmap);
  QImage image = bitmap.image();
  // The plot's last pass was the bitmap's: the read-out needs the image's.
  redraw();
  return image;
}

void TTolAnalysisD::menuCopyClick() {
  const QImage bitmap = activeBitmap(COPY_WIDTH, COPY_HEIGHT);
  if (QClipboard* clip = QGuiApplication::clipboard()) clip->setImage(bitmap);
}

void TTolAnalysisD::menuPrintClick() {
  const std::optional<PrintSetup> setup = choosePrinter();
  if (!setup) return;
  printPlotBitmap(*setup, activeBitmap(PLOT_WORLD_WIDTH, PLOT_WORLD_HEIGHT), 0.7);
}

void TTolAnalysisD::Export1Click() {
  FileDialogCall call;
  call.kind = FileDialogCall::Save;
  call.defaultExt = "txt";
  call.filter = "Trevum 6.0 tolerance analysis data (*.tol)|*.tol|All files (*.*)|*.*";
  const std::optional<std::string> path = chooseFile(call);
  // A cancelled dialog or an empty path writes nothing.
  if (!path || path->empty()) return;
  // Exports the data of the tab in view: SPL or impedance.
  writeExportFile(*path, [&](TextFile& f) { engine_->writeExport(f, splInView()); });
}

// ---- the window ---------------------------------------------------------------------

void TTolAnalysisD::FormClose() { hide(); }

// The close is ignored, so the widget stays alive and its timer keeps stepping a running analysis.
void TTolAnalysisD::closeEvent(QCloseEvent* e) {
  FormClose();
  e->ignore();
}

}  // namespace trevum
