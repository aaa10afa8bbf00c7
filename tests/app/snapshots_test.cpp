// The snapshot window on a started main window: its source rows, Snap, the
// item box, the display edits, print and copy, and the store going through
// the data folder at exit and start, ".snp" files and a damaged store file.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "app/snapshots/snapshot.h"
#include "app/snapshots/snapshots.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "optimizer/tolanalysis.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/imagewidget.h"
#include "plot/plotxy.h"
#include "tests/app/twowayspeaker.h"
#include "tests/common/shellfixture.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

// The measurement window as the snapshot window reads it: a level falling
// 1 dB per 100 Hz on a 1000-point axis from 10 Hz to 20 kHz.
class ProbeStandIn : public QWidget, public TMeasurementCurves {
 public:
  ProbeStandIn() {
    for (int i = 0; i < POINTS; ++i) {
      axis[i] = 10 * std::pow(2000.0, i / 999.0);
      level[i] = 90 - axis[i] / 100;
    }
  }
  const double* snapshotCurve(ESnapshotCurve which) const override { return which == SNAP_SPL_DB ? level : nullptr; }
  const double* snapshotAxis() const override { return axis; }
  double axis[POINTS];
  double level[POINTS];
};

struct SnapshotWindow : ::testing::Test {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  std::unique_ptr<TTrevumMainForm> form;

  // A started program; with the speaker, its scratch pad chosen in simulate mode.
  void start(bool speaker = true) {
    if (speaker) {
      ASSERT_NO_FATAL_FAILURE(writeTwoWayScratchPad(env));
    }
    form = std::make_unique<TTrevumMainForm>();
    if (speaker) {
      form->filterComboBoxChange(2);
      ASSERT_FALSE(form->currentProject->editMode);
    }
    form->snapshots = new TSnapshots(form.get());
  }
  TSnapshots& w() { return *form->snapshots; }
  TSnapshot& store() { return *form->snapshot; }
  std::vector<std::string> rows() {
    std::vector<std::string> r;
    for (int i = 0; i < w().snapSubItem->count(); ++i) r.push_back(w().snapSubItem->itemText(i).toStdString());
    return r;
  }
  // Chooses kind and row as the user does, then Snap.
  void snap(int kind, int row) {
    w().snapItem->setCurrentIndex(kind);
    w().snapItemChange();
    w().snapSubItem->setCurrentIndex(row);
    w().SnapBtnClick();
  }
  // The nicknames of the project's drivers, in list order.
  std::vector<std::string> driverNames() {
    std::vector<std::string> names;
    for (TComponentBase* c : form->currentProject->components->drivers) names.push_back(c->nickName);
    return names;
  }
  static void type(TEditNum* e, const char* text) {
    e->setText(text);
    e->DoExit();
  }
};

TEST_F(SnapshotWindow, SplRowsOfATwoWaySpeakerAndTheirSnaps) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::vector<std::string> drivers = driverNames();
  ASSERT_EQ(drivers.size(), 2u);
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"Combined", "Reference", drivers[0], drivers[1], "Tol. analysis (nominal)",
                                      "Tol. analysis (max)", "Tol. analysis (min)", "seqProbe SPL (mag)"}));
  EXPECT_EQ(w().sourceCount, 2);
  EXPECT_EQ(w().snapSubItem->currentIndex(), 0);

  // "Combined": the project's total over the whole axis, flat outside its 20 Hz .. 20 kHz grid.
  w().author->setText("tester");
  snap(0, 0);
  TSnapshotGroup& g = *store().groups[0];
  ASSERT_EQ(g.count, 1);
  const TSnapshotItem& combined = *g.items[0];
  const TGenFilter& p = *form->currentProject;
  EXPECT_EQ(combined.nickName, "Scratch pad");
  EXPECT_EQ(combined.author, "tester");
  EXPECT_EQ(combined.data[0], p.hMag[0]);
  EXPECT_NEAR(combined.data[999], p.hMag[std::size_t(getNumPoints() - 1)], 0.05);
  EXPECT_EQ(w().GraphPage->currentIndex(), 0);
  EXPECT_EQ(w().listBox->count(), 1);
  EXPECT_TRUE(w().itemGroup->isVisibleTo(&w()));

  // A driver's row takes its radiation component's pressure.
  snap(0, 3);
  ASSERT_EQ(g.count, 2);
  EXPECT_EQ(g.items[1]->fileName, p.fileName);

  // Row 7 stores the measurement only while its window exists.
  snap(0, 7);
  EXPECT_EQ(g.count, 2);
  EXPECT_EQ(w().listBox->count(), 2);
  auto* probe = new ProbeStandIn;
  form->seqProbe = probe;
  snap(0, 7);
  ASSERT_EQ(g.count, 3);
  EXPECT_EQ(g.items[2]->nickName, "seqProbe SPL");
  EXPECT_EQ(g.items[2]->fileName, "---");
  EXPECT_EQ(g.items[2]->data[0], 90 - 10.0 / 100);
  EXPECT_EQ(w().listBox->item(2)->text().toStdString(), "seqProbe SPL");
  EXPECT_EQ(w().listBox->currentRow(), 2);

  // A remembered tolerance row becomes the last component row when the list is refilled.
  store().selectedSource = 6;
  w().fillSourceList();
  EXPECT_EQ(store().selectedSource, 1);
  EXPECT_EQ(w().snapSubItem->currentIndex(), 1);
}

