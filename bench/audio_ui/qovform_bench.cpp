// The data-merge tool's redraw: the near-field page with ten items on a
// 1000-point tool grid, each with the diffraction model at one place on the
// baffle (the model's cache holds it): the sum, the range and the plot
// drawn into the window's image.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/ui/qovform.h"
#include "model/fft.h"
#include "model/globals.h"
#include "model/mainformbase.h"

namespace {

using namespace trevum;

struct Tool {
  TFFT fft;
  TMainFormBase mf;
  QTemporaryDir dir;
  std::unique_ptr<TQovForm> form;
  bool valid = false;

  Tool() {
    mf.fft = &fft;
    const int points = getNumPoints();
    form = std::make_unique<TQovForm>(nullptr, &mf);
    TQovSettings& s = *form->settings;
    s.genSettings->currentRange->nPoint = MAX_POINTS;
    s.genSettings->buildFrequencyGrid();
    setNumPoints(points);
    // The result's curves were made for the grid the window started with.
    for (TQovPage* page : {static_cast<TQovPage*>(form->add.get()), static_cast<TQovPage*>(form->merge.get())}) {
      page->magCurves->curves[0]->nPoints = MAX_POINTS;
      page->phaseCurves->curves[0]->nPoints = MAX_POINTS;
    }
    const std::string file = dir.filePath("response.txt").toStdString();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    for (int i = 0; out && i < 1000; ++i)
      std::fprintf(out, "%.6g %.4f %.3f\r\n", 10 * std::pow(2000.0, i / 999.0), 80 + 5 * std::sin(i * 0.05),
                   std::fmod(i * 7.0, 360.0) - 180);
    if (out) std::fclose(out);
    for (int k = 0; k < TAdd::MAX_ITEMS; ++k) {
      form->add->addItem(file);
      form->add->items.back()->baffleModel = 2;
      form->add->items.back()->delay = k * 1e-4;
    }
    form->fillAddList();
    form->bindControls(true);
    form->redraw();
    valid = s.points() == MAX_POINTS && form->add->count() == TAdd::MAX_ITEMS;
  }
};

void BM_QovRedrawNearField(benchmark::State& state) {
  // Made here, so the window goes before the application does.
  Tool t;
  if (!t.valid) {
    state.SkipWithError("the tool's grid or items are not as set up");
    return;
  }
  for (auto _ : state) {
    t.form->redraw();
    benchmark::DoNotOptimize(t.form->add->mag[500]);
  }
}
BENCHMARK(BM_QovRedrawNearField)->Unit(benchmark::kMillisecond);

}  // namespace
