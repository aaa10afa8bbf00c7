// The tolerance window: start, steps and stop of an analysis, its pause
// while another project is current, the ends an analysis meets elsewhere,
// the Tools menu's exclusions, and print, copy and the ".tol" export.
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "model/grammar.h"
#include "platform/canvas.h"
#include "platform/random.h"
#include "plot/plotxy.h"
#include "tests/optimizer_ui/tolanalysisd_fixture.h"
#include "widgets/toolwindows.h"

namespace trevum::testing {
namespace {

// The window opens offset by 100 pixels from the main window, on the SPL tab. Closing it only
// hides it, so a second menu click finds the same object in tolAnalysisD and shows it again.
TEST_F(ToleranceWindow, ToolsMenuMakesTheWindowOnceBesideTheMainWindow) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle().toStdString(), "Tolerance analysis");
  EXPECT_EQ(w->pos(), form->pos() + QPoint(100, 100));
  EXPECT_EQ(w->GraphPage->currentWidget(), w->SPLmag);
  EXPECT_EQ(w->GraphPage->tabText(0).toStdString(), "SPL");
  EXPECT_EQ(w->GraphPage->tabText(1).toStdString(), "Impedance");
  EXPECT_EQ(button(), "Iterate");
  // Closing hides it; the menu shows the same window again.
  w->close();
  EXPECT_FALSE(w->isVisible());
  form->Toleranceanalysis1Click();
  EXPECT_EQ(form->tolAnalysisD, w);
  EXPECT_TRUE(w->isVisible());
}

// With no parameter toleranced, the engine plans a single run. One tick finishes it, so both
// envelopes equal the nominal curve and the project's level comes back unchanged.
TEST_F(ToleranceWindow, WithoutToleranceOneStepEndsWithCoincidingCurves) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Opening the general settings dialog lets settingsEnabled observe that a running analysis
  // disables it and that the end of the analysis enables it again.
  form->settingsMenuClick();
  ASSERT_TRUE(settingsEnabled());
  const std::vector<double> before = level();
  w->IterateBtn->click();
  EXPECT_TRUE(project().toleranceRun);
  EXPECT_EQ(button(), "Stop");
  EXPECT_FALSE(settingsEnabled());
  EXPECT_EQ(engine().runCount, 1);

  w->Timer1Timer();
  EXPECT_FALSE(project().toleranceRun);
  EXPECT_EQ(button(), "Iterate");
  // An analysis that finishes by itself clears the counter, while a Stop click leaves the last
  // count showing, as the next test checks with "10 (512)".
  EXPECT_EQ(counter(), "");
  EXPECT_TRUE(settingsEnabled());
  EXPECT_FALSE(w->Timer1->isActive());
  for (int i = 0; i < engine().nPoints; ++i) {
    EXPECT_NEAR(engine().splNominal[i], before[i], 1e-9);
    EXPECT_NEAR(engine().splMax[i], engine().splNominal[i], 1e-9);
    EXPECT_NEAR(engine().splMin[i], engine().splNominal[i], 1e-9);
    EXPECT_NEAR(engine().zMax[i], engine().zNominal[i], 1e-9);
    EXPECT_NEAR(engine().zMin[i], engine().zNominal[i], 1e-9);
    EXPECT_NEAR(project().hMag[i], before[i], 1e-9);
  }
}

