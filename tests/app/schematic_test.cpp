// The schematic window: drawing and its quick redraw, pages, modes, the
// timer, the component report, Copy, printing and the position block.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>

#include "app/graphs/graph.h"
#include "app/shell/mainform.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "platform/dialogs.h"
#include "tests/app/schematicfixture.h"

namespace trevum::testing {
namespace {

using W = SchematicWindow;

bool anyDark(const QImage& img, QRect r) {
  r &= img.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(img.pixel(x, y)) < 100) return true;
  return false;
}

TEST(Schematic, ReportListsTheKindsUnderTheirHeadingsInOrder) {
  W w;
  w.s.updateReport();
  EXPECT_TRUE(w.reportLines().empty());  // no part, no heading

  // Made out of order; the report puts them in its own.
  w.make(COMP_GAIN, {10, 10});
  w.make(COMP_TRAFO3, {20, 10});
  w.make(COMP_CAPACITOR, {30, 10});
  w.make(COMP_BAFFLE, {40, 10});
  w.make(COMP_RESISTOR, {50, 10});
  w.make(COMP_BOX, {60, 10});
  w.make(COMP_WIRE, {70, 10});  // not reported
  TComponentBase* late = w.make(COMP_RESISTOR, {80, 10});
  late->num = 1000;  // beyond the report's numbers
  TComponentBase* first = w.make(COMP_RESISTOR, {90, 10});
  first->num = 0;
  w.s.updateReport();
  std::vector<std::string> headings;
  for (const std::string& l : w.reportLines())
    if (!l.empty() && l.back() == ':') headings.push_back(l);
  EXPECT_EQ(headings, (std::vector<std::string>{"Baffles:", "Passive components:", "Driver units:", "Gain stages:",
                                                "Box items:"}));
  // Resistors by number: two reported (0 and 1), the one numbered 1000 not.
  const std::vector<std::string> lines = w.reportLines();
  const auto at = std::find(lines.begin(), lines.end(), "Passive components:");
  const auto driver = std::find(lines.begin(), lines.end(), "Driver units:");
  // Three parts under the passive heading (two resistors and the capacitor),
  // each reporting one line or more; the transformer's under "Driver units:".
  EXPECT_GE(driver - at, 4);
  EXPECT_LT(driver + 1, lines.end());
}

TEST(Schematic, PaletteHoldsEachKindsButtonOnItsTabInOrder) {
  W w;
  const std::vector<std::string> tabs = {"Passive", "Analog/digital", "Box/cabinet", "Other"};
  const std::vector<std::vector<std::string>> buttons = {
      {"GeneratorBtn", "GNDBtn", "ResistorBtn", "CapacitorBtn", "InductorBtn", "ComplexZBtn", "WireBtn", "TrafoBtn",
       "DriverBtn", "ConnectorBtn", "SwitchBtn", "Trafo3Btn"},
      {"OPBtn", "GsBtn", "Sum2Btn", "Sum3Btn", "TDelayBtn", "GainBtn", "DCX2496Btn", "DriverRack260iBtn",
       "DriverRack260oBtn", "XTAXOBtn", "ZephBiQuadBtn"},
      {"BoxLBtn", "TSDriverBtn", "BoxBtn", "RadiationBtn", "PortBtn", "ABRBtn", "HornBtn", "BaffleBtn", "TKlippelBtn"},
      {"UserNoteBtn"},
  };
  const std::vector<std::string> hidden = {"Trafo3Btn", "ZephBiQuadBtn", "TKlippelBtn"};
  ASSERT_EQ(w.s.PageControl1->count(), int(tabs.size()));
  for (int t = 0; t < w.s.PageControl1->count(); ++t) {
    EXPECT_EQ(w.s.PageControl1->tabText(t).toStdString(), tabs[t]);
    std::vector<std::string> names;
    QLayout* row = w.s.PageControl1->widget(t)->layout();
    for (int i = 0; i < row->count(); ++i)
      if (QWidget* b = row->itemAt(i)->widget()) {
        names.push_back(b->objectName().toStdString());
        const bool shown = std::find(hidden.begin(), hidden.end(), names.back()) == hidden.end();
        EXPECT_EQ(b->property("shown").toBool(), shown) << names.back();
      }
    EXPECT_EQ(names, buttons[t]) << tabs[t];
  }
  // A button's texts, and the kind it places.
  struct Case {
    int code;
    const char* name;
    const char* caption;
    const char* hint;
  } cases[] = {
      {COMP_COMPLEX_Z, "ComplexZBtn", "Z", "Complex impedance (imported from file)"},
      {COMP_DRIVERACK_EQ, "DriverRack260iBtn", "DR EQ", "dbx Pro DriveRack Equalizer"},
      {COMP_BAFFLE, "BaffleBtn", "Baffle",
       "Baffle properties for cabinet edge diffraction and near boundary simulation"},
      {COMP_USER_NOTE, "UserNoteBtn", "Note", "User note"},
  };
  for (const Case& c : cases) {
    QToolButton* b = w.s.paletteButtons[c.code];
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->objectName().toStdString(), c.name);
    EXPECT_EQ(b->text().toStdString(), c.caption);
    EXPECT_EQ(b->toolTip().toStdString(), c.hint);
    b->click();
    EXPECT_EQ(w.s.placeType, c.code) << c.name;
  }
}

