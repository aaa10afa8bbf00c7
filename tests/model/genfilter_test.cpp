/*
 * Tests the project model TGenFilter with GoogleTest. The areas covered are its defaults, the
 * settings a project shares with its filter sets, conversion of data-file paths, removal of
 * components, rebuilding the network, drawing and activation. A recording main form and logging
 * components capture the calls the project makes, so most tests assert on the exact content and
 * order of those calls. The fixture builds a fresh project for each test. Its helpers append a
 * component and rebuild the lists, which registers it and gives it a number. Some tests change the
 * global clearLinksOnDelete and the global modified target, and the fixture's destructor resets
 * the target.
 */
#include "model/genfilter.h"

#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/netlist.h"
#include "model/curve.h"
#include "model/data.h"
#include "model/driverset.h"
#include "model/gensettings.h"
#include "model/group.h"
#include "model/mainformbase.h"
#include "platform/canvas.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/common/standinkinds.h"

namespace trevum {
namespace {

// A main window that records the services a project calls.
class RecordingMainForm : public TMainFormBase {
 public:
  // The names of the service calls, in the order made. Tests compare the whole vector, so any
  // added call breaks their expectations.
  std::vector<std::string> calls;
  // Stays -1 until setSchematicScroll is called.
  int scrollX = -1, scrollY = -1;
  void closeComponentDialog() override {
    calls.push_back("close dialog");
    // Clearing the pointer lets tests check that the dialog was closed. A later activate then
    // finds no dialog and records no "close dialog".
    openComponentDialog = nullptr;
  }
  void setSchematicScroll(int x, int y) override {
    scrollX = x;
    scrollY = y;
  }
  void clearSchematicCurrentSet() override { calls.push_back("clear current set"); }
  void fillSnapshotSourceList() override { calls.push_back("fill snapshots"); }
  void bindGenSettingsControls() override { calls.push_back("bind settings"); }
};

// Records what the project asks of its components into a shared log.
class LoggingComponent : public TComponentBase {
 public:
  // The log is borrowed and must outlive the component, which the project destroys with itself.
  LoggingComponent(int code, TGenFilter* p, std::vector<std::string>* log)
      : TComponentBase(code, 2, COMPONENT_SCALE, p), log(log) {}
  void draw(TCanvas& c, bool editMode) override {
    // Entries read like "draw 1 simulate". The number is the one the list rebuild assigned.
    log->push_back("draw " + std::to_string(num) + (editMode ? " edit" : " simulate"));
    c.pen = {clRed, psDash, 3};  // the project must set its own pen afterwards
    // The brush is changed as well, so the drawing test can check that both pen and brush are
    // restored to black solid width 1 and white solid.
    c.brush = {clGreen, bsClear};
  }
  void drawLink(TCanvas& c, bool editMode) override { log->push_back("link " + std::to_string(num)); }
  void updateAssembly() override {
    log->push_back("assembly " + std::to_string(num));
    // The base call keeps the component's normal assembly after the entry is logged; reloadFiles
    // below does the same.
    TComponentBase::updateAssembly();
  }
  void reloadFiles() override {
    log->push_back("reload " + std::to_string(num));
    TComponentBase::reloadFiles();
  }
  std::vector<std::string>* log;
};

// A box-side stand-in that links to another component by number.
class LinkingComponent : public TComponentBase {
 public:
  LinkingComponent(int code, TGenFilter* p) : TComponentBase(code, 2, COMPONENT_SCALE, p) {}
  // Returns the resolved pointer, not refNum, so it stays null until resolveLinks has run.
  TComponentBase* linkedComponent() const override { return ref; }
  bool linksTo(const TComponentBase* c) const override { return testing::standInLinksTo(this, c); }
  // Searches the registered list for a radiating component whose number is refNum, skipping
  // itself; if numbers repeat, the last match wins. A negative refNum, which removal sets when it
  // unlinks, leaves ref null. With chain true it recurses along next, so a call on the head
  // resolves every component in the chain.
  void resolveLinks(bool chain) override {
    // Cleared first, so a target that is no longer found leaves ref null rather than the old
    // pointer.
    ref = nullptr;
    if (refNum >= 0)
      for (TComponentBase* c : project->components->all)
        if (c != this && c->radiating && c->num == refNum) ref = c;
    if (chain && next) next->resolveLinks(true);
  }
  // Not owned; points at another component of the same project.
  TComponentBase* ref = nullptr;
};

// Records, while it is destroyed, what it can still read of its settings.
struct DestructionRecord {
  // The ambient temperature read from the settings during destruction.
  double tAmbient;
  // The value of the global clearLinksOnDelete during destruction.
  bool clearLinks;
};
class SettingsReadingComponent : public TComponentBase {
 public:
  SettingsReadingComponent(TGenFilter* p, std::vector<DestructionRecord>* log)
      : TComponentBase(COMP_RESISTOR, 2, COMPONENT_SCALE, p), log(log) {}
  // Reads settings() from the destructor. If the owning project frees its settings before
  // destroying its components, this is a read of freed memory.
  ~SettingsReadingComponent() override { log->push_back({settings()->tAmbient, clearLinksOnDelete}); }
  std::vector<DestructionRecord>* log;
};

class GenFilterTest : public ::testing::Test {
 protected:
  // The modified target is global and activate points it at the project, so it is reset before the
  // project it names is freed.
  ~GenFilterTest() override { setModifiedTarget(nullptr); }