// Ten toleranced parameters plan 512 runs; nine plan 256 in the next test.
TEST_F(ToleranceWindow, CounterEachTickAndStopAfterTenRuns) {
  ASSERT_NO_FATAL_FAILURE(start());
  tolerate(10);
  form->settingsMenuClick();
  const std::vector<double> before = level();
  // Seeding the random source fixes the values drawn, so the spread checked at the end is the same
  // on every execution.
  seedRandom(7);
  w->IterateBtn->click();
  ASSERT_EQ(engine().runCount, 512);
  for (int k = 1; k <= 10; ++k) {
    // tickBudgetMs is 0 from start(), so each tick does exactly one run, and after tick k the
    // counter reads k with the planned total in brackets.
    w->Timer1Timer();
    EXPECT_EQ(counter(), std::to_string(k) + " (512)");
  }
  EXPECT_EQ(button(), "Stop");
  // A click while the button reads Stop ends the analysis early. runCounter stays at 10, and the
  // project is recomputed with nominal values, which the hMag check below confirms.
  w->IterateBtn->click();
  EXPECT_FALSE(project().toleranceRun);
  EXPECT_EQ(button(), "Iterate");
  EXPECT_EQ(counter(), "10 (512)");
  EXPECT_TRUE(settingsEnabled());
  EXPECT_EQ(engine().runCounter, 10);
  // The envelopes of those ten runs, in dB, around the level before; the
  // project computed with nominal values again.
  double spread = 0;
  for (int i = 0; i < engine().nPoints; ++i) {
    EXPECT_NEAR(engine().splNominal[i], before[i], 1e-9);
    EXPECT_LE(engine().splMin[i], engine().splNominal[i]);
    EXPECT_GE(engine().splMax[i], engine().splNominal[i]);
    EXPECT_LT(engine().splMax[i] - engine().splMin[i], 10);
    spread = std::max(spread, engine().splMax[i] - engine().splMin[i]);
    EXPECT_NEAR(project().hMag[i], before[i], 1e-9);
  }
  // An upper bound of 10 dB on each point and a widest gap above 0.1 dB together show that the
  // tolerances moved the response without letting it run away.
  EXPECT_GT(spread, 0.1);
}

// Many runs a tick or one: the same runs in the same order, the same curves.
TEST_F(ToleranceWindow, RunsPerTickChangeNothingButTheTicks) {
  ASSERT_NO_FATAL_FAILURE(start());
  tolerate(9);
  std::vector<double> curves[2];
  for (int pass = 0; pass < 2; ++pass) {
    // A budget of 0 ms gives one run per tick, so 256 ticks are needed. A budget of 1e9 ms lets
    // the first tick do all 256 runs. Both passes use the same seed, so the four envelopes must
    // match exactly.
    w->tickBudgetMs = pass == 0 ? 0 : 1e9;
    seedRandom(11);
    w->IterateBtn->click();
    ASSERT_EQ(engine().runCount, 256);
    int ticks = 0;
    // The cap of 1000 ticks makes an analysis that never ends fail the test instead of hanging it.
    while (project().toleranceRun && ticks < 1000) {
      w->Timer1Timer();
      ++ticks;
    }
    EXPECT_EQ(ticks, pass == 0 ? 256 : 1);
    EXPECT_EQ(counter(), "");
    for (const auto* a : {&engine().splMax, &engine().splMin, &engine().zMax, &engine().zMin})
      curves[pass].insert(curves[pass].end(), a->begin(), a->begin() + engine().nPoints);
  }
  EXPECT_EQ(curves[0], curves[1]);
}

