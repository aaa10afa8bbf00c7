#pragma once
// What the loudspeaker-unit tests share.
#include <gtest/gtest.h>

#include <string>

#include "acoustics/tsspeaker.h"
#include "model/fft.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/textfile.h"

namespace trevum::testing {

// The textbook example entered parameter by parameter, as in the editor:
// Re 5.6 Ω, Sd 150 cm², Vas 28 l, fs 42 Hz, Qms 3.5, Qes 0.45.
inline void enterExample(TTSSpeaker& u) {
  auto enter = [&](int i, double v) {
    u.param(i).val = v;
    u.updateParams(i);
  };
  enter(TTSSpeaker::RE, 5.6);
  enter(TTSSpeaker::SD, 150e-4);
  enter(TTSSpeaker::VAS, 28e-3);
  enter(TTSSpeaker::FS, 42);
  enter(TTSSpeaker::QMS, 3.5);
  enter(TTSSpeaker::QES, 0.45);
}

// The FFT plans a test's main window lends out.
inline TFFT& fftPlans() {
  static TFFT fft;
  return fft;
}

// A logarithmic grid of n points from lo to hi, every point visited.
inline void logGrid(TGenSettings& s, double lo, double hi, int n) {
  TGenSettings::RangeSettings& r = *s.currentRange;
  r.fStep = 0;
  r.fLowW = lo;
  r.fHighW = hi;
  r.nPoint = n;
  s.buildFrequencyGrid();
  setPointStep(1);
}

// Reads a saved project's text into `copy`, with the test project's folder,
// while `copy` is the main window's current project.
template <class Project>
void readProjectBack(Project& tp, TGenFilter& copy, const std::string& text) {
  copy.folder = tp.p->folder;
  tp.mf.currentProject = &copy;
  auto f = TextFile::memoryReader(text);
  const bool found = TGenFilter::findBlock(*f);
  if (found) copy.readBlock(*f);
  tp.mf.currentProject = tp.p.get();
  ASSERT_TRUE(found);
}

}  // namespace trevum::testing