  // Declared before the project, so it is destroyed after it; the project and its settings hold
  // pointers to it.
  RecordingMainForm mainForm;
  // The false argument makes a full project rather than a filter set, as the isSet check in
  // NewProject confirms.
  std::unique_ptr<TGenFilter> project = std::make_unique<TGenFilter>(&mainForm, false);

  // Appends and registers, as placing a component does (numbers follow the registered ones).
  template <class C, class... A>
  C* place(A&&... a) {
    auto* c = new C(std::forward<A>(a)...);
    // Append only links the component into the chain; rebuild then registers it in the lists and
    // numbers it.
    project->components->append(c);
    project->components->rebuild();
    return c;
  }
  TComponentBase* placePlain(int code) { return place<TComponentBase>(code, 2, COMPONENT_SCALE, project.get()); }
  LinkingComponent* placeLinked(int code, const TComponentBase* target) {
    auto* c = place<LinkingComponent>(code, project.get());
    // The target's num is only valid once it is registered. Links are not resolved here; tests
    // call resolveLinks themselves.
    c->refNum = target->num;
    return c;
  }
  std::vector<TComponentBase*> chain() const {
    std::vector<TComponentBase*> r;
    // Walks head/next directly, so it also sees components that were appended but not registered.
    for (TComponentBase* c = project->components->head; c; c = c->next) r.push_back(c);
    return r;
  }
};

// Pins every default of a fresh project, so any change to an initial value in the constructor must
// be mirrored here.
TEST_F(GenFilterTest, NewProject) {
  TGenFilter& p = *project;
  EXPECT_TRUE(p.editMode);
  EXPECT_FALSE(p.isSet);
  EXPECT_EQ(p.nickName, "New project");
  EXPECT_EQ(p.tfNum[0], 0);
  EXPECT_EQ(p.tfNum[1], 1);
  EXPECT_EQ(p.tfDen[0], 0);
  EXPECT_EQ(p.tfDen[1], 1);
  ASSERT_NE(p.driverSets, nullptr);
  EXPECT_EQ(p.driverSets->count, 1);
  ASSERT_NE(p.driverSets->current, nullptr);
  EXPECT_EQ(p.driverSets->current->nickName, "Driver set");
  EXPECT_EQ(p.driverSets->current->head, nullptr);
  // The driver sets work on the project's own component array, not on a copy.
  EXPECT_EQ(p.driverSets->components, p.components.get());

  // Settings of its own, holding the two empty data objects.
  ASSERT_NE(p.settings, nullptr);
  EXPECT_EQ(p.settings->mainForm, &mainForm);
  EXPECT_NE(p.settings->ref.data, nullptr);
  EXPECT_NE(p.settings->power->data, nullptr);

  EXPECT_EQ(p.components->head, nullptr);
  EXPECT_EQ(p.components->all.count, 0);
  ASSERT_NE(p.nodeChain, nullptr);
  EXPECT_EQ(p.nodeChain->next, nullptr);
  EXPECT_EQ(p.nodeChain->points, nullptr);
  EXPECT_EQ(p.matrices, nullptr);
  EXPECT_TRUE(p.relativePaths);
  EXPECT_FALSE(p.modified);
  EXPECT_EQ(p.setNames[0], "Unused 0");
  EXPECT_EQ(p.setNames[8], "Unused 8");
  for (int i = 0; i < TGenFilter::SET_SLOTS; ++i) {
    EXPECT_FALSE(p.setUsed[i]);
    EXPECT_EQ(p.sets[i], nullptr);
  }
  for (int i = 0; i < TGenFilter::NUM_GRAPHS; ++i) {
    EXPECT_EQ(p.legend[i], (TRectD{0.1, 0.1, 0.2, 0.2}));
    EXPECT_EQ(p.callout[i], (TRectD{0.95, 0.01, 0.98, 0.06}));
    EXPECT_EQ(p.callOutText[i][0], '\0');
  }
  EXPECT_FALSE(p.polarMapH->computed);
  EXPECT_FALSE(p.polarMapV->computed);
  // Magnitude arrays start at 1.0 across all MAX_POINTS and phases start at 0.0, so unfilled
  // curves plot flat.
  EXPECT_EQ(p.zMag[0], 1.0);
  EXPECT_EQ(p.hMag[MAX_POINTS - 1], 1.0);
  EXPECT_EQ(p.tfMag[0], 1.0);
  EXPECT_EQ(p.hPhase[0], 0.0);

  // Each curve must point at its own array rather than a copy, with nPoints and step at -1 until a
  // plot fills them.
  struct CurveRow {
    const TCurve* curve;
    const double* values;
    int layer, width, style;
    const char* name;
  } rows[] = {
      {p.zMagCurve.get(), p.zMag.data(), 4, 3, psSolid, "Total impedance, mag"},
      {p.zPhaseCurve.get(), p.zPhase.data(), 4, 1, psDot, "Total impedance, phase"},
      {p.hMagCurve.get(), p.hMag.data(), 4, 3, psSolid, "Total SPL, mag"},
      {p.hPhaseCurve.get(), p.hPhase.data(), 4, 1, psDot, "Total SPL, phase"},
      {p.hGDelayCurve.get(), p.hGroupDelay.data(), 4, 2, psSolid, "Total group delay"},
      {p.tfMagCurve.get(), p.tfMag.data(), 3, 2, psSolid, "+++"},
      {p.tfPhaseCurve.get(), p.tfPhase.data(), 3, 1, psDot, "+++,phase"},
  };
  for (const auto& r : rows) {
    // Names the failing curve in the test output.
    SCOPED_TRACE(r.name);
    ASSERT_NE(r.curve, nullptr);
    EXPECT_EQ(r.curve->values, r.values);
    EXPECT_EQ(r.curve->layer, r.layer);
    EXPECT_EQ(r.curve->pen.width, r.width);
    EXPECT_EQ(r.curve->pen.style, r.style);
    EXPECT_EQ(r.curve->name, r.name);
    EXPECT_EQ(r.curve->nPoints, -1);
    EXPECT_EQ(r.curve->step, -1);
  }
}

TEST_F(GenFilterTest, FilterSetSharesTheCurrentProjectsSettings) {
  // A set looks at the main form's current project while it is built to decide whether to share
  // that project's settings.
  mainForm.currentProject = project.get();
  TGenFilter set(&mainForm, true);
  EXPECT_TRUE(set.isSet);
  // Pointer equality: both hold the very same settings object.
  EXPECT_EQ(set.settings, project->settings);

  // With no project to share with, a set keeps settings of its own.
  mainForm.currentProject = nullptr;
  TGenFilter orphan(&mainForm, true);
  ASSERT_NE(orphan.settings, nullptr);
  EXPECT_NE(orphan.settings, project->settings);
}

TEST_F(GenFilterTest, ProjectWithFilterSetsIsDestroyedCleanly) {
  std::vector<DestructionRecord> log;
  project->settings->tAmbient = 30;
  mainForm.currentProject = project.get();
  // Slots 1 and 4 each get a set that shares the project's settings and holds one component
  // reading them on destruction.
  for (int slot : {1, 4}) {
    project->sets[slot] = std::make_unique<TGenFilter>(&mainForm, true);
    project->setUsed[slot] = true;
    TGenFilter& set = *project->sets[slot];
    set.components->append(new SettingsReadingComponent(&set, &log));
    set.components->rebuild();
  }
  project->components->append(new SettingsReadingComponent(project.get(), &log));
  project->components->rebuild();
  mainForm.currentProject = nullptr;

  // Set to true before destruction. The checks below require each destructor to see it false and
  // the flag to be true again afterwards.
  clearLinksOnDelete = true;
  project.reset();
  // Every component saw the shared settings alive and the links switch off;
  // AddressSanitizer reports a read of freed settings.
  ASSERT_EQ(log.size(), 3u);
  for (const auto& r : log) {
    EXPECT_EQ(r.tAmbient, 30);
    EXPECT_FALSE(r.clearLinks);
  }
  EXPECT_TRUE(clearLinksOnDelete);
}

TEST_F(GenFilterTest, ASetThatTakesItsProjectsPlaceKeepsTheSharedSettings) {
  std::vector<DestructionRecord> log;
  project->settings->tAmbient = 25;
  mainForm.currentProject = project.get();
  project->sets[2] = std::make_unique<TGenFilter>(&mainForm, true);
  // Moved out of its slot, so destroying the project does not destroy the set.
  std::unique_ptr<TGenFilter> set = std::move(project->sets[2]);
  TGenSettings* shared = project->settings;
  // Only the owner hands them over; a second call, or one from a stranger, changes nothing.
  TGenFilter stranger(&mainForm, false);
  // The stranger owns different settings, so this call must leave the set's settings pointer
  // unchanged; a repeated call from the owner must be a no-op too.
  set->adoptSettings(stranger);
  set->adoptSettings(*project);
  set->adoptSettings(*project);
  set->components->append(new SettingsReadingComponent(set.get(), &log));
  set->components->rebuild();
  mainForm.currentProject = set.get();
  // The project goes first; the set must now keep the shared settings alive.
  project.reset();
  EXPECT_EQ(set->settings, shared);
  EXPECT_EQ(set->settings->tAmbient, 25) << "AddressSanitizer reports a read of freed settings";
  // Destroying the set frees them, and its component still reads 25 while it is torn down.
  set.reset();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].tAmbient, 25);
}

