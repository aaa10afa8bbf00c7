/*
 * Designs and evaluates the FIR section. compute first sets the block's response to unity and lays
 * the additional response file over a target of 1 on every grid index. When the rate is usable,
 * design borrows two transform buffers, writes the ideal band times that target, transforms it,
 * cuts N taps around time zero and windows them. The taps are then summed along the unit circle at
 * each grid point of the stride. The free functions bring fcLp within half the project rate for
 * blocks that follow it and word the note for the user; save and load handle the section's keys
 * line by line.
 */
#include "filters/firsection.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "filters/biquaddesign.h"
#include "filters/gscomponent.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/fft.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/optimizerparts.h"
#include "model/pool.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// The Nyquist bin: bins 1 .. HALF-1 hold the positive frequencies, and bin DESIGN_SIZE-k mirrors
// bin k.
constexpr int HALF = FIR::DESIGN_SIZE / 2;

// a0 .. a3 of the cosine windows, Hamming to Blackman-Harris 92 dB.
constexpr double COSINE_WINDOWS[4][4] = {
    {0.54, -0.46, 0, 0},
    {0.42, -0.5, 0.08, 0},
    {0.42323, -0.49755, 0.07922, 0},
    {0.35875, -0.48829, 0.14128, -0.01168},
};

// The two design buffers, lent by the pool for one design (or owned when
// there is none) and given back at the end of it.
class TDesignBuffers {
 public:
  // With a pool, each half is a separate pooled buffer whose slot is kept for the release; without
  // one, a single allocation of twice the design size is split, with the spectrum first.
  explicit TDesignBuffers(TDPoZeFiltList* pool) : pool_(pool) {
    if (pool_) {
      spectrum = pool_->getBuffer(slots_[0]);
      impulse = pool_->getBuffer(slots_[1]);
    } else {
      own_ = std::make_unique<cplx[]>(2 * FIR::DESIGN_SIZE);
      spectrum = own_.get();
      impulse = spectrum + FIR::DESIGN_SIZE;
    }
  }
  // Only pooled buffers are handed back, while own_ frees the other case; copying is deleted so
  // each slot is released exactly once.
  ~TDesignBuffers() {
    if (!pool_) return;
    pool_->releaseBuffer(slots_[0]);
    pool_->releaseBuffer(slots_[1]);
  }
  TDesignBuffers(const TDesignBuffers&) = delete;
  TDesignBuffers& operator=(const TDesignBuffers&) = delete;

  cplx* spectrum = nullptr;
  cplx* impulse = nullptr;

 private:
  TDPoZeFiltList* pool_;
  int slots_[2] = {-1, -1};
  std::unique_ptr<cplx[]> own_;
};

}  // namespace

// A unit impulse at index 256, which is h[0] for the default N = 513 (M = 256), so taps never
// designed give a flat magnitude.
FIR::FIR(TGsComponent* owner) : GsBase(owner), added(owner) { taps[256] = 1.0; }

double FIR::sampleRate() const {
  const TGenSettings* s = grid();
  // Under useGlobalFs without a project grid the rate is 0.
  return useGlobalFs ? (s ? s->_fs : 0.0) : _fs;
}

// The window names follow the type names in the one-based table, so firWinType 0 gives the first
// of them, "Bartlett".
std::string FIR::windowName() const { return gsTypeName(GS_TYPE_COUNT + 1 + firWinType); }

double firCornerLimit(double rate) {
  const double half = rate / 2;
  // Example: a rate of 48000 gives 24000, a rate of 1e6 gives FC_MAX, and a rate of 0 (half below
  // FC_LP_MIN) also falls back to FC_MAX.
  return half >= FIR::FC_LP_MIN ? std::min(half, FIR::FC_MAX) : FIR::FC_MAX;
}

double FIR::cornerLimit() const { return firCornerLimit(sampleRate()); }

bool FIR::limitCorner() {
  const double limit = cornerLimit();
  // The negated test leaves a NaN corner where it is and reports it as unmoved.
  if (!(fcLp > limit)) return false;
  fcLp = limit;
  return true;
}

std::vector<std::string> limitFirCornersToProjectRate(TGenFilter& project) {
  std::vector<std::string> moved;
  if (!project.components) return moved;
  for (TComponentBase* c : project.components->gsBlocks) {
    auto* g = optimizerPart<TGsComponent>(c);
    // Only blocks whose active section is the FIR are checked, and only those following the
    // project's rate; a block with its own rate keeps its corner.
    if (!g || g->section != &g->sectionAt(TGsComponent::SEC_FIR)) continue;
    auto& fir = static_cast<FIR&>(*g->section);
    if (fir.useGlobalFs && fir.limitCorner()) moved.push_back(g->nickName);
  }
  return moved;
}