// After an analysis the tolerance rows store the engine's envelopes.
TEST_F(SnapshotWindow, ToleranceRowsStoreTheEnginesEnvelopes) {
  ASSERT_NO_FATAL_FAILURE(start());
  TTolAnalysis& e = *form->tolAnalysis;
  TGenFilter& p = *form->currentProject;
  e.takeFrequencyAxis();
  e.start();
  p.toleranceRun = true;
  for (int k = 0; k < e.runCount && !e.iterate(); ++k) {
  }
  e.stop(true);
  ASSERT_GT(e.nPoints, 0);
  for (bool spl : {true, false}) {
    SCOPED_TRACE(spl);
    const int kind = spl ? 0 : 2;
    w().snapItem->setCurrentIndex(kind);
    w().snapItemChange();
    const std::vector<std::string> r = rows();
    const auto first = std::find(r.begin(), r.end(), "Tol. analysis (nominal)");
    ASSERT_NE(first, r.end());
    for (int k = 0; k < 3; ++k) {
      TSnapshotGroup& g = *store().groups[std::size_t(kind)];
      const int before = g.count;
      snap(kind, int(first - r.begin()) + k);
      ASSERT_EQ(g.count, before + 1);
      const TSnapshotItem& item = *g.items[std::size_t(before)];
      const double* v = e.envelope(spl, k);
      EXPECT_NE(v[0], 0.0);
      EXPECT_EQ(item.data[0], v[0]);
      EXPECT_NEAR(item.data[999], v[e.nPoints - 1], 0.05 * std::abs(v[e.nPoints - 1]));
    }
  }
}

TEST_F(SnapshotWindow, WithoutRadiatorsNoRowIsChosenAndSnapSaysWhatItNeeds) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  boxes.clear();
  w().fillSourceList();
  EXPECT_EQ(store().selectedSource, -1);
  EXPECT_EQ(w().snapSubItem->currentIndex(), -1);
  EXPECT_EQ(w().snapSubItem->count(), 6);
  w().SnapBtnClick();
  EXPECT_EQ(store().groups[0]->count, 0);
  EXPECT_FALSE(w().itemGroup->isVisibleTo(&w()));
  ASSERT_EQ(boxes.calls().size(), 1u) << boxes.calls().back().text;
  EXPECT_EQ(boxes.calls()[0].caption, "Snapshot");
  EXPECT_EQ(boxes.calls()[0].text, "Choose the curve to snap in the list above the Snap button.");
  // A kind without any row: another kind is what it needs.
  w().snapItem->setCurrentIndex(6);
  w().snapItemChange();
  ASSERT_EQ(w().snapSubItem->count(), 0);
  w().SnapBtnClick();
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_NE(boxes.calls()[1].text.find("no curve of this kind"), std::string::npos) << boxes.calls()[1].text;
}

