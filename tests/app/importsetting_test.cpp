// The settings window's Import: the ticked parts of the first project
// block's settings, checked as the settings reader checks them.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <algorithm>
#include <functional>
#include <set>

#include "app/settings/importsetting.h"
#include "model/globals.h"
#include "platform/textfile.h"
#include "tests/app/settingsfixture.h"

namespace trevum::testing {
namespace {

// The text of a project block whose settings `change` set.
std::string projectBlock(TMainFormBase& mf, const std::function<void(TGenSettings&)>& change) {
  TGenSettings g(&mf);
  change(g);
  auto f = TextFile::memoryWriter();
  f->line("GenFilter");
  f->line("{");
  g.save(*f);
  f->line("}");
  return f->contents();
}

// Ticks the items of the import window and presses OK; none: Cancel.
class ImportAnswer {
 public:
  explicit ImportAnswer(std::optional<std::set<int>> items) {
    TModalRun<TImportSetting>::runner = [items](TImportSetting& d) {
      if (!items) return int(QDialog::Rejected);
      for (int i = 0; i < TImportSetting::ITEM_COUNT; ++i)
        d.list->item(i)->setCheckState(items->count(i) ? Qt::Checked : Qt::Unchecked);
      d.OKBtnClick();
      return d.result();
    };
  }
  ~ImportAnswer() { TModalRun<TImportSetting>::runner = nullptr; }
};

struct Import : SettingsWindow {
  std::string file;
  void SetUp() override {
    SettingsWindow::SetUp();
    file = env.dataFile("other.qel");
    // The first block differs from the defaults in every part used below;
    // the second block must never be read.
    const std::string first = projectBlock(form, [](TGenSettings& g) {
      g.spl.range = 55;
      g.numSetting = 3;
      g.rangeSets[3].nPoint = 300;
      g.mDist = 0.2;
      g.infDist = false;
      g.snapType = 2;
      g.impedance.maxZ = 77;
    });
    const std::string second = projectBlock(form, [](TGenSettings& g) { g.spl.range = 66; });
    ShellEnv::write(file, first + second);
  }
  // A fresh project made current, so each case starts from the defaults.
  void fresh() {
    form.projNewMenuClick();
    project().modified = false;
    form.updateModified();
    form.bits();
    form.callLog.enabled = true;
    form.callLog.calls.clear();
  }
  void run(std::optional<std::set<int>> items) {
    ImportAnswer answer(std::move(items));
    dialogs.queueFile(file);
    w->ImportClick();
  }
};

TEST_F(Import, OnlySplTakesTheSplBlockAndRebuildsTheGrid) {
  fresh();
  s().freq[0] = -1;
  run(std::set<int>{2});
  EXPECT_EQ(s().spl.range, 55);
  EXPECT_EQ(s().numSetting, 0);
  EXPECT_EQ(s().rangeSets[3].nPoint, 500);
  EXPECT_EQ(s().mDist, 1.0);
  EXPECT_EQ(s().impedance.maxZ, 30);
  EXPECT_EQ(s().freq[0], s().currentRange->fLowW);
  EXPECT_EQ(form.bits(), std::vector<unsigned>{26});
  EXPECT_EQ(std::count(form.callLog.calls.begin(), form.callLog.calls.end(), "reloadData"), 0);
  EXPECT_EQ(w->splRange->text().toStdString(), "55");
  // An import is a change of the project.
  EXPECT_TRUE(project().modified);
  EXPECT_FALSE(form.modLabel->isHidden());
}

TEST_F(Import, RangeSetsSelectTheFilesSetAndReloadDataOnTheNewGrid) {
  fresh();
  run(std::set<int>{1});
  EXPECT_EQ(s().numSetting, 3);
  EXPECT_EQ(s().currentRange, &s().rangeSets[3]);
  EXPECT_EQ(w->rangeSet->currentIndex(), 3);
  EXPECT_EQ(getNumPoints(), 300);
  EXPECT_EQ(s().spl.range, 30);
  EXPECT_EQ(std::count(form.callLog.calls.begin(), form.callLog.calls.end(), "reloadData"), 1);
  EXPECT_EQ(form.bits(), std::vector<unsigned>{30});
}

TEST_F(Import, GeneralKeysAreCheckedAsWhenReadingAProject) {
  fresh();
  run(std::set<int>{0});
  EXPECT_EQ(s().mDist, 0.5);
  EXPECT_FALSE(s().infDist);
  EXPECT_EQ(s().snapType, 2);
  EXPECT_EQ(s().spl.range, 30);

  // A set number no range set has is refused; the sets are still read.
  std::string text = ShellEnv::read(file);
  text.replace(text.find("numSetting=3"), 12, "numSetting=12");
  ShellEnv::write(file, text);
  fresh();
  run(std::set<int>{1});
  EXPECT_EQ(s().numSetting, 0);
  EXPECT_EQ(s().rangeSets[3].nPoint, 300);
  EXPECT_EQ(w->rangeSet->currentIndex(), 0);
}

TEST_F(Import, CancelOrAFileWithoutSettingsChangesNothing) {
  fresh();
  run(std::nullopt);
  ShellEnv::write(file, "GenFilter\r\n{\r\n nickName=\r\nx\r\n}\r\n");
  run(std::set<int>{2});
  dialogs.queueFile(env.dataFile("missing.qel"));
  w->ImportClick();
  EXPECT_EQ(s().spl.range, 30);
  EXPECT_FALSE(project().modified);
  EXPECT_TRUE(form.bits().empty());
  EXPECT_TRUE(boxes.calls().empty());
}

TEST(ImportSetting, ItemsFollowTheFlagsAndOnlyOkWritesThemBack) {
  std::uint8_t flags[TImportSetting::FLAG_COUNT] = {1, 0, 1};
  TImportSetting d(nullptr, flags);
  EXPECT_EQ(d.windowTitle().toStdString(), "Import settings");
  ASSERT_EQ(d.list->count(), TImportSetting::ITEM_COUNT);
  EXPECT_EQ(d.list->item(1)->text().toStdString(), "Working/display range #points, selected set");
  EXPECT_EQ(d.list->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(d.list->item(1)->checkState(), Qt::Unchecked);
  d.list->item(1)->setCheckState(Qt::Checked);
  d.reject();
  EXPECT_EQ(flags[1], 0);
  d.OKBtnClick();
  EXPECT_EQ(flags[1], 1);
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace trevum::testing