TEST_F(ToleranceWindow, AStopClickPostedDuringARunTakesEffectWithinATick) {
  ASSERT_NO_FATAL_FAILURE(start());
  tolerate(10);
  // A 4 ms budget lets a tick do several runs but return to the event loop. The zero-delay single
  // shot therefore delivers the Stop click between ticks, and the 5-second clock bounds the wait.
  w->tickBudgetMs = 4;
  w->IterateBtn->click();
  ASSERT_TRUE(w->Timer1->isActive());
  QTimer::singleShot(0, w->IterateBtn, [b = w->IterateBtn] { b->click(); });
  QElapsedTimer clock;
  clock.start();
  while (project().toleranceRun && clock.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_FALSE(project().toleranceRun);
  // A counter below the planned total shows that the posted click, not the end of the runs,
  // stopped the analysis.
  EXPECT_LT(engine().runCounter, engine().runCount);
  EXPECT_FALSE(w->Timer1->isActive());
}

TEST_F(ToleranceWindow, AnotherProjectPausesTheStepsAndTheReturnResumesThem) {
  ASSERT_NO_FATAL_FAILURE(start());
  tolerate(10);
  form->settingsMenuClick();
  const int analysed = form->filterComboBox->currentIndex();
  w->IterateBtn->click();
  w->Timer1Timer();
  w->Timer1Timer();
  form->filterComboBoxChange(2);  // the scratch pad
  // While another project is current, ticks do no runs. The counter stays at 2, the button reads
  // Iterate and the settings dialog is enabled, but the timer keeps going, so returning to the
  // analysed project resumes at run 3.
  for (int k = 0; k < 3; ++k) w->Timer1Timer();
  EXPECT_EQ(engine().runCounter, 2);
  EXPECT_EQ(button(), "Iterate");
  EXPECT_TRUE(settingsEnabled());
  EXPECT_TRUE(w->Timer1->isActive());
  form->filterComboBoxChange(analysed);
  w->Timer1Timer();
  EXPECT_EQ(engine().runCounter, 3);
  EXPECT_EQ(counter(), "3 (512)");
  EXPECT_EQ(button(), "Stop");
  EXPECT_FALSE(settingsEnabled());
}

// What ends an analysis outside the window: the window shows it idle at the
// next tick, the project's flag is clear and nothing freed is touched.
TEST_F(ToleranceWindow, AnAnalysisEndedElsewhereLeavesTheWindowIdle) {
  // Each case starts a fresh program and frees the form at the end of its pass, so no case
  // inherits the windows or projects of the one before.
  enum EEnd { PART_DELETED, UNIT_SWITCHED, UNIT_DELETED, PROJECT_CLOSED, OTHER_STARTED };
  for (EEnd end : {PART_DELETED, UNIT_SWITCHED, UNIT_DELETED, PROJECT_CLOSED, OTHER_STARTED}) {
    SCOPED_TRACE(int(end));
    ASSERT_NO_FATAL_FAILURE(start());
    auto* unit = dynamic_cast<TTSDriverComponent*>(project().components->drivers[0]);
    ASSERT_NE(unit, nullptr);
    // A second unit, current and toleranced, for the unit's deletion.
    if (end == UNIT_DELETED) unit->addSpeaker(nullptr);
    tolerate(10);
    form->settingsMenuClick();
    TGenFilter* analysed = &project();
    const std::vector<double> before = level();
    const int analysedIndex = form->filterComboBox->currentIndex();
    w->IterateBtn->click();
    w->Timer1Timer();
    switch (end) {
      case PART_DELETED: {
        bool asked = true;
        project().removeComponent(project().components->rlc[0], true, asked);
        break;
      }
      case UNIT_SWITCHED: unit->addSpeaker(nullptr); break;
      case UNIT_DELETED: unit->deleteSpeaker(); break;
      case PROJECT_CLOSED:
        // IDYES answers the confirmation for deleting the project. analysed is cleared because
        // that project is freed and must not be read at the check below.
        boxes.queue(IDYES);
        form->editDeleteFilterMenuClick();
        analysed = nullptr;
        break;
      case OTHER_STARTED:
        // Starting an analysis on the scratch pad while the first one runs must stop the first one
        // before the engine moves over. Its flag is then clear and its level nominal again. The
        // second click stops the scratch pad's analysis before the analysed project becomes
        // current again.
        form->filterComboBoxChange(2);
        ASSERT_TRUE(analysed->toleranceRun);
        w->IterateBtn->click();
        EXPECT_EQ(engine().project(), &project());
        // Stopped first, on its own grid with nominal values.
        EXPECT_FALSE(analysed->toleranceRun);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(analysed->hMag[i], before[i], 1e-9);
        w->IterateBtn->click();
        form->filterComboBoxChange(analysedIndex);
        break;
    }
    // The tick that follows each ending must find that the engine has no project and leave the
    // window idle with the timer stopped.
    w->Timer1Timer();
    EXPECT_EQ(engine().project(), nullptr);
    if (analysed) {
      EXPECT_FALSE(analysed->toleranceRun);
    }
    EXPECT_EQ(button(), "Iterate");
    EXPECT_TRUE(settingsEnabled());
    EXPECT_FALSE(w->Timer1->isActive());
    form.reset();
  }
}

TEST_F(ToleranceWindow, ARunningAnalysisRefusesTheOtherToolsAndAStoppedOneIsHidden) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Registers EmulatorStandIn as the maker of TEmulatorDialog windows so emulatorMenuClick can
  // open one. The empty registration at the end of the test removes it again.
  registerToolWindow("TEmulatorDialog", [](TShell& s) { return new EmulatorStandIn(static_cast<TTrevumMainForm&>(s)); });
  tolerate(3);
  w->IterateBtn->click();
  boxes.clear();
  // During a run, both menus refuse with the same warning, captioned with the tool's own name, and
  // neither makes its window.
  form->optimizeMenuClick();
  form->emulatorMenuClick();
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[0].caption, "Optimizer start");
  EXPECT_EQ(boxes.calls()[1].caption, "Emulator start");
  for (const MessageBoxCall& c : boxes.calls()) EXPECT_EQ(c.text, "Tolerance analysis must be stopped");
  EXPECT_EQ(form->netOpt, nullptr);
  EXPECT_EQ(form->emulatorDialog, nullptr);
  EXPECT_TRUE(w->isVisible());

  w->IterateBtn->click();
  boxes.clear();
  // After the analysis stops, the emulator opens without a warning and the tolerance window is
  // hidden.
  form->emulatorMenuClick();
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_FALSE(w->isVisible());
  // A running optimizer keeps the window from coming back.
  form->optimizeMenuClick();
  ASSERT_NE(form->netOpt, nullptr);
  // running is set by hand so the optimizer counts as running without any ticks; it is reset
  // before the test ends.
  form->netOpt->running = 1;
  form->Toleranceanalysis1Click();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Tolerance analysis start");
  EXPECT_EQ(boxes.calls()[0].text, "Optimizer must be stopped");
  EXPECT_FALSE(w->isVisible());
  form->netOpt->running = 0;
  registerToolWindow("TEmulatorDialog", {});
}

