// The optimizer window's run: Start, the ticks and their steps, Stop with its
// snapping and the variant buttons, Undo, closing; and the faults a run must
// not cause (another project, edit mode, a tolerance analysis).
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <source_location>
#include <string>
#include <vector>

#include "acoustics/tsdriver.h"
#include "devices/dcx2496.h"
#include "model/componentarray.h"
#include "model/kindtraits.h"
#include "model/passive.h"
#include "platform/imagewidget.h"
#include "platform/random.h"
#include "tests/optimizer_ui/netoptfixture.h"

namespace trevum::testing {
namespace {

// The project's place in the main window's list.
int placeOf(const TTrevumMainForm& form, const TGenFilter* p) {
  int i = 0;
  for (const TGenFilter* q = form.projects; q && q != p; q = q->next) ++i;
  return i;
}

// The project as its file would hold it.
std::string projectText(TGenFilter* p) {
  auto out = TextFile::memoryWriter();
  const bool modified = p->modified;
  p->save(*out);
  p->modified = modified;
  return out->contents();
}

std::string unitText(const TTSSpeaker* u) {
  auto out = TextFile::memoryWriter();
  u->save(*out);
  return out->contents() + "|" + u->fileName + "|" + (u->modified ? "modified" : "saved");
}

// Every unit of every Thiele/Small driver, in list order.
std::vector<std::string> unitTexts(TGenFilter* p) {
  std::vector<std::string> t;
  for (TComponentBase* c : p->components->drivers)
    if (auto* d = dynamic_cast<TTSDriverComponent*>(c))
      for (const TTSSpeaker* u = d->units; u; u = u->next) t.push_back(unitText(u));
  return t;
}

bool restoredUnitsModified(const TGenFilter* p) {
  for (const TComponentBase* c : p->components->all)
    if (c->unitsModified()) return true;
  return false;
}

struct OptimizerRun : OptimizerWindow {
  // A second project in simulate mode (a project in edit mode made current
  // frees the window).
  TGenFilter* other = nullptr;
  TGenFilter* project = nullptr;
  TPassiveComponent* cap = nullptr;
  TNetOpt* w = nullptr;
  void SetUp() override {
    other = openRcLowPass(form, cornerCapacitance());
    project = openRcLowPass(form, 2 * cornerCapacitance());
    cap = capacitorOf(project);
    ASSERT_NE(cap, nullptr);
    cap->optM = true;
    w = open();
    ASSERT_NE(w, nullptr);
    TNetOptSettings& o = *form.netOptSettings;
    o.netOptTo = TNetOptSettings::TO_TRANSFER_FUNCTION;
    o.lp = {1000, 1, 0, 0.707, true, TNetOptSettings::BUTTERWORTH};
    w->updateFromProject(false);
    seedRandom(1);
  }
  bool storeEnabled(int n) const { return form.schematic->storeButtons[std::size_t(n)]->isEnabled(); }
  bool recallEnabled(int n) const { return form.schematic->recallButtons[std::size_t(n)]->isEnabled(); }
};

TEST_F(OptimizerRun, StartTicksAndStop) {
  // Start in edit mode does nothing.
  project->editMode = true;
  w->startStop->click();
  EXPECT_EQ(w->running, 0);
  project->editMode = false;

  form.storeVariant(2, false);
  w->startStop->click();
  ASSERT_EQ(w->running, 1);
  EXPECT_EQ(w->startStop->text().toStdString(), "Stop ");
  EXPECT_TRUE(w->startStop->styleSheet().contains("rgb(255,0,0)"));
  EXPECT_TRUE(w->timer.isActive());
  EXPECT_FALSE(w->undo->isEnabled());
  EXPECT_EQ(getPointStep(), 5);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_FALSE(storeEnabled(n)) << n;
    EXPECT_FALSE(recallEnabled(n)) << n;
  }

  // N ticks, N steps; the schematic's redraw in each keeps recall off.
  int steps = 0;
  auto refresh = w->opt.refresh;
  w->opt.refresh = [&] {
    ++steps;
    refresh();
  };
  const double before = cap->current().val;
  ticks(w, 7);
  EXPECT_EQ(steps, 7);
  EXPECT_NE(cap->current().val, before);
  EXPECT_FALSE(recallEnabled(2));
  EXPECT_FALSE(w->error->text().isEmpty());

