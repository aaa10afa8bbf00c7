// The "Export data" window and its files: read back by a plain CSV reader
// and by the program's own response-file reader, the ranges, the Matlab
// blocks and off-axis parts, and the window's lists.
#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <clocale>
#include <cmath>
#include <sstream>

#include "app/graphs/graph.h"
#include "app/snapshots/exportdata.h"
#include "model/componentarray.h"
#include "model/data.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "tests/app/twowayspeaker.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

struct ExportData : ::testing::Test {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  std::unique_ptr<TTrevumMainForm> form;
  void start(int points = 400) {
    ASSERT_NO_FATAL_FAILURE(writeTwoWayScratchPad(env, points));
    form = std::make_unique<TTrevumMainForm>();
    form->filterComboBoxChange(2);
    ASSERT_FALSE(form->currentProject->editMode);
  }
  TGenFilter& project() { return *form->currentProject; }
  TGenSettings& settings() { return *project().settings; }
  std::string exported(const TExportItem& item) {
    auto f = TextFile::memoryWriter();
    writeExport(*f, item, project());
    return f->contents();
  }
  // Exports through the window's button into a file of the current folder.
  std::string exportFile(TExpItem& w, const char* name) {
    const std::string path = env.currentFolder() + name;
    dialogs.queueFile(path);
    w.ExportBtnClick();
    return path;
  }
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines = splitLines(text);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

int count(const std::vector<std::string>& lines, const std::string& line) {
  return int(std::count(lines.begin(), lines.end(), line));
}

TEST_F(ExportData, ASimpleSplExportReadsBackAsCsvAndAsAResponseFile) {
  ASSERT_NO_FATAL_FAILURE(start(500));
  ASSERT_EQ(getNumPoints(), 500);
  TExpItem w(form.get(), form.get());
  EXPECT_EQ(w.windowTitle().toStdString(), "Export data");
  const std::string path = exportFile(w, "spl.txt");
  ASSERT_EQ(dialogs.fileCalls().size(), 1u);
  EXPECT_EQ(dialogs.fileCalls()[0].defaultExt, "txt");
  EXPECT_EQ(dialogs.fileCalls()[0].filter, "Trevum 6.0 export data (*.txt)|*.txt|All files (*.*)|*.*");
  const std::string bytes = ShellEnv::read(path);

  // The same bytes where the decimal separator is a comma.
  {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const std::string again = exportFile(w, "spl_de.txt");
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(ShellEnv::read(again), bytes);
  }

  // The program's own response-file reader gives the curve back (frequencies
  // printed with two decimals move the points a little along steep phases).
  TData data(form.get(), 0);
  data.load(path);
  const TGenFilter& p = project();
  for (int i = 0; i < 500; ++i) {
    ASSERT_NEAR(data.mag[i], p.hMag[i], 0.02) << i;
    ASSERT_NEAR(data.phase[i], p.hPhase[i], 0.1) << i;
  }

  const QString python = QStandardPaths::findExecutable("python3");
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
  const char* script =
      "import csv, sys\n"
      "with open(sys.argv[1], newline='') as f:\n"
      "    for row in csv.reader(f, delimiter=' ', skipinitialspace=True):\n"
      "        print(' '.join(repr(float(v)) for v in row))\n";
  QProcess run;
  run.start(python, {"-c", script, QString::fromStdString(path)});
  ASSERT_TRUE(run.waitForFinished(30000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  std::istringstream out(run.readAllStandardOutput().toStdString());
  std::vector<std::array<double, 3>> rows;
  for (std::string line; std::getline(out, line);) {
    std::istringstream l(line);
    std::array<double, 3> r{};
    l >> r[0] >> r[1] >> r[2];
    ASSERT_FALSE(l.fail()) << line;
    rows.push_back(r);
  }
  ASSERT_EQ(rows.size(), 500u);
  for (int i = 0; i < 500; ++i) {
    ASSERT_NEAR(rows[i][0], settings().freq[i], 0.005) << i;
    ASSERT_NEAR(rows[i][1], p.hMag[i], 0.005) << i;
    ASSERT_NEAR(rows[i][2], p.hPhase[i], 0.005) << i;
  }
}

TEST_F(ExportData, RangesBlocksAndScales) {
  ASSERT_NO_FATAL_FAILURE(start());
  TGenSettings& s = settings();
  const int N = getNumPoints();
  s.currentRange->fLow = s.freq[0];
  s.currentRange->fHigh = s.freq[N - 1];

  // A display range on grid points holds both of them.
  TExportItem item;
  item.workingRange = 0;
  std::vector<std::string> lines = linesOf(exported(item));
  ASSERT_EQ(int(lines.size()), N);
  EXPECT_EQ(lines.front().rfind("20.00  ", 0), 0u);
  EXPECT_EQ(lines.back().rfind(cformat("%2.2f  ", s.freq[N - 1]), 0), 0u);
  item.workingRange = 1;
  EXPECT_EQ(int(linesOf(exported(item)).size()), N);

  // Group delay in milliseconds, as its Matlab header says.
  item.type = 3;
  lines = linesOf(exported(item));
  ASSERT_EQ(int(lines.size()), N);
  project().hGroupDelay[100] = 2.5;
  EXPECT_EQ(linesOf(exported(item))[100], cformat("%2.2f  2.5000e+00", s.freq[100]));
  item.format = 1;
  lines = linesOf(exported(item));
  EXPECT_EQ(lines[2], "%[Hz]    [ms];");
  EXPECT_EQ(lines[104], cformat("%2.2f  2.5000e+00", s.freq[100]));
  item.format = 0;

  // Time domain: N_ rows for the working range, ND for the display range, milliseconds in the first column.
  s.timeDomain.N_ = 1024;
  s.timeDomain.ND = 200;
  item.type = 4;
  lines = linesOf(exported(item));
  ASSERT_EQ(lines.size(), 1024u);
  EXPECT_EQ(lines[10], cformat("%1.10e  %1.10e", s.timeDomain.timeAxis[10], s.timeDomain.values[10]));
  ASSERT_GT(s.timeDomain.timeAxis[10], 0);
  item.format = 1;
  lines = linesOf(exported(item));
  EXPECT_EQ(lines[2], "%[ms]    [1];");
  EXPECT_EQ(lines[14], cformat("%1.10e  %1.10e", s.timeDomain.timeAxis[10], s.timeDomain.values[10]));
  item.format = 0;
  item.workingRange = 0;
  EXPECT_EQ(linesOf(exported(item)).size(), 200u);

  // Off-axis blocks for the overlays shown away from the axis, every Matlab block closed.
  struct Overlay {
    double x, y;
  };
  const Overlay overlays[] = {{0, 0}, {30, 0}, {0, 15}};
  for (int k = 0; k < 3; ++k) {
    s.overlays[std::size_t(k)]->show = true;
    s.overlays[std::size_t(k)]->phiX = overlays[k].x;
    s.overlays[std::size_t(k)]->phiY = overlays[k].y;
  }
  s.overlays[1]->magnitude[0] = 71.25;
  item = TExportItem{};
  item.subItem = 1;
  lines = linesOf(exported(item));
  EXPECT_EQ(int(lines.size()), 3 * N + 2);
  EXPECT_EQ(lines[std::size_t(N)], "## EXTENDED DATA ## OFF AXIS 30.0,0.0");
  EXPECT_EQ(lines[std::size_t(N + 1)].rfind("20.00  71.25  ", 0), 0u);
  EXPECT_EQ(lines[std::size_t(2 * N + 1)], "## EXTENDED DATA ## OFF AXIS 0.0,15.0");
  item.format = 1;
  lines = linesOf(exported(item));
  EXPECT_EQ(int(lines.size()), 3 * N + 3 * 5);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"CurveFormat='Mag_dB + PhaseDeg';", "SourceDesc='H(f) + Excess phase';",
                                      "%[Hz]    dB-[V/V]    [deg];", "TraFct=["}));
  EXPECT_EQ(count(lines, "];"), 3);
  EXPECT_EQ(lines[std::size_t(N + 4)], "];");
  EXPECT_EQ(lines[std::size_t(N + 6)], "SourceDesc='H(f) + Excess phase,  Off axis 30.0,0.0 ';");
  EXPECT_EQ(lines.back(), "];");

