// The graph window: separate windows through the clone boxes' message, tabs
// that follow the curve sets, the time-domain plot's own axis after a project
// switch, printing, copying and the settings block written at exit.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <regex>

#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/dialogs.h"
#include "platform/imagewidget.h"
#include "platform/msgbox.h"
#include "plot/plotxybase.h"
#include "app/graphs/polarmap.h"
#include "tests/app/graphfixture.h"

namespace trevum::testing {
namespace {

TEST_F(GraphWindow, CloneMessagesOpenAndCloseSeparateWindowsAndOthersDoNothing) {
  // A plot index out of range, or a message without the clone bit.
  const struct {
    std::uint32_t code;
    std::intptr_t plot;
  } others[] = {{CHANGE_GRAPH_CLONE, -1},
                {CHANGE_GRAPH_CLONE, 16},
                {CHANGE_GRAPH_CLONE, 1000},
                {CHANGE_ALL & ~CHANGE_GRAPH_CLONE, 0}};
  for (const auto& o : others) {
    g().cloneFlags.fill(true);
    sendMessage(&g(), WM_VALUE_CHANGED, o.code, o.plot);
    for (TSGraph* c : g().clones) EXPECT_EQ(c, nullptr) << o.code << " " << o.plot;
  }
  g().cloneFlags.fill(false);

  tick(0, true);
  ASSERT_NE(g().clones[0], nullptr);
  EXPECT_EQ(g().clones[0]->windowTitle(), "Sound pressure level");
  EXPECT_EQ(g().clones[0]->pos(), g().pos() + QPoint(30, 30));
  EXPECT_LE(g().clones[0]->width(), 680);
  tick(0, false);
  EXPECT_EQ(g().clones[0], nullptr);

  for (int i : {10, 12}) {
    tick(i, true);
    ASSERT_NE(g().clones[i], nullptr);
    EXPECT_EQ(g().clones[i]->windowTitle(), " ");
  }
}

TEST_F(GraphWindow, TabsOfOptionalGraphsFollowTheirFirstCurve) {
  QTabWidget* tabs = g().GraphPage;
  const int optional[] = {PLOT_CONE_EXCURSION, PLOT_AIR_SPEED, PLOT_THROAT_IMPEDANCE, PLOT_BOX_PRESSURE};
  g().redraw();
  for (int i : optional) EXPECT_FALSE(tabs->isTabVisible(i)) << i;
  for (int i : {10, 12}) EXPECT_FALSE(tabs->isTabVisible(i)) << i;
  for (int i : {0, 1, 2, 3, 4, 5, 6, 9, 11, 13, TGraph::POLAR_MAP_PAGE}) EXPECT_TRUE(tabs->isTabVisible(i)) << i;
  for (int i : optional) {
    putCurve(i, 1);
    g().redraw();
    EXPECT_TRUE(tabs->isTabVisible(i)) << i;
    form->plots[i].left->clear();
    g().redraw();
    EXPECT_FALSE(tabs->isTabVisible(i)) << i;
  }
}

TEST_F(GraphWindow, TheTimeDomainPlotKeepsItsTimeAxisAfterAProjectSwitch) {
  // Two projects with their curves handed over; the switch points the
  // graphs at the other settings before the next hand-over.
  TGenFilter* first = form->currentProject;
  form->updateGraphs();
  form->projNewMenuClick();
  form->updateGraphs();
  TGenFilter* second = form->currentProject;
  ASSERT_NE(first, second);
  form->currentProject = first;
  form->update();  // setSettings of the other project, no hand-over
  g().setActivePage(PLOT_TIME_DOMAIN);
  g().TabChanged(PLOT_TIME_DOMAIN);
  const TPlotXYBase& p = *g().plots[PLOT_TIME_DOMAIN];
  const auto& td = second->settings->timeDomain;
  EXPECT_EQ(p.freq, td.timeAxis.data());
  ASSERT_TRUE(p.curves[0]);
  EXPECT_EQ(p.curves[0]->curves[0]->count(), td.ND);
  EXPECT_GT(td.ND, getNumPoints());  // more points than the frequency grid holds
  EXPECT_DOUBLE_EQ(p.fHigh, td.ND * 1000.0 / td.fs);

  // Without its own axis the set is not drawn over the grid.
  form->plots[PLOT_TIME_DOMAIN].xValues = nullptr;
  EXPECT_EQ(g().bind(PLOT_TIME_DOMAIN).curves[0], nullptr);
}

TEST_F(GraphWindow, PrintsAPlotAtSeventyPercentOfThePageScaleFromTenPercentIn) {
  putCurve(PLOT_SPL, 80);
  g().setActivePage(PLOT_SPL);
  ScriptedDialogs dialogs;
  PrintSetup page = ScriptedDialogs::imagePage(2000, 1500);
  dialogs.queuePrinter(page);
  g().menuPrintClick();
  ASSERT_EQ(dialogs.printCalls().size(), 1u);
  const double s = std::min(2000.0 / 961, 1500.0 / 691);
  const QRect expected(int(0.1 * s * 961), int(0.1 * s * 691), int(0.7 * s * 961), int(0.7 * s * 691));
  const QRect ink = inked(*page.page);
  ASSERT_FALSE(ink.isNull());
  EXPECT_TRUE(expected.adjusted(-1, -1, 1, 1).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width();
  EXPECT_GT(ink.width(), 0.9 * expected.width());
  EXPECT_GT(ink.height(), 0.8 * expected.height());

  // A cancelled dialog prints nothing; a PDF file is written.
  g().menuPrintClick();
  QTemporaryDir dir;
  const QString pdf = dir.path() + "/graph.pdf";
  dialogs.queuePrinter(ScriptedDialogs::pdfFile(pdf.toStdString()));
  g().menuPrintClick();
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(4) == "%PDF");
}

TEST_F(GraphWindow, PrintsToAOnePagePdfAndSaysWhenTheFileCannotBeWritten) {
  putCurve(PLOT_SPL, 80);
  g().setActivePage(PLOT_SPL);
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  ScriptedMessageBoxes boxes;
  const std::string good = dir.filePath("plot.pdf").toStdString();
  const std::string bad = dir.filePath("missing/plot.pdf").toStdString();
  dialogs.queuePrinter(ScriptedDialogs::pdfFile(good));
  g().menuPrintClick();
  EXPECT_TRUE(boxes.calls().empty());
  QFile pdf(QString::fromStdString(good));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);