// ---- print, copy, export ------------------------------------------------------------

std::string readBytes(const std::string& path) {
  // Reads the file in binary mode so carriage returns survive for splitCrLf. A file that cannot be
  // opened gives an empty string.
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Splits at each LF and drops one CR before it. allCrLf turns false if any line ends in a bare LF
// or the text does not end with a newline. For example, "a\r\nb\n" gives "a" and "b" with allCrLf
// false. Empty text gives no lines and leaves allCrLf true.
std::vector<std::string> splitCrLf(const std::string& text, bool& allCrLf) {
  std::vector<std::string> lines;
  allCrLf = true;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    if (lf == std::string::npos) {
      allCrLf = false;
      lines.push_back(text.substr(at));
      break;
    }
    // When lf equals at, the line is empty and ends in a bare LF. The check keeps text[lf - 1]
    // from reading the previous line's LF, or before the start of the text at position 0.
    if (lf == at || text[lf - 1] != '\r') allCrLf = false;
    lines.push_back(text.substr(at, lf > at && text[lf - 1] == '\r' ? lf - at - 1 : lf - at));
    at = lf + 1;
  }
  return lines;
}

TEST_F(ToleranceWindow, ExportWritesTheTabInViewAsAPlainReaderGetsItBack) {
  ASSERT_NO_FATAL_FAILURE(start());
  tolerate(3);
  // The huge budget lets one tick finish every run, so the envelopes are complete before the
  // export.
  w->tickBudgetMs = 1e9;
  w->IterateBtn->click();
  w->Timer1Timer();
  ASSERT_FALSE(project().toleranceRun);
  for (bool spl : {true, false}) {
    SCOPED_TRACE(spl);
    w->GraphPage->setCurrentWidget(spl ? w->SPLmag : w->Zmag);
    const std::string path = env.currentFolder() + (spl ? "spl.tol" : "z.tol");
    dialogs.queueFile(path);
    w->Export1->trigger();
    ASSERT_FALSE(dialogs.fileCalls().empty());
    const FileDialogCall& call = dialogs.fileCalls().back();
    EXPECT_EQ(call.kind, FileDialogCall::Save);
    EXPECT_EQ(call.defaultExt, "txt");
    EXPECT_EQ(call.filter, "Trevum 6.0 tolerance analysis data (*.tol)|*.tol|All files (*.*)|*.*");
    bool crLf = false;
    const std::vector<std::string> lines = splitCrLf(readBytes(path), crLf);
    EXPECT_TRUE(crLf);
    const int n = engine().nPoints;
    // Four header lines come first, then one row for each grid point.
    ASSERT_EQ(int(lines.size()), 4 + n);
    EXPECT_EQ(lines[0], "Trevum 6 tolerance analysis data");
    EXPECT_EQ(lines[1], spl ? " SPL data" : " Impedance data");
    EXPECT_EQ(lines[2], " release=6 34 0 20080813");
    EXPECT_EQ(lines[3], "        Freq     Nominal         Min         Max");
    const double* nominal = (spl ? engine().splNominal : engine().zNominal).data();
    const double* lo = (spl ? engine().splMin : engine().zMin).data();
    const double* hi = (spl ? engine().splMax : engine().zMax).data();
    for (int i = 0; i < n; ++i) {
      const std::string& row = lines[std::size_t(4 + i)];
      // Each row must be exactly 49 characters wide, and sscanf must read four numbers from it,
      // each within 0.005 of the engine's value.
      ASSERT_EQ(row.size(), 4 * 10 + 3 * 3u) << row;
      double v[4];
      ASSERT_EQ(std::sscanf(row.c_str(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]), 4) << row;
      EXPECT_NEAR(v[0], engine().freqAxis[i], 0.005);
      EXPECT_NEAR(v[1], nominal[i], 0.005);
      EXPECT_NEAR(v[2], lo[i], 0.005);
      EXPECT_NEAR(v[3], hi[i], 0.005);
    }
    if (spl) {
      // A nominal level below 200 in magnitude shows that the SPL data are written in dB.
      EXPECT_LT(std::abs(nominal[0]), 200);  // dB, not a pressure magnitude
    }
  }
}