  // A curve that does not exist: the Matlab header and "];", or nothing.
  item = TExportItem{};
  item.type = 5;
  item.format = 1;
  EXPECT_EQ(linesOf(exported(item)), (std::vector<std::string>{"CurveFormat='Volt';", "SourceDesc='V(f)';",
                                                               "%[Hz]    V    ;", "Voltage=[", "];"}));
  item.format = 0;
  EXPECT_EQ(exported(item), "");
}

// A coarse grid wider than the display range: the file holds exactly the
// grid points inside the range, each with the curve's value, under a header
// and a quantity named in the unit written.
TEST_F(ExportData, TheDisplayRangeHoldsExactlyItsPoints) {
  ASSERT_NO_FATAL_FAILURE(start(50));
  TGenSettings& s = settings();
  const int N = getNumPoints();
  ASSERT_EQ(N, 50);
  struct Range {
    double low, high;
  };
  for (const Range r : {Range{30, 15000}, Range{100, 1000}, Range{s.freq[3], s.freq[40]}}) {
    SCOPED_TRACE(cformat("%g .. %g", r.low, r.high));
    s.currentRange->fLow = r.low;
    s.currentRange->fHigh = r.high;
    std::vector<int> inside;
    for (int i = 0; i < N; ++i)
      if (s.freq[i] >= r.low && s.freq[i] <= r.high) inside.push_back(i);
    ASSERT_FALSE(inside.empty());
    // The grid reaches past the range on both sides.
    ASSERT_GT(inside.front(), 0);
    ASSERT_LT(inside.back(), N - 1);

    TExportItem item;
    item.workingRange = 0;
    item.type = 3;
    item.format = 1;
    const std::vector<std::string> lines = linesOf(exported(item));
    ASSERT_EQ(lines.size(), inside.size() + 5);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"CurveFormat='Gd_ms';", "SourceDesc='Gd(f)';", "%[Hz]    [ms];", "GDFct=["}));
    for (std::size_t k = 0; k < inside.size(); ++k) {
      const int i = inside[k];
      EXPECT_EQ(lines[k + 4], cformat("%2.2f  %1.4e", s.freq[i], project().hGroupDelay[std::size_t(i)])) << i;
    }
    EXPECT_EQ(lines.back(), "];");
  }
  // A range between two grid points holds none.
  s.currentRange->fLow = s.freq[10] * 1.001;
  s.currentRange->fHigh = s.freq[11] * 0.999;
  TExportItem item;
  item.workingRange = 0;
  EXPECT_EQ(exported(item), "");

  TExpItem w(form.get(), form.get());
  EXPECT_EQ(w.exportItem->itemText(3).toStdString(), "Groupdelay [ms]");
}