std::string firCornerLoweredNote(const std::vector<std::string>& blocks, double corner) {
  std::string of;
  // Example: blocks "A" and "B" give "fcLp of A, B lowered to ..."; an empty list leaves out the
  // "of" part.
  for (const std::string& b : blocks) of += (of.empty() ? " of " : ", ") + b;
  return cformat("fcLp%s lowered to %1.1f Hz, half the sample rate", of, corner);
}

// Every index below n, not only those of the stride: the design walks them all.
void FIR::fillTarget(int n) {
  // No null check here: compute returns before calling this when there is no grid.
  const TGenSettings* s = grid();
  const double norm = added.normalize ? added.normaliser(n) : 1.0;
  added.shape(s->freq, n, 1, norm, target);
}

void FIR::idealSpectrum(cplx* x, double fs, int n) const {
  // Limited before it becomes an integer: any edge beyond fs/2 is the last bin.
  auto bin = [fs](double f) {
    // Rounds to the nearest bin. Example: at fs = 48000, fcLp = 1000 gives 2730.67 + 0.5, so bin
    // 2731, and fcHp = 500 gives bin 1365; bins 1365 .. 2730 then pass.
    const double k = f / fs * DESIGN_SIZE + 0.5;
    return k > 0 ? static_cast<int>(std::min(k, double(HALF))) : 0;
  };
  const int kLp = bin(fcLp), kHp = bin(fcHp);
  std::fill(x, x + DESIGN_SIZE, cplx(0.0, 0.0));
  // A lower edge below the upper one makes a band-pass. Otherwise the band between them is
  // stopped: bins 1 .. kLp-1 and kHp .. HALF-1 pass.
  if (kHp < kLp) {
    std::fill(x + kHp, x + kLp, cplx(1.0, 0.0));
  } else {
    if (kLp > 1) std::fill(x + 1, x + kLp, cplx(1.0, 0.0));
    std::fill(x + kHp, x + HALF, cplx(1.0, 0.0));
  }
  // The stop-band fill starts at bin 1, so DC is set here when fcHp rounds to bin 0.
  if (kHp == 0) x[0] = 1.0;

  const double* freq = grid()->freq;
  const double df = fs / DESIGN_SIZE;
  int i = 0;
  // Each positive bin takes the target at the first grid index whose frequency reaches the bin's.
  // i only moves forward and stops at n - 2; DC is not weighted.
  for (int k = 1; k < HALF; ++k) {
    while (freq[i] < k * df && i < n - 2) ++i;
    x[k] *= target[i];
  }
  // The conjugate mirror makes the impulse real, and the Nyquist bin is zeroed.
  for (int k = 1; k < HALF; ++k) x[DESIGN_SIZE - k] = std::conj(x[k]);
  x[HALF] = 0.0;
}

void FIR::tapsFrom(const cplx* impulse) {
  // Example: for N = 513 and M = 256, taps 0 .. 255 take the last 256 impulse samples (times -256
  // .. -1, wrapped), and taps 256 .. 512 take samples 0 .. 256.
  const int m = N / 2;
  const double scale = 1.0 / DESIGN_SIZE;
  for (int j = 0; j < m; ++j) taps[j] = impulse[DESIGN_SIZE - m + j].real() * scale;
  for (int j = 0; j <= m; ++j) taps[m + j] = impulse[j].real() * scale;
}

void FIR::applyWindow() {
  const int m = N / 2;
  // A type out of range is windowed as Hamming, as load would set it.
  const int type = firWinType >= 0 && firWinType < WINDOW_COUNT ? int(firWinType) : int(WIN_HAMMING);
  // Only the M outer pairs are weighted, one tap at each end. The centre tap of an odd N keeps
  // weight 1, and N = 1 leaves its tap unchanged.
  for (int n = 0; n < m; ++n) {
    double w;
    if (type == WIN_BARTLETT) {
      w = std::min(1.0, double(n) / m);
    } else {
      const double* a = COSINE_WINDOWS[type - 1];
      const double b = n * 6.28318530718 / N;
      w = a[0] + a[1] * std::cos(b) + a[2] * std::cos(2 * b) + a[3] * std::cos(3 * b);
    }
    taps[n] *= w;
    taps[N - 1 - n] *= w;
  }
}

void FIR::design(double fs, int n) {
  TMainFormBase* mf = owner->mainForm();
  // Without the plans the last design stays.
  if (!mf || !mf->fft) return;
  // The buffers go back to the pool when b leaves scope, also on the early return after a failed
  // transform, which keeps the previous taps.
  TDesignBuffers b(mf->dFiltList);
  idealSpectrum(b.spectrum, fs, n);
  if (!mf->fft->transformDirect(b.spectrum, b.impulse, DESIGN_SIZE, true)) return;
  tapsFrom(b.impulse);
  applyWindow();
}