  w->startStop->click();
  EXPECT_EQ(w->running, 0);
  EXPECT_EQ(w->startStop->text().toStdString(), "Start ");
  EXPECT_TRUE(w->startStop->styleSheet().contains("rgb(0,128,0)"));
  EXPECT_FALSE(w->timer.isActive());
  EXPECT_TRUE(w->undo->isEnabled());
  EXPECT_EQ(getPointStep(), 1);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_TRUE(storeEnabled(n)) << n;
    EXPECT_EQ(recallEnabled(n), n == 2) << n;
  }
  // The last tick's step after a Stop only simulates.
  const double stopped = cap->current().val;
  steps = 0;
  postMessage(w, WM_SELF_NOTIFY, CHANGE_NETOPT_STEP, 0);
  QCoreApplication::sendPostedEvents(w);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(cap->current().val, stopped);
}

// The error of the design as it stands shows when the window shows it and at
// Start, before any step: the start error, not only the plateau of a run.
TEST_F(OptimizerRun, TheDesignsErrorShowsBeforeTheFirstStep) {
  const std::string shown = w->error->text().toStdString();
  ASSERT_FALSE(shown.empty());
  EXPECT_NEAR(std::stod(shown), w->engine().errorValue(), 1e-6);
  // Another capacitor: the error field follows at Start.
  cap->current().val *= 4;
  cap->compute(project->settings->jOmega);
  w->startStop->click();
  ASSERT_EQ(w->running, 1);
  const std::string atStart = w->error->text().toStdString();
  EXPECT_NE(atStart, shown);
  EXPECT_NEAR(std::stod(atStart), w->engine().errorValue(), 1e-6);
  w->startStop->click();
}

// With no marked part that moves the response (the capacitor held between
// equal limits), a run changes no figure of its own: without "Fast
// iteration" the error stays as it was through Start, the steps and Stop;
// with it, the run's figure is that of every fifth point, and Stop shows the
// whole grid's again.
TEST_F(OptimizerRun, TheErrorMovesOnlyWithTheGridItIsReckonedOn) {
  cap->current().minVal = cap->current().maxVal = cap->current().val;
  auto shown = [&] { return w->error->text().toStdString(); };
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast);
    form.netOptSettings->fast = fast;
    w->refresh();
    const std::string idle = shown();
    w->startStop->click();
    ASSERT_EQ(w->running, 1);
    const std::string atStart = shown();
    ticks(w, 3);
    EXPECT_EQ(shown(), atStart);
    EXPECT_EQ(atStart == idle, !fast);
    w->startStop->click();
    EXPECT_EQ(shown(), idle);
  }
}

// Showing and hiding the parts list resizes the plot, which keeps its curves.
TEST_F(OptimizerRun, ThePlotKeepsItsCurvesWhenThePartsListIsShownOrHidden) {
  auto inked = [this] {
    const QImage& image = w->Image->canvas().image();
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
  };
  w->refresh();
  const int drawn = inked();
  ASSERT_GT(drawn, 100);
  for (int k = 0; k < 2; ++k) {
    const QSize before = w->Image->size();
    w->expBtn->click();
    QCoreApplication::processEvents();
    EXPECT_NE(w->Image->size(), before) << k;
    EXPECT_GT(inked(), drawn / 2) << k;
  }
}

TEST_F(OptimizerRun, StopSnapsTheOptimisedDeviceBlocks) {
  auto* dcx = static_cast<TBehringerDCX2496Component*>(createComponent(COMP_DCX2496, project));
  ASSERT_NE(dcx, nullptr);
  dcx->pt[0] = {150, 100};
  project->components->append(dcx);
  project->rebuildNetwork();
  auto* idle = static_cast<TBehringerDCX2496Component*>(createComponent(COMP_DCX2496, project));
  idle->pt[0] = {150, 150};
  project->components->append(idle);
  project->rebuildNetwork();
  dcx->optM = true;
  w->startStop->click();
  dcx->bands[0]->current().freq = 1234.5;
  idle->bands[0]->current().freq = 1234.5;
  w->startStop->click();
  EXPECT_EQ(dcx->bands[0]->current().freq, dcxNearestFreq(1234.5));
  EXPECT_NE(dcxNearestFreq(1234.5), 1234.5);
  EXPECT_EQ(idle->bands[0]->current().freq, 1234.5);
}