TEST_F(ExportData, TheWindowKeepsItsChoicesAndFollowsTheQuantity) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::vector<std::string> drivers = [&] {
    std::vector<std::string> n;
    for (TComponentBase* c : project().components->drivers) n.push_back(c->nickName);
    return n;
  }();
  {
    TExpItem w(form.get(), form.get());
    auto rows = [&w] {
      std::vector<std::string> r;
      for (int i = 0; i < w.exportSubItem->count(); ++i) r.push_back(w.exportSubItem->itemText(i).toStdString());
      return r;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"Combined", "Combined with off axis", drivers[0], drivers[1]}));
    EXPECT_EQ(w.sourceCount, 2);
    EXPECT_TRUE(w.rangeWorking->isChecked());
    w.exportItem->setCurrentIndex(2);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Node difference", drivers[0], drivers[1]}));
    w.exportSubItem->setCurrentIndex(2);
    w.exportItem->setCurrentIndex(4);
    EXPECT_FALSE(w.exportSubItem->isVisibleTo(&w));
    w.exportItem->setCurrentIndex(5);
    EXPECT_TRUE(w.exportSubItem->isVisibleTo(&w));
    w.exportItem->setCurrentIndex(2);
    w.exportSubItem->setCurrentIndex(2);
    w.exportFormat->setCurrentIndex(1);
    w.rangeDisplay->click();
    EXPECT_EQ(form->exportItem->subItem, 2);
  }
  // The next window shows the choices, the curve from the first row.
  TExpItem w(form.get(), form.get());
  EXPECT_EQ(w.exportItem->currentIndex(), 2);
  EXPECT_EQ(w.exportFormat->currentIndex(), 1);
  EXPECT_TRUE(w.rangeDisplay->isChecked());
  EXPECT_EQ(w.exportSubItem->currentIndex(), 0);
  EXPECT_EQ(form->exportItem->subItem, 0);

  // A file that cannot be written is reported and leaves nothing behind.
  boxes.clear();
  const std::string path = env.currentFolder() + "no/such/folder/x.txt";
  dialogs.queueFile(path);
  w.ExportBtnClick();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Export data");
  EXPECT_NE(boxes.calls()[0].text.find(path), std::string::npos);
  // Cancelled: nothing happens.
  w.ExportBtnClick();
  EXPECT_EQ(boxes.calls().size(), 1u);
}

TEST_F(ExportData, TheGraphWindowsExportOpensTheWindowModally) {
  ASSERT_NO_FATAL_FAILURE(start());
  bool seen = false;
  QTimer::singleShot(0, [&seen] {
    auto* w = dynamic_cast<TExpItem*>(QApplication::activeModalWidget());
    seen = w != nullptr;
    if (w) w->OKBtn->click();
  });
  form->graph->exportDataClick();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace trevum::testing
