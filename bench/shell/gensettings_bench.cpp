// The settings window's rebinding on a project of 200 parts: it runs at every
// mouse release in the schematic while the window is open (the network is
// rebuilt), so it should take a few milliseconds at most. The parts fill
// every list of the window: Thiele/Small drivers with their radiation
// components, measured drivers, generators and resistors.
#include <benchmark/benchmark.h>

#include "acoustics/radiation.h"
#include "acoustics/register.h"
#include "app/settings/gensettingsdialog.h"
#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/register.h"

namespace {

using namespace trevum;

struct Project {
  bool registered = (registerModelKinds(), registerAcousticKinds(), true);
  TTrevumMainForm form;
  TGenFilter& p = *form.currentProject;

  Project() {
    auto add = [this](int code) {
      TComponentBase* c = createComponent(code, &p);
      p.components->append(c);
      return c;
    };
    std::vector<std::pair<TRadiationComponent*, TComponentBase*>> links;
    for (int i = 0; i < 40; ++i) {
      TComponentBase* unit = add(COMP_TS_DRIVER);
      links.emplace_back(static_cast<TRadiationComponent*>(add(COMP_RADIATION)), unit);
      add(COMP_DRIVER);
      add(COMP_GENERATOR);
      add(COMP_RESISTOR);
    }
    p.components->rebuild();
    for (auto& [rad, unit] : links) {
      rad->refNum = unit->num;
      rad->resolveLinks(false);
    }
    p.rebuildNetwork();
    form.settingsMenuClick();
  }
};

void BM_SettingsBindControls200Parts(benchmark::State& state) {
  Project d;
  TGenSettingsDialog* w = d.form.genSettingsDialog;
  if (!w || w->splRows.size() != 80) state.SkipWithError("the lists do not hold the project's radiators");
  for (auto _ : state) w->bindControls();
}

BENCHMARK(BM_SettingsBindControls200Parts)->Unit(benchmark::kMillisecond);

}  // namespace
