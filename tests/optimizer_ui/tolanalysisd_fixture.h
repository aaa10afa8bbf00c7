#pragma once
// The tolerance window in a started program: a two-way speaker opened as a
// user project, the window made by Tools > Tolerance analysis, and the
// toleranced parameters a test asks for.
#include <QPushButton>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acoustics/tsdriver.h"
#include "app/settings/gensettingsdialog.h"
#include "model/componentarray.h"
#include "model/passive.h"
#include "optimizer/tolanalysis.h"
#include "optimizer/ui/tolanalysisd.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "tests/app/twowayspeaker.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {

struct ToleranceWindow : ::testing::Test {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  std::unique_ptr<TTrevumMainForm> form;
  TTolAnalysisD* w = nullptr;

  // The started program with the speaker current and the window open, one run a tick.
  void start() {
    TwoWaySpeaker speaker;
    ASSERT_NO_FATAL_FAILURE(speaker.make(200));
    const std::string path = env.currentFolder() + "twoway.qel";
    {
      auto f = TextFile::openWrite(path);
      ASSERT_TRUE(f);
      speaker.tp.p->nickName = "Two-way";
      speaker.tp.p->save(*f);
      ASSERT_TRUE(f->close());
    }
    form = std::make_unique<TTrevumMainForm>();
    dialogs.queueFile(path);
    form->projOpenMenuClick();
    ASSERT_EQ(form->currentProject->nickName, "Two-way");
    ASSERT_FALSE(form->currentProject->editMode);
    form->Toleranceanalysis1Click();
    w = dynamic_cast<TTolAnalysisD*>(form->tolAnalysisD);
    ASSERT_NE(w, nullptr);
    w->tickBudgetMs = 0;
  }
  TGenFilter& project() { return *form->currentProject; }
  TTolAnalysis& engine() { return *form->tolAnalysis; }

  // The first n of: the coil, the capacitor, then Re, Mmd, Cms, Bl of each unit (each ±10 %).
  std::vector<TComp*> tolerate(int n) {
    std::vector<std::function<void()>> enables;
    std::vector<TComp*> unitParams;
    for (TComponentBase* c : project().components->all)
      if (auto* part = dynamic_cast<TPassiveComponent*>(c)) {
        // Only the kinds that take a tolerance answer with a side.
        part->current().tolEnable = true;
        bool* sides[TComponentBase::MAX_TOLERANCE_SIDES];
        const bool takes = part->toleranceSides(sides) > 0;
        part->current().tolEnable = false;
        if (takes) enables.push_back([part] { part->current().tolEnable = true; });
      }
    for (TComponentBase* c : project().components->all)
      if (auto* d = dynamic_cast<TTSDriverComponent*>(c))
        for (int i : {TTSSpeaker::RE, TTSSpeaker::MMD, TTSSpeaker::CMS, TTSSpeaker::BL}) {
          TComp* param = &d->current->param(i);
          enables.push_back([param] { param->tolEnable = true; });
          unitParams.push_back(param);
        }
    EXPECT_GE(int(enables.size()), n);
    for (int k = 0; k < n && k < int(enables.size()); ++k) enables[std::size_t(k)]();
    return unitParams;
  }
  std::string button() const { return w->IterateBtn->text().toStdString(); }
  std::string counter() const { return w->nIter->text().toStdString(); }
  bool settingsEnabled() const { return form->genSettingsDialog && form->genSettingsDialog->isEnabled(); }
  std::vector<double> level() const {
    return {form->currentProject->hMag.begin(), form->currentProject->hMag.begin() + engine().nPoints};
  }
  const TTolAnalysis& engine() const { return *form->tolAnalysis; }
};

}  // namespace trevum::testing