void FIR::compute() {
  const TGenSettings* s = grid();
  if (!s) return;
  const int n = std::min(getNumPoints(), MAX_POINTS), step = getPointStep();
  // Set before the early return, so an unusable rate leaves a flat response at the stride's
  // points.
  for (int i = 0; i < n; i += step) owner->response[i] = 1.0;
  std::fill(target, target + MAX_POINTS, cplx(1.0, 0.0));
  added.tFunc->load(std::string());
  fillTarget(n);

  const double fs = sampleRate();
  // A rate no file should hold: the block passes.
  if (!usableRate(fs)) return;
  // Clamped before design so that tapsFrom, applyWindow and the sum below stay within taps.
  N = std::clamp(N, 1, MAX_TAPS);
  design(fs, n);

  const int m = N / 2;
  for (int i = 0; i < n; i += step) {
    // theta is ω/fs in radians per sample, and p walks e^{-jθj} for tap j. The sum is offset by
    // 1e-9.
    const double w = s->jOmega[i].imag(), theta = w / fs;
    const cplx e(std::cos(theta), -std::sin(theta));
    cplx h = 1e-9, p = 1.0;
    for (int j = 0; j < N; ++j) {
      h += taps[j] * p;
      p *= e;
    }
    // Tap j sits at time j - M, so the factor e^{jωM/fs} removes the M-sample delay (256 samples
    // for N = 513).
    if (nonCausal) h *= cplx(std::cos(w * m / fs), std::sin(w * m / fs));
    owner->response[i] = h;
  }
}

void FIR::report() {
  const double fs = sampleRate();
  reportLine(std::string(" ").append(windowName()));
  reportLine(cformat(" fs   = %2.0f Hz", fs));
  reportLine(cformat(" fcLp = %2.0f Hz", fcLp));
  reportLine(cformat(" fcHp = %2.0f Hz", fcHp));
  reportLine(cformat(" N    = %d", N));
  if (added.noFile()) return;
  reportLine(" Additional transfer function");
  reportLine(std::string(" ").append(rightChars(added.tFunc->fName, 100)));
  if (added.normalize) reportLine("  Normalized");
  added.reportSettings(*owner, "  ");
}

void FIR::draw(TCanvas& c, TPoint& pos) {
  const double fs = sampleRate();
  c.textOut(pos.x, pos.y, windowName());
  pos.y += 14;
  drawValueLine(c, pos, "fs", cformat("%2.0f", fs), "Hz", false);
  // fcLp is shown only below half the rate, and fcHp only when it is set.
  if (fs / 2 > fcLp) drawValueLine(c, pos, "fcLp", cformat("%2.0f", fcLp), "Hz", false);
  if (fcHp > 0) drawValueLine(c, pos, "fcHp", cformat("%2.0f", fcHp), "Hz", false);
  drawValueLine(c, pos, "N", cformat("%d", N), "", false);
  if (added.noFile()) return;
  pos.y += 2;
  c.textOut(pos.x, pos.y, "Add. transfer func.");
  pos.y += 14;
  c.textOut(pos.x + 5, pos.y, std::string(" ").append(rightChars(added.tFunc->fName, 20)));
  pos.y += 14;
  if (added.normalize) {
    c.textOut(pos.x + 5, pos.y, " normalized");
    pos.y += 14;
  }
}

void FIR::save(TextFile& f) {
  f.line("    useGlobalFs=%d", int(useGlobalFs));
  f.line("    _fs=%1.9e", _fs);
  f.line("    firWinType=%d", int(firWinType));
  f.line("    N=%d", N);
  f.line("    fcLp=%1.9e", fcLp);
  f.line("    fcHp=%1.9e", fcHp);
  f.line("    nonCausal=%d", int(nonCausal));
  added.save(f, owner->project);
}

void FIR::load(std::string& line, TextFile& f) {
  int k = 0;
  // Each reader returns true when the line holds its key, and the first match ends the call, so
  // each line is used once.
  if (readBool(line, "useGlobalFs", useGlobalFs) || readBool(line, "nonCausal", nonCausal)) return;
  if (readDouble(line, "_fs", _fs) || readFiniteDouble(line, "fcLp", fcLp) || readFiniteDouble(line, "fcHp", fcHp))
    return;
  if (readInt(line, "firWinType", k)) {
    // It picks one of five names.
    firWinType = static_cast<std::int8_t>(k >= 0 && k < WINDOW_COUNT ? k : WIN_HAMMING);
    return;
  }
  if (readInt(line, "N", k)) {
    // The taps array holds MAX_TAPS.
    N = std::clamp(k, 1, MAX_TAPS);
    return;
  }
  // Lines holding none of the section's keys go to the additional-response data.
  added.load(line, f, owner->project);
}

}  // namespace trevum