// A page's picture is drawn as soon as the window shows it, with stored items
// from the start and after File > Open, not only after a change of page.
TEST_F(SnapshotWindow, StoredCurvesAreDrawnAtOnce) {
  ScriptedDialogs dialogs;
  ASSERT_NO_FATAL_FAILURE(start());
  snap(0, 0);
  const std::string snp = env.currentFolder() + "one.snp";
  dialogs.queueFile(snp);
  w().SaveAs1Click();
  auto drawn = [this] {
    const QImage picture = w().images[0]->canvas().image();
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (picture.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
  };
  auto showNew = [&] {
    delete form->snapshots;
    form->snapshots = new TSnapshots(form.get());
    w().show();
    QElapsedTimer clock;
    for (clock.start(); w().images[0]->width() < 250 && clock.elapsed() < 10000;)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GE(w().images[0]->width(), 250);
    QCoreApplication::processEvents();
  };
  // As after a restart: the store holds the item when the window is made.
  ASSERT_NO_FATAL_FAILURE(showNew());
  EXPECT_TRUE(drawn());
  delete form->snapshots;
  store().groups[0]->clear();
  ASSERT_NO_FATAL_FAILURE(showNew());
  EXPECT_FALSE(drawn());
  dialogs.queueFile(snp);
  w().Open1Click();
  ASSERT_EQ(store().groups[0]->count, 1);
  EXPECT_TRUE(drawn());
  w().resize(w().width() + 40, w().height() + 30);
  QCoreApplication::processEvents();
  EXPECT_TRUE(drawn());
}

TEST_F(SnapshotWindow, TheItemBoxEditsAndRemovesTheSelectedItem) {
  ASSERT_NO_FATAL_FAILURE(start());
  snap(0, 0);
  snap(0, 2);
  TSnapshotGroup& g = *store().groups[0];
  ASSERT_EQ(g.count, 2);

  w().listBox->setCurrentRow(0);
  w().showItem();
  w().nickName->setText("before the change");
  w().nickNameExit();
  EXPECT_EQ(g.items[0]->nickName, "before the change");
  EXPECT_EQ(w().listBox->item(0)->text().toStdString(), "before the change");
  w().description->setPlainText("two\nlines");
  w().descriptionExit();
  EXPECT_EQ(g.items[0]->description, "two\r\nlines");
  type(w().offset, "-3");
  EXPECT_EQ(g.items[0]->offset, -3);
  EXPECT_EQ(g.items[0]->display[10], g.items[0]->data[10] - 3);
  w().listBox->item(1)->setCheckState(Qt::Unchecked);
  w().listBoxClick(1);
  EXPECT_FALSE(g.items[1]->show);
  EXPECT_EQ(g.curves.curves[1], nullptr);

  // The offset edit shows on the level pages only.
  for (int page = 0; page < TSnapshots::PAGES; ++page) {
    w().GraphPage->setCurrentIndex(page);
    EXPECT_EQ(!w().offset->isHidden(), page == 0 || page == 4) << page;
  }
  w().GraphPage->setCurrentIndex(0);

  // Remove the first: the second moves up; removing it too hides the box,
  // and the offset edit no longer writes anywhere.
  w().listBox->setCurrentRow(0);
  w().RemoveBtnClick();
  ASSERT_EQ(g.count, 1);
  EXPECT_EQ(w().listBox->count(), 1);
  EXPECT_TRUE(w().itemGroup->isVisibleTo(&w()));
  w().RemoveBtnClick();
  EXPECT_EQ(g.count, 0);
  EXPECT_FALSE(w().itemGroup->isVisibleTo(&w()));
  EXPECT_EQ(w().offset->ref, nullptr);
  type(w().offset, "5");
}

TEST_F(SnapshotWindow, DisplayEditsKeepTheirRangesApart) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct Case {
    TEditNum* TSnapshots::*edit;
    const char* text;
    double TSnapshot::*field;
    double expected;
  };
  const Case cases[] = {
      {&TSnapshots::fHigh, "1000", &TSnapshot::fHigh, 1000},
      {&TSnapshots::fLow, "1500", &TSnapshot::fLow, 900},    // above fHigh - 100
      {&TSnapshots::fHigh, "150", &TSnapshot::fHigh, 1000},  // below fLow + 100
      {&TSnapshots::fLow, "100", &TSnapshot::fLow, 100},
      {&TSnapshots::fHigh, "150", &TSnapshot::fHigh, 200},
      {&TSnapshots::minZ, "50", &TSnapshot::minZ, 50},
      {&TSnapshots::maxZ, "20", &TSnapshot::maxZ, 51},
      {&TSnapshots::splRange, "500", &TSnapshot::splRange, 30},  // outside the limits: refused
  };
  for (const Case& c : cases) {
    type(w().*c.edit, c.text);
    EXPECT_EQ(store().*c.field, c.expected) << c.text;
    EXPECT_EQ((w().*c.edit)->getValue(), c.expected) << c.text;
  }
  EXPECT_EQ(w().plots[0]->fLow, 100);
  EXPECT_EQ(w().plots[0]->fHigh, 200);
}