TEST_F(OptimizerRun, UndoGivesBackTheProjectAndEveryUnitAsAtStart) {
  // Two Thiele/Small drivers, the first with two units; one unit edited and not saved.
  std::vector<TTSDriverComponent*> drivers;
  for (int k = 0; k < 2; ++k) {
    auto* d = static_cast<TTSDriverComponent*>(createComponent(COMP_TS_DRIVER, project));
    ASSERT_NE(d, nullptr);
    d->pt[0] = {60 + 40 * k, 120};
    project->components->append(d);
    drivers.push_back(d);
  }
  project->rebuildNetwork();
  drivers[0]->addSpeaker(nullptr);
  TTSSpeaker* second = drivers[0]->current;
  second->manufacturer = "Maker";
  second->nonLin->n_Bl_user = 2;
  second->nonLin->xBl[0] = -0.004;
  second->nonLin->blUser[0] = 6.5;
  second->nonLin->xBl[1] = 0.004;
  second->nonLin->blUser[1] = 6.4;
  second->modified = true;
  drivers[1]->units->fileName = env.tempBase() + "woofer.unt";
  drivers[1]->units->modified = false;
  drivers[0]->dIndex = 0;
  drivers[0]->selectSpeaker();
  project->fileName = env.tempBase() + "rc.qel";
  project->modified = false;
  // A stored area stays as it is now.
  form.storeVariant(3, false);
  const TGenFilter* area = project->sets[3].get();
  const int place = placeOf(form, project);

  boxes.clear();
  const std::string atStart = projectText(project);
  const std::vector<std::string> unitsAtStart = unitTexts(project);
  w->startStop->click();
  EXPECT_EQ(unitTexts(project), unitsAtStart);  // Start touches no unit's name or flag
  EXPECT_TRUE(project->modified);
  ticks(w, 5);
  // What a run and the user may change meanwhile, units included.
  second->manufacturer = "Other";
  second->nonLin->blUser[0] = 1;
  drivers[0]->units->param(TTSSpeaker::RE).val = 3.3;
  drivers[1]->units->param(TTSSpeaker::FS).val = 99;
  drivers[1]->units->fileName = "elsewhere.unt";
  w->startStop->click();
  ASSERT_NE(projectText(project), atStart);
  ASSERT_TRUE(w->undo->isEnabled());

  w->undo->click();
  for (const auto& b : boxes.calls()) ADD_FAILURE() << b.caption << ": " << b.text;
  TGenFilter* restored = form.currentProject;
  ASSERT_NE(restored, nullptr);
  EXPECT_NE(restored, project);
  EXPECT_EQ(projectText(restored), atStart);
  EXPECT_EQ(unitTexts(restored), unitsAtStart);
  EXPECT_TRUE(drivers.size() == 2 && restoredUnitsModified(restored));  // the unsaved edit is still asked about
  EXPECT_EQ(restored->sets[3].get(), area);
  EXPECT_TRUE(restored->setUsed[3]);
  EXPECT_EQ(restored->sets[3]->settings, restored->settings);
  EXPECT_TRUE(restored->modified);
  EXPECT_TRUE(form.modLabel->isVisibleTo(&form));
  EXPECT_EQ(restored->fileName, env.tempBase() + "rc.qel");
  EXPECT_EQ(form.projectAt(place), restored);
  EXPECT_EQ(form.filterComboBox->currentIndex(), place);
  EXPECT_FALSE(w->undo->isEnabled());
}