// ---- data-file paths ----

struct PathCase {
  const char* folder;
  const char* path;
  // In the second test this field holds the expected absolute path instead.
  const char* relative;  // what makeRelativePath gives; makeAbsolutePath gives `path` back
};

TEST_F(GenFilterTest, RelativePathsRoundTrip) {
  const PathCase cases[] = {
      // Windows folders, as files made on Windows hold them.
      {"C:\\proj\\y\\", "C:\\proj\\z\\d.frd", "..\\z\\d.frd"},
      {"C:\\proj\\y\\", "C:\\proj\\y\\d.frd", "d.frd"},
      {"C:\\proj\\y\\", "C:\\proj\\y\\sub\\d.frd", "sub\\d.frd"},
      {"C:\\proj\\b\\c\\", "C:\\proj\\x.txt", "..\\..\\x.txt"},
      {"C:\\a\\b\\", "D:\\c\\d.txt", "D:\\c\\d.txt"},  // nothing in common
      {"C:\\a\\b\\", "C:\\a\\x.txt", "C:\\a\\x.txt"},  // common part ends at index 4
      {"C:\\proj\\yy\\", "C:\\proj\\y\\d.frd", "..\\y\\d.frd"},  // "y" is not the folder "yy"
      {"C:\\proj\\y", "C:\\proj\\y\\d.frd", "d.frd"},  // folder without its last separator
      // Linux folders.
      {"/home/user/proj/", "/data/d.frd", "/data/d.frd"},
      {"/home/user/proj/", "/home/other/d.frd", "/home/other/d.frd"},  // only "/home/" in common
      {"/home/user/proj/", "/home/user/proj/d.frd", "d.frd"},
      {"/home/user/proj/", "/home/user/proj/sub/d.frd", "sub/d.frd"},
      {"/home/user/proj/", "/home/user/data/d.frd", "../data/d.frd"},
      {"/home/user/proj/a/b/", "/home/user/proj/x.frd", "../../x.frd"},
      {"/home/user/projx/", "/home/user/proj/d.frd", "../proj/d.frd"},
      // Placeholders of the file dialogs are never rewritten.
      {"/home/user/proj/", "*.txt", "*.txt"},
      {"C:\\proj\\y\\", "C:\\proj\\y\\*.frd", "C:\\proj\\y\\*.frd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " | " + c.path);
    // Each case sets its own folder. makeAbsolutePath must restore the original path exactly,
    // including separators.
    project->folder = c.folder;
    std::string p = c.path;
    project->makeRelativePath(p);
    EXPECT_EQ(p, c.relative);
    project->makeAbsolutePath(p);
    EXPECT_EQ(p, c.path);
  }
}

TEST_F(GenFilterTest, AbsolutePathsOfStoredPaths) {
  // Worked case: folder /a/b/ with ../../../../x.frd climbs past b and a, then stays at the root
  // for the extra two steps, giving /x.frd.
  const PathCase cases[] = {
      // (folder, stored path, absolute path)
      {"C:\\proj\\y\\", "..\\z\\d.frd", "C:\\proj\\z\\d.frd"},
      {"C:\\proj\\y\\", "d.frd", "C:\\proj\\y\\d.frd"},
      {"C:\\proj\\y\\", "C:\\other\\d.frd", "C:\\other\\d.frd"},
      // Relative paths written on Windows, read in a Linux folder.
      {"/home/user/proj/y/", "..\\z\\d.frd", "/home/user/proj/z/d.frd"},
      {"/home/user/proj/y/", "sub\\d.frd", "/home/user/proj/y/sub/d.frd"},
      {"/home/user/proj/y/", "../../d.frd", "/home/user/d.frd"},
      // Absolute paths stay, whichever system wrote them.
      {"/home/user/proj/y/", "/data/d.frd", "/data/d.frd"},
      {"/home/user/proj/y/", "C:\\proj\\d.frd", "C:\\proj\\d.frd"},
      {"/home/user/proj/y/", "\\\\server\\share\\d.frd", "\\\\server\\share\\d.frd"},
      // Climbing above the root stops there; a folder without its separator still joins.
      {"/a/b/", "../../../../x.frd", "/x.frd"},
      {"/home/user/proj", "d.frd", "/home/user/proj/d.frd"},
      // Left alone: no folder, no path, a placeholder.
      {"", "d.frd", "d.frd"},
      {"/home/user/proj/", "", ""},
      {"/home/user/proj/", "../*.frd", "../*.frd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " | " + c.path);
    project->folder = c.folder;
    std::string p = c.path;
    project->makeAbsolutePath(p);
    EXPECT_EQ(p, c.relative);
  }
}

TEST_F(GenFilterTest, PathsStayWhenRelativePathsAreOff) {
  // With the flag off, both conversions leave the path untouched even where a relative form
  // exists.
  project->relativePaths = false;
  project->folder = "/home/user/proj/";
  std::string p = "/home/user/proj/d.frd";
  project->makeRelativePath(p);
  EXPECT_EQ(p, "/home/user/proj/d.frd");
  p = "d.frd";
  project->makeAbsolutePath(p);
  EXPECT_EQ(p, "d.frd");
}

// ---- removing components ----

TEST_F(GenFilterTest, RemovingTwoComponentsAsksOnce) {
  // Answers queued on this object are returned in turn, and calls() records each box shown.
  ScriptedMessageBoxes boxes;
  TComponentBase* a = placePlain(COMP_RESISTOR);
  TComponentBase* b = placePlain(COMP_CAPACITOR);
  TComponentBase* keep = placePlain(COMP_INDUCTOR);
  // Only one answer is queued, because the second removal must not show a box.
  boxes.queue(IDYES);
  bool confirmed = false;
  // The answer is passed back through confirmed; once it is true, the second call deletes without
  // asking.
  project->removeComponent(a, true, confirmed);
  EXPECT_TRUE(confirmed);
  project->removeComponent(b, true, confirmed);

  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Do you really want to delete the component(s)");
  EXPECT_EQ(boxes.calls()[0].caption, "Delete component(s)");
  EXPECT_EQ(boxes.calls()[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_TRUE(project->modified);
  EXPECT_EQ(chain(), std::vector<TComponentBase*>{keep});
  EXPECT_EQ(project->components->all.count, 1);
}

TEST_F(GenFilterTest, NoOnlyRebuildsTheLists) {
  ScriptedMessageBoxes boxes;
  TComponentBase* a = placePlain(COMP_RESISTOR);
  auto* b = new TComponentBase(COMP_RESISTOR, 2, COMPONENT_SCALE, project.get());
  // In the chain but not yet in the registered lists.
  project->components->append(b);  // not registered yet
  boxes.queue(IDNO);
  bool confirmed = false;
  project->removeComponent(a, true, confirmed);
  EXPECT_EQ(boxes.calls().size(), 1u);
  EXPECT_FALSE(confirmed);
  EXPECT_FALSE(project->modified);
  // On "No" the chain is untouched, but the lists are still rebuilt, so rlc now counts b as well.
  EXPECT_EQ(chain(), (std::vector<TComponentBase*>{a, b}));
  EXPECT_EQ(project->components->rlc.count, 2);

  // A component that is not in the chain is not asked about either.
  TComponentBase loose(COMP_RESISTOR, 2, COMPONENT_SCALE, project.get());
  project->removeComponent(&loose, true, confirmed);
  EXPECT_EQ(boxes.calls().size(), 1u);
  EXPECT_FALSE(project->modified);
  EXPECT_EQ(chain().size(), 2u);
}

TEST_F(GenFilterTest, RemovingWithoutDestroyingHandsTheComponentBack) {
  ScriptedMessageBoxes boxes;
  TComponentBase* a = placePlain(COMP_RESISTOR);
  TComponentBase* b = placePlain(COMP_RESISTOR);
  bool confirmed = false;
  // With destroy false the component is unlinked and unregistered but not deleted, and no
  // confirmation is sought.
  project->removeComponent(a, false, confirmed);
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_TRUE(project->modified);
  EXPECT_EQ(chain(), std::vector<TComponentBase*>{b});
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(project->components->all.indexOf(a), -1);
  delete a;  // the caller keeps it
}

TEST_F(GenFilterTest, RemovingTheOnlyComponentLeavesEverythingEmpty) {
  TComponentBase* a = placePlain(COMP_DRIVER);
  // A confirmed flag that is already true skips the question, so no boxes are scripted here.
  bool confirmed = true;
  project->removeComponent(a, true, confirmed);
  EXPECT_EQ(project->components->head, nullptr);
  // All 16 lists must be empty after the last component goes.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(project->components->list(i).count, 0) << "list " << i;
}

// Worked case: removing radiator 0 shifts d3's flags down by one. Old index 2 (true) lands on 1,
// old 1 (false) lands on 0, and the last slot is cleared once its true value has moved to
// MAX_RADIATORS - 2.
TEST_F(GenFilterTest, DeletingARadiatorDropsItsColumn) {
  TComponentBase* d1 = placePlain(COMP_DRIVER);
  placePlain(COMP_DRIVER);
  TComponentBase* d3 = placePlain(COMP_DRIVER);
  d3->optToRadiator[0] = true;
  d3->optToRadiator[2] = true;
  d3->optToRadiator[MAX_RADIATORS - 1] = true;
  bool confirmed = true;
  project->removeComponent(d1, true, confirmed);
  EXPECT_FALSE(d3->optToRadiator[0]);
  EXPECT_TRUE(d3->optToRadiator[1]);
  EXPECT_FALSE(d3->optToRadiator[2]);
  EXPECT_TRUE(d3->optToRadiator[MAX_RADIATORS - 2]);
  EXPECT_FALSE(d3->optToRadiator[MAX_RADIATORS - 1]);
}

// The ticks of the radiators the optimizer sums stay with their components
// when the list is ordered anew (a group made of one of them) and when one
// is deleted; the file still writes them in list order.
TEST_F(GenFilterTest, RadiatorTicksStayWithTheirComponents) {
  TComponentBase* d1 = placePlain(COMP_DRIVER);
  TComponentBase* d2 = placePlain(COMP_DRIVER);
  TComponentBase* d3 = placePlain(COMP_DRIVER);
  TComponentArray& store = *project->components;
  ASSERT_EQ(store.radiators.count, 3);
  // The project ticks d1 and d3 (radiator indexes 0 and 2), and d2 ticks d1.
  project->radiator[0] = project->radiator[2] = true;
  d2->optToRadiator[0] = true;

  // Maps each tick back to the component at that radiator index.
  auto ticked = [&] {
    std::vector<TComponentBase*> v;
    for (int j = 0; j < store.radiators.count; ++j)
      if (project->radiator[j]) v.push_back(store.radiators[j]);
    return v;
  };
  // Saves to memory and cuts out " radiator=" up to the next '\r'; if no '\r' follows, the rest of
  // the text is taken.
  auto radiatorLine = [&] {
    auto f = TextFile::memoryWriter();
    project->save(*f);
    const std::string& text = f->contents();
    const std::size_t at = text.find(" radiator=");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\r', at) - at);
  };

  // d1 grouped: the group ends the chain, so d1 comes behind d3.
  TComponentBase* members[] = {d1};
  // The group moves d1 to the end, giving the radiator order d2, d3, d1. The ticks follow to
  // indexes 1 and 2, hence " radiator= 0 1 1", and d2's flag for d1 moves from index 0 to index 2.
  ASSERT_NE(makeGroup(project.get(), members), nullptr);
  ASSERT_EQ(store.radiators[2], d1);
  EXPECT_EQ(ticked(), (std::vector<TComponentBase*>{d3, d1}));
  EXPECT_TRUE(d2->optToRadiator[2]);
  EXPECT_FALSE(d2->optToRadiator[0]);
  std::string expected = " radiator= 0 1 1";
  for (int j = 3; j < MAX_RADIATORS; ++j) expected += " 0";
  EXPECT_EQ(radiatorLine(), expected);

  // A rebuild in the same order moves nothing; deleting d3 moves d1 down.
  store.rebuild();
  EXPECT_EQ(ticked(), (std::vector<TComponentBase*>{d3, d1}));
  bool confirmed = true;
  // d3 sits at index 1; removing it moves d1 down to 1, together with the project tick and d2's
  // flag.
  project->removeComponent(d3, true, confirmed);
  EXPECT_EQ(ticked(), (std::vector<TComponentBase*>{d1}));
  EXPECT_TRUE(d2->optToRadiator[1]);
  for (int j = 2; j < MAX_RADIATORS; ++j) EXPECT_FALSE(project->radiator[j]) << j;
}

TEST_F(GenFilterTest, DeletingUnlinksOnlyDirectDependants) {
  TComponentBase* box = placePlain(COMP_BOX);
  LinkingComponent* port = placeLinked(COMP_PORT, box);
  LinkingComponent* abr = placeLinked(COMP_ABR, box);
  LinkingComponent* portRad = placeLinked(COMP_RADIATION, port);
  LinkingComponent* abrRad = placeLinked(COMP_RADIATION, abr);
  TComponentBase* ts = placePlain(COMP_TS_DRIVER);
  LinkingComponent* load = placeLinked(COMP_BOX_LOAD, ts);
  LinkingComponent* tsRad = placeLinked(COMP_RADIATION, ts);
  TComponentBase* horn = placePlain(COMP_HORN);
  LinkingComponent* hornRad = placeLinked(COMP_RADIATION, horn);
  // Resolving from the head fills ref for every linking component in the chain before the lists
  // are rebuilt.
  project->components->head->resolveLinks(true);
  project->components->rebuild();
  ASSERT_EQ(port->ref, box);
  ASSERT_EQ(portRad->ref, port);
  ASSERT_EQ(load->ref, ts);
  ASSERT_EQ(hornRad->ref, horn);
  // Captured before any removal, because the radiations linked to port and abr must keep these
  // numbers after the box goes.
  const int portNum = port->num, abrNum = abr->num;

  bool confirmed = true;
  // A box: its ports and passive radiators, not the radiation linked to them.
  project->removeComponent(box, true, confirmed);
  // Unlinking sets refNum to -1 and ref to null.
  EXPECT_EQ(port->refNum, -1);
  EXPECT_EQ(port->ref, nullptr);
  EXPECT_EQ(abr->refNum, -1);
  EXPECT_EQ(abr->ref, nullptr);
  EXPECT_EQ(portRad->refNum, portNum);
  EXPECT_EQ(portRad->ref, port);
  EXPECT_EQ(abrRad->refNum, abrNum);
  EXPECT_EQ(abrRad->ref, abr);

  // A Thiele/Small driver: its box load and its radiation.
  project->removeComponent(ts, true, confirmed);
  EXPECT_EQ(load->refNum, -1);
  EXPECT_EQ(tsRad->refNum, -1);
  EXPECT_EQ(tsRad->ref, nullptr);
  // Removing the driver does not touch links that belong to the box side.
  EXPECT_EQ(portRad->ref, port);

  // A port and a horn: the radiation linked to each.
  project->removeComponent(port, true, confirmed);
  EXPECT_EQ(portRad->refNum, -1);
  EXPECT_EQ(abrRad->ref, abr);
  project->removeComponent(horn, true, confirmed);
  EXPECT_EQ(hornRad->refNum, -1);
  EXPECT_EQ(hornRad->ref, nullptr);
}

// ---- network, activation, drawing ----

TEST_F(GenFilterTest, RebuildNetworkAndReloadPassAlongTheChain) {
  std::vector<std::string> log;
  auto* a = new LoggingComponent(COMP_RESISTOR, project.get(), &log);
  project->components->append(a);
  project->components->rebuild();
  auto* b = new LoggingComponent(COMP_RESISTOR, project.get(), &log);
  project->components->append(b);  // placed, lists not yet rebuilt

  // rebuildNetwork registers b (count 2), runs updateAssembly in chain order, and then asks the
  // main form once to bind the settings controls.
  project->rebuildNetwork();
  EXPECT_EQ(project->components->all.count, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"assembly 1", "assembly 2"}));
  EXPECT_EQ(mainForm.calls, std::vector<std::string>{"bind settings"});

  log.clear();
  // Each component reloads its files, in chain order.
  project->reloadDataFiles();
  EXPECT_EQ(log, (std::vector<std::string>{"reload 1", "reload 2"}));
}

TEST_F(GenFilterTest, EmptyProjectRebuildsDrawsAndReloads) {
  TRecordingCanvas canvas;
  project->rebuildNetwork();
  project->reloadDataFiles();
  // With no components, nothing is drawn and the canvas records no calls.
  project->drawSchematic(canvas, true);
  EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(GenFilterTest, DrawSchematicDrawsComponentsThenLinks) {
  std::vector<std::string> log;
  for (int i = 0; i < 2; ++i) {
    project->components->append(new LoggingComponent(COMP_RESISTOR, project.get(), &log));
    project->components->rebuild();
  }
  TRecordingCanvas canvas;
  project->editMode = false;
  // The mode given to each draw follows project->editMode rather than the second argument. All
  // components are drawn before any link.
  project->drawSchematic(canvas, true);
  EXPECT_EQ(log, (std::vector<std::string>{"draw 1 simulate", "draw 2 simulate", "link 1", "link 2"}));
  // Pen and brush are restored after the components have changed them.
  EXPECT_EQ(canvas.pen, (TPen{clBlack, psSolid, 1}));
  EXPECT_EQ(canvas.brush, (TBrush{clWhite, bsSolid}));

  log.clear();
  project->editMode = true;
  project->drawSchematic(canvas, false);
  EXPECT_EQ(log.front(), "draw 1 edit");
}

TEST_F(GenFilterTest, ActivatePointsTheWindowsAtTheProject) {
  QObject popup;
  mainForm.openComponentDialog = &popup;
  project->scrollX = 12;
  project->scrollY = 34;
  project->activate();

  EXPECT_EQ(mainForm.openComponentDialog, nullptr);
  // The dialog is closed first, then snapshots are filled and the current set is cleared, in
  // exactly this order.
  EXPECT_EQ(mainForm.calls,
            (std::vector<std::string>{"close dialog", "fill snapshots", "clear current set"}));
  EXPECT_EQ(mainForm.scrollX, 12);
  EXPECT_EQ(mainForm.scrollY, 34);
  for (int i = 0; i < TGenFilter::NUM_GRAPHS; ++i) {
    // The plots get pointers into the project's own arrays, so those pointers must not outlive the
    // project.
    EXPECT_EQ(mainForm.plots[i].legendBox, &project->legend[i]);
    EXPECT_EQ(mainForm.plots[i].textBox, &project->callout[i]);
    EXPECT_EQ(mainForm.plots[i].text, project->callOutText[i]);
  }
  // After activate, the global setModified marks this project.
  setModified();
  EXPECT_TRUE(project->modified);

  // No open window: nothing to close.
  mainForm.calls.clear();
  project->activate();
  EXPECT_EQ(mainForm.calls.front(), "fill snapshots");

  // Once the project is gone nothing points into it.
  mainForm.currentProject = project.get();
  // Destroying the current project must clear every plot pointer into it.
  project.reset();
  for (const auto& p : mainForm.plots) {
    EXPECT_EQ(p.legendBox, nullptr);
    EXPECT_EQ(p.textBox, nullptr);
    EXPECT_EQ(p.text, nullptr);
  }
  setModified();  // must not write into the freed project
}

}  // namespace
}  // namespace trevum