TEST_F(SnapshotWindow, PrintsOnePageAtSeventyPercentAndCopiesA672By469Picture) {
  ASSERT_NO_FATAL_FAILURE(start());
  snap(0, 0);
  ScriptedDialogs dialogs;
  PrintSetup page = ScriptedDialogs::imagePage(2000, 1500);
  dialogs.queuePrinter(page);
  w().menuPrintClick();
  const double s = std::min(2000.0 / 961, 1500.0 / 691);
  const QRect expected(int(0.1 * s * 961), int(0.1 * s * 691), int(0.7 * s * 961), int(0.7 * s * 691));
  int l = 2000, t = 1500, r = -1, b = -1;
  for (int y = 0; y < page.page->height(); ++y)
    for (int x = 0; x < page.page->width(); ++x)
      if ((page.page->pixel(x, y) & 0xffffff) != 0xffffff)
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
  ASSERT_GE(r, 0);
  EXPECT_TRUE(expected.adjusted(-1, -1, 1, 1).contains(QRect(QPoint(l, t), QPoint(r, b))));
  EXPECT_GT(r - l, 0.9 * expected.width());

  QTemporaryDir dir;
  const QString pdf = dir.path() + "/snapshots.pdf";
  dialogs.queuePrinter(ScriptedDialogs::pdfFile(pdf.toStdString()));
  w().menuPrintClick();
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(f.readAll());
  EXPECT_TRUE(text.startsWith("%PDF"));
  EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page[^s]")), 1);

  w().menuCopyClick();
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(672, 469));
}