TEST_F(OptimizerRun, UndoBelongsToTheProjectItCameFrom) {
  w->startStop->click();
  ticks(w, 2);
  w->startStop->click();
  ASSERT_TRUE(w->undo->isEnabled());
  // Another project current: disabled; back: enabled again.
  form.filterComboBoxChange(placeOf(form, other));
  ASSERT_EQ(form.netOpt, w);
  EXPECT_FALSE(w->undo->isEnabled());
  form.filterComboBoxChange(placeOf(form, project));
  ASSERT_EQ(form.currentProject, project);
  EXPECT_TRUE(w->undo->isEnabled());
  // The started project closed: gone for good.
  form.filterComboBoxChange(placeOf(form, other));
  ASSERT_EQ(form.currentProject, other);
  TGenFilter** at = &form.projects;
  while (*at != project) at = &(*at)->next;
  *at = project->next;
  delete project;
  EXPECT_EQ(w->undoProject(), nullptr);
  EXPECT_FALSE(w->undo->isEnabled());
  w->undoClick();
  EXPECT_EQ(form.currentProject, other);
}

TEST_F(OptimizerRun, AnotherProjectOrEditModeStopsTheRunAtTheNextTick) {
  w->startStop->click();
  ticks(w, 1);
  form.filterComboBoxChange(placeOf(form, other));
  ASSERT_EQ(form.currentProject, other);
  ticks(w, 1);
  EXPECT_EQ(w->running, 0);
  EXPECT_FALSE(w->undo->isEnabled());
  EXPECT_TRUE(storeEnabled(1));

  // Its own project current again: its undo is there.
  form.filterComboBoxChange(placeOf(form, project));
  ASSERT_EQ(form.currentProject, project);
  EXPECT_TRUE(w->undo->isEnabled());

  // Edit mode: the run stops, Undo stays disabled, also out of edit mode again.
  w->startStop->click();
  ticks(w, 1);
  project->editMode = true;
  ticks(w, 1);
  EXPECT_EQ(w->running, 0);
  EXPECT_FALSE(w->undo->isEnabled());
  EXPECT_EQ(getPointStep(), 1);
  project->editMode = false;
  w->updateFromProject(false);
  EXPECT_FALSE(w->undo->isEnabled());
}

TEST_F(OptimizerRun, StartIsRefusedUnderToleranceAnalysis) {
  boxes.clear();
  project->toleranceRun = true;
  const std::string before = projectText(project);
  w->startStop->click();
  EXPECT_EQ(w->running, 0);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Tolerance analysis must be stopped");
  EXPECT_EQ(boxes.calls()[0].caption, "Optimizer start");
  EXPECT_EQ(boxes.calls()[0].flags, MB_OK | MB_ICONWARNING);
  project->toleranceRun = false;
  EXPECT_EQ(projectText(project), before);
}

TEST_F(OptimizerRun, StartWithNothingToOptimizeSaysSoAndDoesNotRun) {
  boxes.clear();
  cap->optM = false;
  project->modified = false;
  const std::string before = projectText(project);
  w->startStop->click();
  EXPECT_EQ(w->running, 0);
  EXPECT_FALSE(w->timer.isActive());
  EXPECT_EQ(w->startStop->text().toStdString(), "Start ");
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text.rfind("Nothing to optimize: no part of the project is marked for optimization.", 0),
            0u);
  EXPECT_EQ(boxes.calls()[0].caption, "Optimizer start");
  EXPECT_FALSE(project->modified);
  EXPECT_EQ(projectText(project), before);
  EXPECT_FALSE(w->undo->isEnabled());
}

TEST_F(OptimizerRun, ClosingMidRunStopsFirstAndANewWindowStartsIdle) {
  auto* dcx = static_cast<TBehringerDCX2496Component*>(createComponent(COMP_DCX2496, project));
  dcx->pt[0] = {150, 100};
  project->components->append(dcx);
  project->rebuildNetwork();
  dcx->optM = true;
  w->startStop->click();
  dcx->bands[0]->current().freq = 1234.5;
  // The legend dragged somewhere.
  w->plot->legendBox->left = 0.4;
  w->plot->legendBox->top = 0.3;
  QPointer<TNetOpt> closed(w);
  w->close();
  EXPECT_EQ(form.netOpt, nullptr);
  EXPECT_EQ(dcx->bands[0]->current().freq, dcxNearestFreq(1234.5));
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(storeEnabled(n)) << n;
  EXPECT_EQ(getPointStep(), 1);

  TNetOpt* again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, closed.data());
  EXPECT_EQ(again->running, 0);
  EXPECT_FALSE(again->undo->isEnabled());
  EXPECT_DOUBLE_EQ(again->plot->legendBox->left, 0.1 + 0.3);
  EXPECT_DOUBLE_EQ(again->plot->legendBox->top, 0.1 + 0.2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());
}