TEST_F(ToleranceWindow, AnExportThatCannotBeWrittenWarnsAndLeavesNothing) {
  ASSERT_NO_FATAL_FAILURE(start());
  // A folder named a.tol sits where the export file should go, so writing it fails.
  const std::string folder = env.currentFolder() + "a.tol";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  boxes.clear();
  dialogs.queueFile(folder);
  w->Export1Click();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Could not write the export file\n" + folder);
  EXPECT_EQ(boxes.calls()[0].flags, MB_OK | MB_ICONWARNING);
  // Only files are listed, so the blocking folder does not count, and no .tol file may be left
  // behind.
  EXPECT_EQ(QDir(QString::fromStdString(env.currentFolder())).entryList(QDir::Files).filter(".tol").size(), 0);
  // A cancelled dialog does nothing.
  boxes.clear();
  // No file is queued this time, so the save dialog counts as cancelled.
  w->Export1Click();
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(ToleranceWindow, PrintMakesOnePageAndCopyThePictureOfTheTabInView) {
  ASSERT_NO_FATAL_FAILURE(start());
  tolerate(2);
  w->tickBudgetMs = 1e9;
  w->IterateBtn->click();
  w->Timer1Timer();

  const std::string pdf = env.currentFolder() + "tolerance.pdf";
  dialogs.queuePrinter(ScriptedDialogs::pdfFile(pdf));
  w->menuPrint->trigger();
  const std::string doc = readBytes(pdf);
  ASSERT_EQ(doc.rfind("%PDF", 0), 0u);
  int pages = 0;
  // Counts the "/Type /Page" entries but skips "/Type /Pages", the page tree node, so only page
  // objects are counted.
  for (std::size_t at = doc.find("/Type /Page"); at != std::string::npos; at = doc.find("/Type /Page", at + 1))
    if (doc.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, 1);
  // Cancelled: nothing printed.
  w->menuPrintClick();
  // No printer is queued for the second print, so its dialog is cancelled. The record then holds
  // both print dialogs and nothing more is printed.
  EXPECT_EQ(dialogs.printCalls().size(), 2u);

  for (bool spl : {true, false}) {
    SCOPED_TRACE(spl);
    w->GraphPage->setCurrentWidget(spl ? w->SPLmag : w->Zmag);
    w->menuCopy->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    // The copied picture is 672 by 469 pixels. It must match, pixel for pixel, the tab's plot
    // drawn into a bitmap of the same size. Both images are converted to RGB32 first so their
    // formats cannot differ.
    ASSERT_EQ(copied.size(), QSize(672, 469));
    TImageCanvas expected(672, 469);
    (spl ? engine().splPlot : engine().zPlot)->drawToBitmap(expected);
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), expected.image().convertToFormat(QImage::Format_RGB32));
  }
}

}  // namespace
}  // namespace trevum::testing
