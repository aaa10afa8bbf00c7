/*
 * Runs one stereo digital filter either as cascaded IIR sections or as a partitioned FFT
 * convolution, and keeps its target and achieved curves and its "DFilter" block. For IIR,
 * rebuildChains factors the denominator and numerator coefficients into first- and second-order
 * sections. process then runs the pole chain, the zero chain with the gain, and a ring delay. For
 * FIR, processFir feeds hops of half a partition to runHop, which keeps a frequency-domain delay
 * line of past input spectra and sums them against the design's partitions.
 */
#include "model/dpozefilt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/componentbase.h"
#include "model/constants.h"
#include "model/curve.h"
#include "model/emulatorservices.h"
#include "model/fft.h"
#include "model/filterdesign.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "platform/textfile.h"

namespace trevum {


// ---- sections ----

void sectionFromRealRoot(TFiltSection& s, double x) {
  // A real root x gives the first-order factor 1 − x·z⁻¹ (c0 = −x), with its state cleared.
  s.order = 1;
  s.c0 = -x;
  s.c1 = 0;
  clearSection(s);
}

void sectionFromComplexRoot(TFiltSection& s, cplx r) {
  s.order = 2;
  // A root r and its conjugate give 1 − 2·Re r·z⁻¹ + |r|²·z⁻²; r = 0.5 ± 0.5j gives c0 = −1, c1 =
  // 0.5.
  s.c0 = -2.0 * r.real();
  s.c1 = r.real() * r.real() + r.imag() * r.imag();
  clearSection(s);
}

void clearSection(TFiltSection& s) {
  s.sL[0] = s.sL[1] = 0;
  s.sR[0] = s.sR[1] = 0;
}

void makeChain(TSectionChain& c) {
  c.count = 0;
  for (TFiltSection& s : c.sections) s = TFiltSection{};
}

void clearChain(TSectionChain& c) {
  for (TFiltSection& s : c.sections) clearSection(s);
}

void buildChain(TSectionChain& c, const cplx* roots, int n) {
  c.count = 0;
  int i = 0;
  while (i < n && c.count < TSectionChain::MAX_SECTIONS) {
    const cplx r = roots[i];
    // A root with an imaginary part is paired only with an immediately following conjugate, within
    // 1e-12. A complex root without one becomes a first-order section on its real part. Roots
    // beyond MAX_SECTIONS sections are not used.
    bool pair = std::fabs(r.imag()) > 1e-12;
    if (pair && i + 1 < n) pair = std::abs(r - std::conj(roots[i + 1])) < 1e-12;
    TFiltSection& s = c.sections[c.count++];
    if (pair) {
      sectionFromComplexRoot(s, r);
      i += 2;
    } else {
      sectionFromRealRoot(s, r.real());
      i += 1;
    }
  }
}

namespace {

void runDenominator(TFiltSection& s, const double* in, double* out, double* st, int n) {
  double s1 = st[0], s2 = st[1];
  if (s.order == 2) {
    for (int i = 0; i < n; ++i) {
      // All-pole recursion: the state holds the last two outputs, and each input is read before
      // its output is written, so in and out may be the same array.
      const double y = in[i] - s.c0 * s1 - s.c1 * s2;
      s2 = s1;
      s1 = y;
      out[i] = y;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const double y = in[i] - s.c0 * s1;
      s1 = y;
      out[i] = y;
    }
  }
  st[0] = s1;
  st[1] = s2;
}

void runNumerator(TFiltSection& s, double* x, double* st, int n) {
  double s1 = st[0], s2 = st[1];
  if (s.order == 2) {
    for (int i = 0; i < n; ++i) {
      const double v = x[i];
      // Feed-forward in place: each input is read before its slot is overwritten, and the state
      // holds the last two inputs.
      x[i] = v + s.c0 * s1 + s.c1 * s2;
      s2 = s1;
      s1 = v;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const double v = x[i];
      x[i] = v + s.c0 * s1;
      s1 = v;
    }
  }
  st[0] = s1;
  st[1] = s2;
}

}  // namespace

void runDenominatorChain(TSectionChain& c, const double* inL, double* outL, const double* inR, double* outR, int n) {
  const int count = std::clamp(c.count, 0, TSectionChain::MAX_SECTIONS);
  // An empty chain passes the input through; memmove copes with overlapping buffers.
  if (count == 0) {
    if (outL != inL) std::memmove(outL, inL, sizeof(double) * n);
    if (outR != inR) std::memmove(outR, inR, sizeof(double) * n);
    return;
  }
  for (int k = 0; k < count; ++k) {
    TFiltSection& s = c.sections[k];
    // The first section reads the input and each later one runs in place on the output, with
    // separate state per channel.
    runDenominator(s, k == 0 ? inL : outL, outL, s.sL, n);
    runDenominator(s, k == 0 ? inR : outR, outR, s.sR, n);
  }
}

void runNumeratorChain(TSectionChain& c, double* l, double* r, int n, double gain) {
  const int count = std::clamp(c.count, 0, TSectionChain::MAX_SECTIONS);
  for (int k = 0; k < count; ++k) {
    TFiltSection& s = c.sections[k];
    runNumerator(s, l, s.sL, n);
    runNumerator(s, r, s.sR, n);
  }
  if (gain != 1.0) {
    for (int i = 0; i < n; ++i) {
      l[i] *= gain;
      r[i] *= gain;
    }
  }
}

// ---- construction ----

TDPoZeFilt::TDPoZeFilt(TComponentBase* owner, cplx* response, cplx* protFactor)
    : owner(owner), response(response), protFactor(protFactor) {
  makeChain(poleChain);
  makeChain(zeroChain);
  maxTargetIndex = -1;
  // firPartition at −1 and firLength at 0 fail processFir's check, so FIR output is silence until
  // a design sets them.
  firPartition = -1;
  firLength = 0;

  auto makeCurve = [](double* values, int layer, TColor color, int style, int width) {
    auto c = std::make_unique<TCurve>(-1, -1);
    c->values = values;
    c->layer = layer;
    c->pen = TPen{color, style, width};
    return c;
  };
  targetMagCurve = makeCurve(targetMag, 3, randomCurveColor(), psSolid, 3);
  achievedMagCurve = makeCurve(achievedMag, 3, randomCurveColor(), psDot, 1);
  targetPhaseCurve = makeCurve(targetPhase, 3, clRed, psSolid, 3);
  achievedPhaseCurve = makeCurve(achievedPhase, 3, clBlue, psDot, 1);

  delayLineL = std::make_unique<double[]>(LINE_SIZE);
  delayLineR = std::make_unique<double[]>(LINE_SIZE);
  pendingOut = std::make_unique<double[]>(2 * LINE_SIZE);
  pendingIn = std::make_unique<double[]>(2 * LINE_SIZE);
  overlapL = std::make_unique<double[]>(LINE_SIZE);
  overlapR = std::make_unique<double[]>(LINE_SIZE);
  delayFactors = std::make_unique<cplx[]>(MAX_POINTS);
  setDefaults();

  fetchWorkBuffers(form());
}

void TDPoZeFilt::useFirRunner() {
  // Runs once: later calls find partitions set and keep the buffers they have.
  if (partitions) return;
  TMainFormBase* mf = form();
  if (mf && mf->dFiltList) {
    // Buffers borrowed from the pool are handed back in the destructor; owned ones go with this
    // object.
    pool_ = mf->dFiltList;
    partitions = pool_->getBuffer(partitionsBufSlot);
    fdl = pool_->getBuffer(fdlBufSlot);
  } else {
    ownPartitions_ = std::make_unique<cplx[]>(BUFFER_SIZE);
    ownFdl_ = std::make_unique<cplx[]>(BUFFER_SIZE);
    partitions = ownPartitions_.get();
    fdl = ownFdl_.get();
  }
  // A lent buffer holds what its last borrower left: the line starts silent,
  // and the next design makes the partitions.
  std::fill(fdl, fdl + BUFFER_SIZE, cplx(0, 0));
  fdlSlot = 0;
  clearDesignCache();
}

TDPoZeFilt::~TDPoZeFilt() {
  if (pool_) {
    pool_->releaseBuffer(partitionsBufSlot);
    pool_->releaseBuffer(fdlBufSlot);
  }
}

TMainFormBase* TDPoZeFilt::form() const { return owner ? owner->mainForm() : nullptr; }

void TDPoZeFilt::fetchWorkBuffers(TMainFormBase* mf) {
  if (!mf) return;
  // The pointers are the main form's fftx buffers, so every filter of that form fetches the same
  // arrays.
  fftIn = mf->fftx[0];
  accu = mf->fftx[1];
  targetSpectrum = mf->fftx[2];
  impulse = mf->fftx[3];
  kernelSpectrum = mf->fftx[4];
  staging = mf->fftx[5];
}

void TDPoZeFilt::setDefaults() {
  scale = 1.0;
  std::fill(aCoeff, aCoeff + MAX_ORDER, 0.0);
  std::fill(bCoeff, bCoeff + MAX_ORDER, 0.0);
  pendingPos = 0;
  std::fill(pendingOut.get(), pendingOut.get() + 2 * LINE_SIZE, 0.0);
  std::fill(pendingIn.get(), pendingIn.get() + 2 * LINE_SIZE, 0.0);
  std::fill(targetMag, targetMag + MAX_POINTS, 0.0);
  std::fill(targetPhase, targetPhase + MAX_POINTS, 0.0);
  std::fill(achievedMag, achievedMag + MAX_POINTS, 0.0);
  std::fill(achievedPhase, achievedPhase + MAX_POINTS, 0.0);
  N_IIR = 8;
  N_CIRC = 8192;
  useIter = useAmpW = useDS = false;
  delay = 0;
  prot_NetFreq = 500;
  exDelComp = 0;
  protNet = false;
  filterType = 1;
  active = true;
  mapL = mapR = 0;
  clearDesignCache();
  ++designSerial;
}

int TDPoZeFilt::snapCirc(int n) {
  // Gives the largest MIN_CIRC·2^k not above n, within MIN_CIRC..MAX_CIRC. n = 5·MIN_CIRC gives
  // 4·MIN_CIRC, and any n below 2·MIN_CIRC gives MIN_CIRC.
  int c = MIN_CIRC;
  while (c < MAX_CIRC && 2 * c <= n) c *= 2;
  return c;
}

// ---- curves ----

void TDPoZeFilt::setCurveNames(std::string_view name) {
  auto named = [&](const char* fmt) {
    std::string s = cformat(fmt, std::string(name));
    // 199 characters is the limit TCurve keeps for names.
    cutText(s, 199);
    return s;
  };
  targetMagCurve->name = named("%s, target");
  targetPhaseCurve->name = named("%s, target");
  achievedMagCurve->name = named("%s, achieved");
  achievedPhaseCurve->name = named("%s, achieved");
}

void TDPoZeFilt::addMagnitudeCurves(TCurve** curves, int& count, int capacity) {
  // Both curves or neither are added: nothing is added when inactive or when two more would pass
  // capacity.
  if (!active || !curves || count < 0 || count + 2 > capacity) return;
  curves[count++] = targetMagCurve.get();
  curves[count++] = achievedMagCurve.get();
}

void TDPoZeFilt::addPhaseCurves(TCurve** curves, int& count, int capacity) {
  if (!active || !curves || count < 0 || count + 2 > capacity) return;
  curves[count++] = targetPhaseCurve.get();
  curves[count++] = achievedPhaseCurve.get();
}

// ---- running ----

void TDPoZeFilt::clearFirState() {
  if (fdl) std::fill(fdl, fdl + BUFFER_SIZE, cplx(0, 0));
  std::fill(overlapL.get(), overlapL.get() + LINE_SIZE, 0.0);
  std::fill(overlapR.get(), overlapR.get() + LINE_SIZE, 0.0);
  std::fill(pendingOut.get(), pendingOut.get() + 2 * LINE_SIZE, 0.0);
  std::fill(pendingIn.get(), pendingIn.get() + 2 * LINE_SIZE, 0.0);
  pendingPos = 0;
  fdlSlot = 0;
  // Returns to the unbuffered path: the next block that is a whole number of hops runs with no
  // added latency.
  firBuffered_ = false;
}

void TDPoZeFilt::resetState() {
  clearChain(poleChain);
  clearChain(zeroChain);
  std::fill(delayLineL.get(), delayLineL.get() + LINE_SIZE, 0.0);
  std::fill(delayLineR.get(), delayLineR.get() + LINE_SIZE, 0.0);
  delayPos_ = 0;
  if (fftIn) std::fill(fftIn, fftIn + BUFFER_SIZE, cplx(0, 0));
  clearFirState();
}

void runDelayRing(double* line, double* out, int n, int d, int pos) {
  // A ring of LINE_SIZE samples: any block length with d < LINE_SIZE.
  constexpr int SIZE = TDPoZeFilt::LINE_SIZE;
  int w = pos;
  // The read position trails the write position by d around the ring. d = 0 hands each sample
  // straight back, and d = 3 gives the sample written three earlier.
  int r = w - d;
  if (r < 0) r += SIZE;
  for (int i = 0; i < n; ++i) {
    line[w] = out[i];
    out[i] = line[r];
    if (++w == SIZE) w = 0;
    if (++r == SIZE) r = 0;
  }
}

void TDPoZeFilt::outputDelay(double* outL, double* outR, int n, int d) {
  if (mapL) runDelayRing(delayLineL.get(), outL, n, d, delayPos_);
  if (mapR) runDelayRing(delayLineR.get(), outR, n, d, delayPos_);
  // Both channels share one position, advanced once per block; the sum is taken in long long
  // before the modulo.
  delayPos_ = static_cast<int>((delayPos_ + static_cast<long long>(n)) % LINE_SIZE);
}

void TDPoZeFilt::process(const double* inL, double* outL, const double* inR, double* outR, int n, double g) {
  if (n <= 0 || !inL || !outL || !inR || !outR) return;
  if (filterType != 0) {
    processFir(inL, outL, inR, outR, n, g);
    return;
  }
  runDenominatorChain(poleChain, inL, outL, inR, outR, n);
  runNumeratorChain(zeroChain, outL, outR, n, scale * g);

  int c = 512;
  if (TMainFormBase* mf = form(); mf && mf->emulator && mf->emulator->io) c = mf->emulator->io->fftCausalMargin;
  // The delay is the block length less the emulator's causal margin (512 without one) and 4. n =
  // 2048 with c = 512 gives 1532, and blocks of at most c + 4 samples get no delay.
  const long long d = std::max(0LL, static_cast<long long>(n) - c - 4);
  if (d >= LINE_SIZE) {
    // A delay the line cannot hold: silence rather than a wrong alignment.
    std::fill(outL, outL + n, 0.0);
    std::fill(outR, outR + n, 0.0);
    return;
  }
  outputDelay(outL, outR, n, static_cast<int>(d));
}

void TDPoZeFilt::runHop(TFFT& fft, const double* inL, const double* inR, double* outL, double* outR) {
  // P is one partition's transform length and B = P/2 the hop. S partition slots fit the delay
  // line and K partitions make the taps: P = 1024 and firLength = 8192 give B = 512 and K = 8.
  const int P = firPartition, B = P / 2;
  const int S = BUFFER_SIZE / P, K = firLength / P;
  const double o = firGain_;

  // Left in the real part, right in the imaginary part: the taps are real,
  // so one complex transform carries both channels.
  cplx* u = fftIn;
  double* ovL = overlapL.get();
  double* ovR = overlapR.get();
  // The frame is the previous hop's input followed by this hop's, both scaled by firGain_. Only
  // the second half of the circular result is kept, as in overlap-save.
  for (int i = 0; i < B; ++i) u[i] = {o * ovL[i], o * ovR[i]};
  for (int i = 0; i < B; ++i) {
    const double l = inL[i], r = inR[i];
    u[B + i] = {o * l, o * r};
    ovL[i] = l;
    ovR[i] = r;
  }
  fft.transformDirect(u, fdl + static_cast<std::size_t>(fdlSlot) * P, P, true);

  cplx* Y = accu;
  std::fill(Y, Y + P, cplx(0, 0));
  for (int k = 0; k < K; ++k) {
    int slot = fdlSlot - k;
    // The slot of the input spectrum k hops back, wrapped modulo S.
    slot %= S;
    if (slot < 0) slot += S;
    const cplx* X = fdl + static_cast<std::size_t>(slot) * P;
    const cplx* H = partitions + static_cast<std::size_t>(k) * P;
    // Only bins 0..B of each partition are read; bin P − m uses the conjugate of bin m, which
    // holds for real taps.
    Y[0] += H[0] * X[0];
    for (int m = 1; m < B; ++m) {
      Y[m] += H[m] * X[m];
      Y[P - m] += std::conj(H[m]) * X[P - m];
    }
    Y[B] += H[B] * X[B];
  }
  fft.transformDirect(Y, u, P, false);
  for (int i = 0; i < B; ++i) {
    // The second half of the inverse transform is the valid output; the real part is left and the
    // imaginary part right.
    outL[i] = u[B + i].real();
    outR[i] = u[B + i].imag();
  }
  fdlSlot = (fdlSlot + 1) % S;
}

void TDPoZeFilt::processFir(const double* inL, double* outL, const double* inR, double* outR, int n, double g) {
  TMainFormBase* mf = form();
  // Only the partitions of a design run; a partition length read from a file never does.
  if (firPartition < 2 || firLength < firPartition || !fftIn || !accu || !fdl || !partitions || !mf || !mf->fft) {
    std::fill(outL, outL + n, 0.0);
    std::fill(outR, outR + n, 0.0);
    return;
  }
  const int B = firPartition / 2;
  firGain_ = g / firLength;

  // Blocks of whole hops run directly with no latency, but only until a block of another length
  // has switched to buffering.
  if (!firBuffered_ && n % B == 0) {
    for (int a = 0; a < n; a += B) runHop(*mf->fft, inL + a, inR + a, outL + a, outR + a);
    return;
  }

  // Blocks that are not whole hops gather their input in the hop buffers and
  // hand out the previous hop's output: one hop of latency from here on.
  firBuffered_ = true;
  // Each pending buffer holds the right channel in its first LINE_SIZE samples and the left
  // channel in its second. Indexes run up to B − 1 within each half.
  double* inBufR = pendingIn.get();
  double* inBufL = pendingIn.get() + LINE_SIZE;
  double* outBufR = pendingOut.get();
  double* outBufL = pendingOut.get() + LINE_SIZE;
  if (pendingPos < 0 || pendingPos >= B) pendingPos = 0;
  int i = 0;
  while (i < n) {
    // Each sample takes the output the last hop left at its position and leaves its input there,
    // and a full hop refills the outputs. After a clear, B = 512 with blocks of 100 gives zeros
    // for the first 512 samples.
    const int chunk = std::min(B - pendingPos, n - i);
    for (int k = 0; k < chunk; ++k) {
      const double l = inL[i + k], r = inR[i + k];
      outL[i + k] = outBufL[pendingPos + k];
      outR[i + k] = outBufR[pendingPos + k];
      inBufL[pendingPos + k] = l;
      inBufR[pendingPos + k] = r;
    }
    pendingPos += chunk;
    i += chunk;
    if (pendingPos == B) {
      runHop(*mf->fft, inBufL, inBufR, outBufL, outBufR);
      pendingPos = 0;
    }
  }
}

// ---- the "DFilter" block ----

void TDPoZeFilt::save(TextFile& f) {
  f.line("   DFilter");
  f.line("   {");
  f.line("    filterType=%d", int(filterType));
  f.line("    active=%d", int(active));
  f.line("    delay=%1.9e", delay);
  f.line("    scale=%1.9e", scale);
  f.line("    protNet=%d", int(protNet));
  f.line("    prot_NetFreq=%d", prot_NetFreq);
  f.line("    Rres=%1.9e", Rres);
  f.line("    Lind=%1.9e", Lind);
  f.line("    Ccap=%1.9e", Ccap);
  f.line("    mapL=%d", mapL);
  f.line("    mapR=%d", mapR);
  f.line("    exDelComp=%1.9e", exDelComp);
  writePen(f, "   hG1_", targetMagCurve->pen);
  writePen(f, "   hG1p", targetPhaseCurve->pen);
  writePen(f, "   hG2_", achievedMagCurve->pen);
  writePen(f, "   hG2p", achievedPhaseCurve->pen);
  f.line("    N_IIR=%d", N_IIR);
  f.line("    useIter=%d", int(useIter));
  f.line("    useAmpW=%d", int(useAmpW));
  f.line("    useDS=%d", int(useDS));
  // Every coefficient slot is written, used or not, so load can read them all back.
  for (int i = 0; i < MAX_ORDER; ++i) {
    f.line("    aCoeff[%d]=%1.9e", i, aCoeff[i]);
    f.line("    bCoeff[%d]=%1.9e", i, bCoeff[i]);
  }
  f.line("    N_CIRC=%d", N_CIRC);
  f.line("   }");
}

namespace {
// "aCoeff[%d]" or "bCoeff[%d]": the coefficient the line names, null otherwise.
bool readCoefficient(std::string& line, std::string_view name, double* coeffs, int count) {
  const std::string prefix = std::string(name) + "[";
  // A true return ends load's chain of readers, so an aCoeff or bCoeff line never reaches a later
  // key.
  if (!keyMatches(line, prefix)) return false;
  const std::size_t at = line.find(prefix);
  std::size_t used = 0;
  const int i = parseInt(std::string_view(line).substr(at + prefix.size()), &used);
  if (used == 0 || i < 0 || i >= count) return true;  // a key of this family, but no slot for it
  readDouble(line, cformat("%s[%d]", std::string(name), i), coeffs[i]);
  return true;
}
}  // namespace

bool TDPoZeFilt::load(std::string& line, TextFile& f) {
  if (line.find("DFilter") == std::string::npos) return false;
  std::string l;
  // Lines are read until the block's closing "   }" or the end of the file.
  while (f.readLine(l)) {
    if (isBlockEnd(l, "   }")) break;
    int v = 0;
    // filterType is read as an int and then narrowed. The other keys go through one chain of
    // readers that stops at the first one taking the line, and a line no reader takes is ignored.
    if (readInt(l, "filterType", v)) {
      filterType = static_cast<std::uint8_t>(v);
    } else if (readBool(l, "active", active) || readDouble(l, "delay", delay) || readDouble(l, "scale", scale) ||
               readBool(l, "protNet", protNet) || readInt(l, "prot_NetFreq", prot_NetFreq) ||
               readDouble(l, "Rres", Rres) || readDouble(l, "Lind", Lind) || readDouble(l, "Ccap", Ccap) ||
               readInt(l, "mapL", mapL) || readInt(l, "mapR", mapR) || readDouble(l, "exDelComp", exDelComp) ||
               readPen(l, "hG1_", targetMagCurve->pen) || readPen(l, "hG1p", targetPhaseCurve->pen) ||
               readPen(l, "hG2_", achievedMagCurve->pen) || readPen(l, "hG2p", achievedPhaseCurve->pen) ||
               readInt(l, "N_IIR", N_IIR) || readBool(l, "useIter", useIter) || readBool(l, "useAmpW", useAmpW) ||
               readBool(l, "useDS", useDS) || readCoefficient(l, "aCoeff", aCoeff, MAX_ORDER) ||
               readCoefficient(l, "bCoeff", bCoeff, MAX_ORDER) || readInt(l, "N_CIRC", N_CIRC)) {
      // taken
    }
  }
  N_CIRC = snapCirc(N_CIRC);
  // The partitions belong to the design before this block: none runs until the next design.
  firPartition = -1;
  firLength = 0;
  // Only an IIR filter has its chains rebuilt from the loaded coefficients.
  if (filterType == 0) rebuildChains(N_IIR);
  clearDesignCache();
  ++designSerial;
  return true;
}

void TDPoZeFilt::rebuildChains(int n) {
  n = std::min(n, MAX_ORDER);
  // An order below 1 empties both chains, leaving process with the gain and the delay alone.
  if (n < 1) {
    poleChain.count = 0;
    zeroChain.count = 0;
    return;
  }
  cplx roots[MAX_ORDER];
  // findRoots fills n roots from each array: those of aCoeff make the pole chain and those of
  // bCoeff the zero chain.
  findRoots(aCoeff, n, roots);
  buildChain(poleChain, roots, n);
  findRoots(bCoeff, n, roots);
  buildChain(zeroChain, roots, n);
}

}  // namespace trevum