TEST_F(OptimizerRun, TheEditModeSwitchStopsAndFreesTheWindow) {
  w->startStop->click();
  ticks(w, 1);
  project->editMode = true;
  form.schematic->updateEditMode();
  EXPECT_EQ(form.netOpt, nullptr);
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(storeEnabled(n)) << n;
}

}  // namespace
}  // namespace trevum::testing

namespace trevum::testing {
namespace {

// The shipped templates as a project: boxes whose ports and passive
// radiators stand in the radiator list in place of their radiations.
std::string templatesText(std::source_location at = std::source_location::current()) {
  const std::string here = at.file_name();
  std::string bytes;
  EXPECT_TRUE(TextFile::loadBytes(here.substr(0, here.rfind("/tests/")) + "/resources/Trevum_templates.qel", bytes));
  return bytes;
}

// Undo gives back every radiator tick of the driver output as it was at
// Start, those of ports and passive radiators included, and with them the error.
TEST_F(OptimizerWindow, UndoGivesBackTheRadiatorTicksOfStart) {
  const std::string path = env.tempBase() + "boxes.qel";
  ASSERT_TRUE(TextFile::saveBytes(path, templatesText()));
  dialogs.queueFile(path);
  form.projOpenMenuClick();
  TGenFilter* p = form.currentProject;
  ASSERT_NE(p, nullptr);
  p->editMode = false;
  TNetOpt* w = open();
  ASSERT_NE(w, nullptr);
  form.netOptSettings->netOptTo = TNetOptSettings::TO_DRIVER_OUTPUT;
  // Every part marked, and the groups they are in: a run needs something to move.
  for (TComponentBase* c : p->components->all) c->optM = true;
  w->updateFromProject(false);
  auto* list = control<QListWidget>(w, "driverList");
  const int n = list->count();
  ASSERT_EQ(n, p->components->radiators.count);
  bool portLike = false;
  for (TComponentBase* r : p->components->radiators) portLike = portLike || r->traits().boxRole != TBoxRole::radiation;
  ASSERT_TRUE(portLike);
  // Every other radiator ticked, as a user ticks them.
  std::vector<bool> ticked;
  for (int i = 0; i < n; ++i) {
    ticked.push_back(i % 2 == 0);
    list->item(i)->setCheckState(ticked.back() ? Qt::Checked : Qt::Unchecked);
  }
  const std::string error = w->error->text().toStdString();

  seedRandom(1);
  w->startStop->click();
  ticks(w, 2);
  w->startStop->click();
  ASSERT_TRUE(w->undo->isEnabled());
  w->undo->click();
  TGenFilter* restored = form.currentProject;
  ASSERT_NE(restored, p);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(restored->radiator[i], ticked[std::size_t(i)]) << list->item(i)->text().toStdString();
    EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, ticked[std::size_t(i)]) << i;
  }
  EXPECT_EQ(w->error->text().toStdString(), error);
}

TEST_F(OptimizerRun, ACopyThatDoesNotReadBackChangesNothing) {
  boxes.clear();
  const std::string before = projectText(project);
  bool prepared = false;
  for (const std::string& copy : {std::string(), std::string("not a project\n")}) {
    EXPECT_EQ(form.restoreProject(project, copy, [&](TGenFilter&) { prepared = true; }), nullptr);
    EXPECT_EQ(form.currentProject, project);
  }
  EXPECT_FALSE(prepared);
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[0].text, "Unable to undo, possible file error (disk full?)");
  EXPECT_EQ(boxes.calls()[0].caption, "Undo");
  EXPECT_EQ(projectText(project), before);
}

}  // namespace
}  // namespace trevum::testing
