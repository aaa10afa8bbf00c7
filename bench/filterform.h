#pragma once
// A main window with what the driver-path filters reach (FFT plans, pool,
// work buffers) and a current project on a 500-point grid up to fHigh.
#include <complex>
#include <memory>
#include <vector>

#include "model/fft.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "model/pool.h"

struct FilterForm {
  trevum::TMainFormBase form;
  trevum::TFFT fft;
  std::unique_ptr<trevum::TDPoZeFiltList> pool;
  std::vector<std::unique_ptr<std::complex<double>[]>> buffers;
  std::unique_ptr<trevum::TGenFilter> project;

  explicit FilterForm(double fHigh) {
    form.fft = &fft;
    pool = std::make_unique<trevum::TDPoZeFiltList>(&form);
    form.dFiltList = pool.get();
    for (int i = 0; i < 7; ++i) {
      buffers.push_back(std::make_unique<std::complex<double>[]>(trevum::FFT_MAX_SIZE));
      form.fftx[i] = buffers.back().get();
    }
    project = std::make_unique<trevum::TGenFilter>(&form, false);
    form.currentProject = project.get();
    trevum::TGenSettings& s = *project->settings;
    s.currentRange->fStep = 0;
    s.currentRange->fLowW = 10;
    s.currentRange->fHighW = fHigh;
    s.currentRange->nPoint = 500;
    s.buildFrequencyGrid();
  }
};