// The store through the data folder, ".snp" files and a file that is none.
TEST(SnapshotFiles, TheStoreComesBackAtStartAndThroughSnpFiles) {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  ASSERT_NO_FATAL_FAILURE(writeTwoWayScratchPad(env));
  const std::string storeFile = env.dataFile("Trevum_snapshot.qel");
  const std::string snp = env.currentFolder() + "mine.snp";
  std::array<double, 1000> data{};
  TPen pen;
  {
    TTrevumMainForm form;
    form.filterComboBoxChange(2);
    auto* w = new TSnapshots(&form);
    form.snapshots = w;
    w->snapSubItem->setCurrentIndex(0);
    w->SnapBtnClick();
    ASSERT_EQ(form.snapshot->groups[0]->count, 1);
    SnapshotWindow::type(w->offset, "2.5");
    w->nickName->setText("first design");
    w->nickNameExit();
    data = form.snapshot->groups[0]->items[0]->data;
    pen = form.snapshot->groups[0]->items[0]->curve->pen;
    dialogs.queueFile(snp);
    w->SaveAs1Click();
    const FileDialogCall& call = dialogs.fileCalls().back();
    EXPECT_EQ(call.kind, FileDialogCall::Save);
    EXPECT_EQ(call.defaultExt, "snp");
    EXPECT_EQ(call.filter, "Trevum 6.0 snapshot file (*.snp)|*.snp|All files (*.*)|*.*");
    EXPECT_EQ(call.fileName, form.currentProject->settings->workingPath("*.snp"));
  }
  const std::string first = ShellEnv::read(storeFile);
  ASSERT_EQ(first.rfind("SnapShot\r\n{\r\n", 0), 0u);
  EXPECT_EQ(ShellEnv::read(snp), first);
  {
    TTrevumMainForm again;
    ASSERT_EQ(again.snapshot->groups[0]->count, 1);
    const TSnapshotItem& item = *again.snapshot->groups[0]->items[0];
    EXPECT_EQ(item.nickName, "first design");
    EXPECT_EQ(item.offset, 2.5);
    EXPECT_EQ(item.curve->pen, pen);
    for (int i = 0; i < 1000; ++i) ASSERT_NEAR(item.data[i], data[i], 1e-8 * std::fabs(data[i]) + 1e-300);
  }
  // Read and written again: the same bytes.
  EXPECT_EQ(ShellEnv::read(storeFile), first);

  // A fresh program opens the ".snp" file over its own items; a file that is no snapshot file changes nothing.
  ShellEnv fresh;
  TTrevumMainForm other;
  auto* w = new TSnapshots(&other);
  other.snapshots = w;
  const std::string bad = fresh.currentFolder() + "bad.snp";
  ShellEnv::write(bad, "Snap\r\n{\r\n}\r\n");
  boxes.clear();
  dialogs.queueFile(bad);
  w->Open1Click();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Not valid Trevum 6 snapshot file");
  EXPECT_EQ(boxes.calls()[0].caption, "Open snapshot file");
  EXPECT_EQ(other.snapshot->groups[0]->count, 0);
  dialogs.queueFile(snp);
  w->Open1Click();
  ASSERT_EQ(other.snapshot->groups[0]->count, 1);
  EXPECT_EQ(w->listBox->item(0)->text().toStdString(), "first design");
  EXPECT_EQ(w->offset->getValue(), 2.5);
  const std::string copy = fresh.currentFolder() + "copy.snp";
  dialogs.queueFile(copy);
  w->SaveAs1Click();
  EXPECT_EQ(ShellEnv::read(copy), first);
}

TEST(SnapshotFiles, AStoreFileThatWasNotReadWholeIsKeptAsBak) {
  // Cut inside an item (a file without the keyword: the main window's tests).
  const std::string text = "SnapShot\r\n{\r\n SnapShotGroup\r\n {\r\n  N=1\r\n  SnapShotItem\r\n";
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  const std::string file = env.dataFile("Trevum_snapshot.qel");
  ShellEnv::write(file, text);
  {
    TTrevumMainForm form;
    EXPECT_EQ(form.snapshot->groups[0]->count, 0);
    boxes.clear();
  }
  EXPECT_EQ(ShellEnv::read(file + ".bak"), text);
  EXPECT_EQ(ShellEnv::read(file).rfind("SnapShot\r\n{\r\n", 0), 0u);
  EXPECT_TRUE(boxes.calls().empty());

  // Read whole at the next start: nothing more is kept.
  ShellEnv::write(file + ".bak", "older");
  { TTrevumMainForm again; }
  EXPECT_EQ(ShellEnv::read(file + ".bak"), "older");
}

// On a real display: the window with three items, photographed.
TEST(OnScreen, SnapshotWindowWithThreeItems) {
  const QString shots = QDir::currentPath();
  ShellEnv env;
  ASSERT_NO_FATAL_FAILURE(writeTwoWayScratchPad(env));
  TTrevumMainForm form;
  form.filterComboBoxChange(2);
  auto* w = new TSnapshots(&form);
  form.snapshots = w;
  for (int row : {0, 2, 3}) {
    w->snapSubItem->setCurrentIndex(row);
    w->SnapBtnClick();
  }
  ASSERT_EQ(form.snapshot->groups[0]->count, 3);
  w->show();
  if (QGuiApplication::platformName() != "xcb") return;
  QElapsedTimer clock;
  clock.start();
  while (!(w->windowHandle() && w->windowHandle()->isExposed()) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  w->redraw();
  for (clock.restart(); clock.elapsed() < 500;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(w->grab().save(shots + "/trevum_snapshots.png"));
}

}  // namespace
}  // namespace trevum::testing