  dialogs.queuePrinter(ScriptedDialogs::pdfFile(bad));
  g().menuPrintClick();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Print");
  EXPECT_NE(boxes.calls()[0].text.find(bad), std::string::npos) << boxes.calls()[0].text;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(bad)));
}

TEST_F(GraphWindow, CopyPutsA672By469PictureOnTheClipboard) {
  putCurve(PLOT_SPL, 80);
  g().setActivePage(PLOT_SPL);
  g().menuCopyClick();
  const QImage img = QGuiApplication::clipboard()->image();
  EXPECT_EQ(img.size(), QSize(672, 469));
  EXPECT_FALSE(inked(img).isNull());
}

TEST_F(GraphWindow, WritesItsEightLinesAtExitAndIsNeverClosed) {
  EXPECT_FALSE(g().FormCloseQuery(true));
  const std::string file = env.dataFile("Trevum_graphsettings.qel");
  form.reset();
  const std::string text = ShellEnv::read(file);
  const std::regex lines(
      "GraphSettings\r\n\\{\r\n release=6 34 0 20080813\r\n Height=\\d+\r\n Width=\\d+\r\n Top=-?\\d+\r\n Left=-?\\d+\r\n\\}\r\n");
  EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST_F(GraphWindow, PrintsAndCopiesTheShownPolarMapAtEightyPercent) {
  TPolarMapData& map = *form->currentProject->polarMapH;
  map.first = 0;
  map.last = 40;
  map.step = 1;
  map.columnWidth = 15;
  for (int i = 0; i < 40; ++i)
    for (int a = 0; a < TPolarMapData::ANGLES; ++a) map.level[i][a] = -std::abs(a - 45) * 0.3;
  map.computed = true;
  g().setActivePage(TGraph::POLAR_MAP_PAGE);

  g().menuCopyClick();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.width(), 40 * 15 + 120);  // the map's own width, not the plot's copy size

  ScriptedDialogs dialogs;
  PrintSetup page = ScriptedDialogs::imagePage(2000, 1500);
  dialogs.queuePrinter(page);
  g().menuPrintClick();
  const int w = copied.width(), h = copied.height();
  const double s = std::min(2000.0 / w, 1500.0 / h);
  const QRect expected(int(0.1 * s * w), int(0.1 * s * h), int(0.8 * s * w), int(0.8 * s * h));
  const QRect ink = inked(*page.page);
  ASSERT_FALSE(ink.isNull());
  EXPECT_TRUE(expected.adjusted(-1, -1, 1, 1).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width();
  EXPECT_GT(ink.width(), 0.8 * expected.width());
}

TEST_F(GraphWindow, ThePolarMapPageFillsItsTabAndFollowsTheWindowSize) {
  g().show();
  g().setActivePage(TGraph::POLAR_MAP_PAGE);
  for (QSize size : {QSize(700, 500), QSize(900, 650)}) {
    g().resize(size);
    QApplication::processEvents();
    QWidget* tab = g().GraphPage->currentWidget();
    ASSERT_EQ(tab->objectName(), "PolarMap");
    EXPECT_EQ(g().PolarMapPage->geometry(), tab->rect());
    EXPECT_GT(tab->width(), g().width() - 40);
    EXPECT_GT(tab->height(), g().height() / 2);
  }
  EXPECT_TRUE(g().PolarMapPage->computeButton(true)->isVisible());
}

TEST_F(GraphWindow, ResizingDrawsOnlyTheActivePageAndTheNextPageIsDrawnWhenSelected) {
  putCurve(PLOT_SPL, 80);
  form->plots[PLOT_SPL_PHASE].left->add(&curve);
  g().show();
  g().setActivePage(PLOT_SPL);
  g().resize(700, 500);
  g().SizeChanged();
  EXPECT_FALSE(inked(g().images[PLOT_SPL]->canvas().image()).isNull());
  EXPECT_TRUE(inked(g().images[PLOT_SPL_PHASE]->canvas().image()).isNull());
  g().setActivePage(PLOT_SPL_PHASE);
  EXPECT_FALSE(inked(g().images[PLOT_SPL_PHASE]->canvas().image()).isNull());
}

// Whichever page is shown, a resize redraws its plot at the new size at once,
// growing and shrinking, and the separate window's plot follows its window.
TEST_F(GraphWindow, ThePlotFollowsTheWindowSizeOnEveryPage) {
  putCurve(PLOT_SPL, 80);
  for (int i : {PLOT_IMPEDANCE, PLOT_GROUP_DELAY}) {
    TCurves& set = *form->plots[i].left;
    set.add(&curve);
    set.yMin = 30;
    set.yMax = 90;
  }
  g().show();
  g().resize(600, 450);
  QApplication::processEvents();
  for (int page : {int(PLOT_SPL), int(PLOT_IMPEDANCE), int(PLOT_GROUP_DELAY), TGraph::POLAR_MAP_PAGE}) {
    SCOPED_TRACE(page);
    g().setActivePage(page);
    QApplication::processEvents();
    for (QSize size : {QSize(900, 650), QSize(500, 380), QSize(760, 560)}) {
      g().resize(size);
      QApplication::processEvents();
      QWidget* sheet = g().GraphPage->currentWidget();
      // The page's image fills its sheet but for the margins, and its
      // picture is the image's size, drawn (not white).
      const int shown = page == TGraph::POLAR_MAP_PAGE ? int(PLOT_SPL) : page;
      TImageWidget& image = *g().images[shown];
      const QSize want(sheet->width() - image.x() - 8, sheet->height() - image.y() - 8);
      EXPECT_EQ(image.size(), want) << size.width() << "x" << size.height();
      const QImage picture = image.canvas().image();
      EXPECT_EQ(picture.size(), want);
      if (page != TGraph::POLAR_MAP_PAGE) {
        const QRect ink = inked(picture);
        ASSERT_FALSE(ink.isNull());
        // The plot's frame reaches near the picture's right and bottom edges.
        EXPECT_GT(ink.right(), picture.width() * 9 / 10);
        EXPECT_GT(ink.bottom(), picture.height() * 8 / 10);
      }
    }
  }

  tick(PLOT_SPL, true);
  TSGraph* clone = g().clones[PLOT_SPL];
  ASSERT_NE(clone, nullptr);
  for (QSize size : {QSize(600, 420), QSize(420, 300)}) {
    clone->resize(size);
    QApplication::processEvents();
    const QImage picture = clone->Image->canvas().image();
    EXPECT_EQ(picture.size(), clone->Image->size());
    const QRect ink = inked(picture);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GT(ink.right(), picture.width() * 9 / 10);
  }
}

// The voltage, current and polar plots say what they need while empty; with
// a curve they show the plot alone, and other empty pages stay white.
TEST_F(GraphWindow, EmptyVoltageCurrentAndPolarPlotsSayWhatTheyNeed) {
  g().show();
  g().resize(700, 500);
  QApplication::processEvents();
  for (int page : {int(PLOT_VOLTAGE), int(PLOT_CURRENT), int(PLOT_POLAR), int(PLOT_GROUP_DELAY)}) {
    SCOPED_TRACE(page);
    form->plots[page].left->clear();
    g().setActivePage(page);
    g().redraw();
    const QImage picture = g().images[page]->canvas().image();
    const QRect ink = inked(picture);
    const bool hinted = TGraph::emptyPlotHint(page) != nullptr;
    EXPECT_EQ(hinted, page != PLOT_GROUP_DELAY);
    if (!hinted) {
      EXPECT_TRUE(ink.isNull());
      continue;
    }
    // One line of words across the middle of the picture.
    ASSERT_FALSE(ink.isNull());
    EXPECT_GT(ink.top(), picture.height() / 3);
    EXPECT_LT(ink.bottom(), picture.height() * 2 / 3);
    EXPECT_GT(ink.width(), picture.width() / 3);
  }
  putCurve(PLOT_VOLTAGE, 1);
  g().setActivePage(PLOT_VOLTAGE);
  g().redraw();
  // The plot's own frame and curve, without the words: ink reaches the frame's corners.
  EXPECT_LT(inked(g().images[PLOT_VOLTAGE]->canvas().image()).top(), 60);
}

// Curves of silence (nothing radiates yet: -640 dB) leave the level axes
// where a sound would be, not around -640 dB; real levels set them as before.
TEST_F(GraphWindow, SilentCurvesDoNotPullTheLevelAxesDown) {
  TGenFilter& p = *form->currentProject;
  TGenSettings& s = *p.settings;
  s.spl.showTotal = true;
  s.spl._lock = false;
  TCurve* total = p.hMagCurve.get();
  ASSERT_NE(total, nullptr);
  std::vector<double> level(MAX_POINTS, -640);
  double* const own = total->values;
  total->values = level.data();
  p.assignCurves();
  const TCurves& spl = *form->plots[PLOT_SPL].left;
  ASSERT_EQ(spl.curves[0], total);
  EXPECT_DOUBLE_EQ(spl.yMax, s.spl.lockValue + s.spl.headRoom);
  EXPECT_DOUBLE_EQ(spl.yMin, spl.yMax - s.spl.range);
  level.assign(MAX_POINTS, 84);
  p.assignCurves();
  EXPECT_DOUBLE_EQ(spl.yMax, 84 + s.spl.headRoom);
  total->values = own;
}

TEST_F(GraphWindow, ARightClickRefreshesTheReadOutExceptOnThePolarPlot) {
  putCurve(PLOT_SPL, 80);
  for (int page : {int(PLOT_SPL), int(PLOT_POLAR)}) {
    g().setActivePage(page);
    g().statusPanel0->setText("before");
    const QSize s = g().images[page]->size();
    g().mouseDown(page, kButtonRight, kShiftRight, s.width() / 2, s.height() / 2);
    EXPECT_EQ(g().statusText() == "before", page == PLOT_POLAR) << page << ": " << g().statusText();
  }
  // Events from another page's image are ignored.
  g().statusPanel0->setText("before");
  g().mouseDown(PLOT_SPL, kButtonRight, kShiftRight, 10, 10);
  EXPECT_EQ(g().statusText(), "before");
}

}  // namespace
}  // namespace trevum::testing