TEST(Schematic, CopyPutsTheFittingWhiteBitmapOnTheClipboard) {
  W w;
  w.s.CopyBtnClick();
  QImage img = QGuiApplication::clipboard()->image();
  EXPECT_EQ(img.size(), QSize(6, 6));
  EXPECT_EQ(QColor(img.pixel(3, 3)), QColor(Qt::white));

  TComponentBase* r = w.make(COMP_RESISTOR, {20, 10});
  w.s.CopyBtnClick();
  img = QGuiApplication::clipboard()->image();
  TRect g{10000, 10000, 0, 0};
  r->extendRect(g, false);
  EXPECT_EQ(img.width(), std::max(g.right, r->bounds.right / 6) * 6);
  EXPECT_TRUE(anyDark(img, img.rect()));
  EXPECT_EQ(QColor(img.pixel(1, 1)), QColor(Qt::white));

  // A part read far out is copied within the image's size.
  r->pt[0] = {MAX_COORDINATE, MAX_COORDINATE};
  w.s.CopyBtnClick();
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(1920, 1200));
}

TEST(Schematic, PrintScalesGiveTheirLogicalSizesOnAPdfPage) {
  W w;
  ScriptedDialogs dialogs;
  w.s.PrintBtnClick();  // cancelled: nothing happens
  EXPECT_EQ(dialogs.printCalls().size(), 1u);

  const std::pair<int, TSize> cases[] = {{0, {1600, 1200}}, {1, {1200, 900}}, {2, {800, 600}}, {3, {528, 396}},
                                         {4, {400, 300}},   {5, {6, 6}},       {6, {1600, 1200}}, {200, {1600, 1200}}};
  for (auto [scale, size] : cases) {
    SCOPED_TRACE(scale);
    w.p().settings->schemaPrintScale = static_cast<std::uint8_t>(scale);
    // The mapping a page of A4 at 300 dpi gets.
    TRecordingCanvas page;
    page.size = {2480, 3508};
    w.s.printTo(page);
    EXPECT_EQ(page.mapMode(), MM_ANISOTROPIC);
    const double s = std::min(2480.0 / size.cx, 3508.0 / size.cy);
    EXPECT_EQ(page.toDevice(0, 0), (TPoint{int(size.cx * s * 0.05), int(size.cy * s * 0.05)}));
    EXPECT_NEAR(page.scaleX(), 0.9 * s, 1e-3);
    const auto images = page.callsOf(TRecordingCanvas::StretchImage);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pts[1], (TPoint{size.cx, size.cy}));
    ASSERT_NE(w.s.printBitmap, nullptr);
    EXPECT_EQ(w.s.printBitmap->deviceSize().cx, size.cx);
    EXPECT_EQ(w.s.printBitmap->deviceSize().cy, size.cy);

    // And a real PDF file.
    const std::string pdf = w.env.dataFile("print" + std::to_string(scale) + ".pdf");
    dialogs.queuePrinter(ScriptedDialogs::pdfFile(pdf));
    w.s.PrintBtnClick();
    EXPECT_EQ(ShellEnv::read(pdf).rfind("%PDF", 0), 0u);
  }
}

TEST(Schematic, PrintedPartsStandWhereTheMappingPutsThem) {
  W w;
  w.make(COMP_RESISTOR, {20, 20});  // pixels 96 .. 144 on row 120
  w.p().settings->schemaPrintScale = 4;  // 400 x 300
  ScriptedDialogs dialogs;
  PrintSetup setup = ScriptedDialogs::imagePage(1000, 1000);
  dialogs.queuePrinter(setup);
  w.s.PrintBtnClick();
  const QImage& page = *setup.page;
  // s = 2.5: 2.25 device pixels a logical one, from (50, 37).
  EXPECT_TRUE(anyDark(page, QRect(50 + 96 * 9 / 4, 37 + 120 * 9 / 4 - 8, 108, 16)));
  EXPECT_FALSE(anyDark(page, QRect(0, 0, 1000, 30)));        // the margin
  EXPECT_FALSE(anyDark(page, QRect(50, 37 + 675 + 5, 900, 200)));  // below the printed area
}

TEST(Schematic, ChoosingAPageEmptiesTheSelectionAndNamesThePage) {
  W w;
  TComponentBase* a = w.make(COMP_RESISTOR, {20, 20});
  w.click(W::px(20), W::px(20));
  ASSERT_EQ(w.s.selCount(), 1);
  w.s.pageListChange(2);
  EXPECT_EQ(w.p().page, 2);
  EXPECT_EQ(w.s.selCount(), 0);
  EXPECT_FALSE(a->anySelected());
  EXPECT_EQ(w.s.windowTitle().toStdString(), "Schema, page 3");
  // A part of another page is neither hit nor drawn.
  w.click(W::px(20), W::px(20));
  EXPECT_EQ(w.s.selCount(), 0);
  EXPECT_FALSE(anyDark(w.s.canvas().image(), QRect(W::px(16), W::px(18), 48, 12)));
  w.s.pageListChange(0);
  EXPECT_TRUE(anyDark(w.s.canvas().image(), QRect(W::px(16), W::px(18), 48, 12)));
}

TEST(Schematic, TheWindowHasNoCloseButton) {
  W w;
  EXPECT_FALSE(w.s.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(w.s.windowFlags() & Qt::WindowTitleHint);
}

TEST(Schematic, ModeSwitchComputesAndShowsTheGraphsOrHidesThem) {
  W w;
  w.make(COMP_RESISTOR, {20, 20});
  w.s.startPlacing(COMP_CAPACITOR);
  w.form.callLog.enabled = true;
  w.s.PageControl->setCurrentIndex(1);
  EXPECT_FALSE(w.p().editMode);
  EXPECT_EQ(w.s.placePreview, nullptr);
  EXPECT_EQ(w.s.placeType, 0);
  EXPECT_TRUE(w.form.graph->isVisible());
  const auto& calls = w.form.callLog.calls;
  EXPECT_NE(w.p().zMag[0], 0);  // computed
  EXPECT_NE(std::find(calls.begin(), calls.end(), "assignCurves"), calls.end());
  EXPECT_FALSE(w.reportLines().empty());
  EXPECT_EQ(w.s.windowTitle().toStdString(), "Schema, page 1");

  w.s.PageControl->setCurrentIndex(0);
  EXPECT_TRUE(w.p().editMode);
  EXPECT_FALSE(w.form.graph->isVisible());
  EXPECT_TRUE(w.reportLines().empty());
}

// The group picker is a bare list: the group's left click frames the group
// on the image, round its extent grown by two cells.
TEST(Schematic, LeftClickOnAGroupFramesItOnTheImage) {
  W w;
  w.group({20, 20}, {{30, 25}});
  w.s.PageControl->setCurrentIndex(1);
  ASSERT_FALSE(w.p().editMode);
  w.s.draw();
  // The extent (20, 20) to (36, 27) cells: the frame (108, 108) to (228, 174).
  const QRect top(140, 108, 60, 1), left(108, 120, 1, 40);
  ASSERT_FALSE(anyDark(w.s.canvas().image(), top));
  ASSERT_FALSE(anyDark(w.s.canvas().image(), left));
  w.press(112, 112);
  EXPECT_TRUE(anyDark(w.s.canvas().image(), top));
  EXPECT_TRUE(anyDark(w.s.canvas().image(), left));
  EXPECT_FALSE(anyDark(w.s.canvas().image(), top.translated(0, -2)));
}

TEST(Schematic, TimerKeepsTheScrollPositionInTheProject) {
  W w;
  w.s.resize(400, 300);
  w.s.show();
  QScrollBar* h = w.s.ScrollBox->horizontalScrollBar();
  EXPECT_EQ(h->singleStep(), 6);
  h->setValue(120);
  w.s.TimerTimer();
  EXPECT_EQ(w.p().scrollX, 120);
  EXPECT_EQ(w.s.scrollSeen.x, 120);
  // A project made current again restores its position.
  w.p().scrollX = 60;
  w.p().activate();
  EXPECT_EQ(h->value(), 60);
}

TEST(Schematic, MovingInsideOneCellDuringADragDrawsNothing) {
  W w;
  w.make(COMP_RESISTOR, {20, 20});
  w.press(W::px(20), W::px(20));
  w.move(W::px(25), W::px(20));
  w.move(W::px(25) + 2, W::px(20) + 1);
  EXPECT_FALSE(w.s.draw());
  w.move(W::px(26), W::px(20));
  EXPECT_FALSE(w.s.draw());  // the move itself drew for the new cell
  w.release(W::px(26), W::px(20));
}

TEST(Schematic, QuickRedrawLeavesNothingBehindOnALongJump) {
  W w;
  w.s.resize(1200, 800);
  w.s.show();
  w.make(COMP_RESISTOR, {20, 20});
  w.make(COMP_RESISTOR, {20, 60});  // stays put
  w.press(W::px(20), W::px(20));
  w.move(W::px(21), W::px(20));
  const QRect old(W::px(14), W::px(18), W::px(12), 24);
  ASSERT_TRUE(anyDark(w.s.canvas().image(), QRect(W::px(80), W::px(18), W::px(12), 24)) ||
              anyDark(w.s.canvas().image(), old));
  w.move(W::px(120), W::px(20));  // 600 pixels in one step
  const QImage& img = w.s.canvas().image();
  EXPECT_FALSE(anyDark(img, old));
  EXPECT_TRUE(anyDark(img, QRect(W::px(114), W::px(18), W::px(12), 24)));
  EXPECT_TRUE(anyDark(img, QRect(W::px(14), W::px(58), W::px(12), 24)));  // the background part
  w.release(W::px(120), W::px(20));
}

TEST(Schematic, WritesItsPositionBlock) {
  W w;
  w.s.setGeometry(30, 40, 500, 400);
  auto f = TextFile::openWrite(w.env.dataFile("pos.qel"));
  ASSERT_TRUE(f);
  w.s.writeSettings(*f);
  f->close();
  const std::string text = ShellEnv::read(w.env.dataFile("pos.qel"));
  EXPECT_EQ(text.rfind("SchematicSettings\r\n{\r\n release=6 34 0 20080813\r\n Height=", 0), 0u);
  EXPECT_NE(text.find(" Width=" + std::to_string(w.s.width()) + "\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), "}\r\n");
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

// On a real display, parts placed and wired with real mouse events, then
// photographed in edit mode and in simulate mode.
TEST(OnScreen, SchematicEditedWithTheMouseInBothModes) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  const QString shots = QDir::currentPath();
  W w;
  w.s.resize(900, 600);
  w.s.show();
  QElapsedTimer clock;
  clock.start();
  while (!(w.s.windowHandle() && w.s.windowHandle()->isExposed()) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(w.s.windowHandle() && w.s.windowHandle()->isExposed());
  auto settle = [&] {
    for (clock.restart(); clock.elapsed() < 300;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  };
  QWidget* image = w.s.Image;
  auto at = [](int cx, int cy) { return QPoint(cx * 6, cy * 6); };
  auto place = [&](int code, QPoint p) {
    w.s.paletteButtons[code]->click();
    QTest::mouseMove(image, p);
    QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, p);
  };
  place(COMP_GENERATOR, at(12, 24));
  place(COMP_RESISTOR, at(24, 20));
  place(COMP_CAPACITOR, at(44, 20));
  place(COMP_INDUCTOR, at(44, 40));
  place(COMP_GND, at(60, 40));
  place(COMP_USER_NOTE, at(20, 50));
  settle();
  EXPECT_EQ(w.store().all.count, 6);
  // A real drag: the resistor moved two cells right.
  TComponentBase* r = w.store().head->next;
  QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, at(24, 20));
  for (int k = 1; k <= 4; ++k) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at(24, 20) + QPoint(3 * k, 0)),
                     image->mapToGlobal(QPointF(at(24, 20) + QPoint(3 * k, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(image, &move);
  }
  QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, at(26, 20));
  EXPECT_EQ(r->pt[0], (TPoint{26, 20}));
  settle();
  EXPECT_TRUE(w.s.grab().toImage().save(shots + "/trevum_schematic_edit.png"));

  QTest::mouseClick(w.s.PageControl->tabBar(), Qt::LeftButton, Qt::NoModifier,
                    w.s.PageControl->tabBar()->tabRect(1).center());
  settle();
  EXPECT_FALSE(w.p().editMode);
  EXPECT_TRUE(w.s.grab().toImage().save(shots + "/trevum_schematic_simulate.png"));
}

}  // namespace
}  // namespace trevum::testing
