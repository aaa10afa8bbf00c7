/*
 * Tests the filter module: chains of first- and second-order sections built from roots, IIR and
 * FIR runs through process, the "DFilter" text block written and read back, curve naming and
 * collection, and the pool that lends filters. The global operator new and delete are replaced
 * with malloc-based versions that count allocations only on a thread that sets a thread_local
 * flag, so one test can show that process allocates nothing. FilterRun builds on the shared
 * fixture: filters come from makeFilter or the pool, blocks are read through loadBlock, and run
 * cuts a signal into cycled block lengths. Each run is checked against a direct difference
 * equation or against a convolution with taps copied after design.
 */
#include "model/dpozefilt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "model/curve.h"
#include "model/grammar.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "tests/common/filterfixture.h"

// Allocation counter for the audio-thread check: counts only on a thread
// that asked for it.
namespace {
// Atomic because a counting thread may allocate while others run; only threads that set
// countAllocations add to it.
std::atomic<long> allocationCount{0};
// thread_local, so allocations on threads other than the one under test never reach the count.
thread_local bool countAllocations = false;
}  // namespace

// Replaces the global allocator for the whole test binary. A zero-size request asks malloc for 1
// byte, so new still returns a distinct non-null pointer; failure throws as the standard requires.
void* operator new(std::size_t n) {
  if (countAllocations) ++allocationCount;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
// The nothrow form counts as well, but returns null on failure instead of throwing.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (countAllocations) ++allocationCount;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// Every new above uses malloc, so every delete form, sized ones included, must free; the size
// argument is ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace trevum {
namespace {

using cplx = std::complex<double>;
using testing::FilterFixture;
using testing::TPathOwner;

// ---- sections and chains ----

TEST(FilterSections, ChainsPairConjugateRootsAndTakeLoneOnesByTheirRealPart) {
  // One expected section: its order and its coefficients c0 and c1.
  struct Section {
    int order;
    double c0, c1;
  };
  // Worked numbers: the pair 0.5±0.5i gives c0 = −2·0.5 = −1 and c1 = 0.5² + 0.5² = 0.5; a real
  // root r gives c0 = −r. A lone 0.2+0.4i at the end gives a second-order section with c0 = −0.4
  // and c1 = 0.2² + 0.4² = 0.2.
  struct Case {
    const char* what;
    std::vector<cplx> roots;
    std::vector<Section> want;
  } cases[] = {
      {"pair and real", {{0.5, 0.5}, {0.5, -0.5}, {-0.3, 0}}, {{2, -1.0, 0.5}, {1, 0.3, 0}}},
      {"lone complex root", {{0.2, 0.4}, {0.7, 0}, {-0.1, 0}}, {{1, -0.2, 0}, {1, -0.7, 0}, {1, 0.1, 0}}},
      {"lone complex root last", {{0.7, 0}, {0.2, 0.4}}, {{1, -0.7, 0}, {2, -0.4, 0.2}}},
      {"imaginary part below 1e-12 is real", {{0.3, 1e-13}, {0.3, -1e-13}}, {{1, -0.3, 0}, {1, -0.3, 0}}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSectionChain chain;
    makeChain(chain);
    // A nonzero state planted before the build; buildChain must zero sL in every section it uses,
    // as checked below.
    chain.sections[0].sL[0] = 5;  // states of a used section are cleared
    buildChain(chain, c.roots.data(), static_cast<int>(c.roots.size()));
    // An empty root list must give a chain with no sections.
    ASSERT_EQ(chain.count, static_cast<int>(c.want.size()));
    for (int k = 0; k < chain.count; ++k) {
      EXPECT_EQ(chain.sections[k].order, c.want[k].order) << k;
      EXPECT_NEAR(chain.sections[k].c0, c.want[k].c0, 1e-15) << k;
      // c1 is compared only for second-order sections.
      if (c.want[k].order == 2) {
        EXPECT_NEAR(chain.sections[k].c1, c.want[k].c1, 1e-15) << k;
      }
      EXPECT_EQ(chain.sections[k].sL[0], 0.0);
    }
  }
}

// ---- fixture ----

// A fourth-order filter: the product of two biquads.
struct Poly4 {
  // a and b hold coefficients 1 to 4 of the product polynomials; the leading 1 is not stored. b0
  // is the gain written as scale.
  double a[4], b[4], b0;
};
// Multiplies the polynomials by convolving their coefficient arrays, e.g. a[1] = 1·(−0.5) +
// (−1.6)·1 = −2.1.
Poly4 fourthOrder() {
  const double a1[] = {1, -1.6, 0.8}, a2[] = {1, -0.5, 0.3};
  const double b1[] = {1, 0.4, 0.2}, b2[] = {1, -1.2, 0.9};
  double a[5] = {}, b[5] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      a[i + j] += a1[i] * a2[j];
      b[i + j] += b1[i] * b2[j];
    }
  // Index 0, always 1, is dropped, matching the layout of aCoeff and bCoeff.
  return {{a[1], a[2], a[3], a[4]}, {b[1], b[2], b[3], b[4]}, 0.35};
}

// A deterministic test signal in ±1.
std::vector<double> noise(int n, unsigned seed) {
  // The same seed always gives the same sequence, so failures repeat.
  std::vector<double> x(n);
  for (double& v : x) {
    // Unsigned arithmetic wraps modulo 2³², so the step is well defined.
    seed = seed * 1103515245u + 12345u;
    // Bits 8 to 23 give 0 to 65535; dividing by 32768 and subtracting 1 maps them to [−1, 1), e.g.
    // 0 → −1 and 65535 → about 0.99997.
    v = ((seed >> 8) & 0xffff) / 32768.0 - 1.0;
  }
  return x;
}

class FilterRun : public FilterFixture {
 protected:
  // The "DFilter" block of an IIR filter with the given coefficients.
  static std::string iirBlock(const Poly4& p, int order, int mapL, int mapR) {
    std::string s = "   DFilter\n   {\n    filterType=0\n";
    // scale carries b0 and N_IIR the order; %1.17e keeps enough digits for each double to read
    // back unchanged.
    s += cformat("    scale=%1.9e\n    mapL=%d\n    mapR=%d\n    N_IIR=%d\n", p.b0, mapL, mapR, order);
    // Only slots 0 to 3 are written; the other slots keep whatever the loader holds.
    for (int i = 0; i < 4; ++i) {
      s += cformat("    aCoeff[%d]=%1.17e\n", i, p.a[i]);
      s += cformat("    bCoeff[%d]=%1.17e\n", i, p.b[i]);
    }
    return s + "   }\n";
  }
  // The first line is taken as the header and passed to load together with the reader, from which
  // load takes the body.
  static bool loadBlock(TDPoZeFilt& f, const std::string& text) {
    auto file = TextFile::memoryReader(text);
    std::string line;
    file->readLine(line);
    return f.load(line, *file);
  }
  // Runs x through the filter in blocks of the given lengths (cycled) until
  // the whole signal is done; both channels.
  static void run(TDPoZeFilt& f, const std::vector<double>& xl, const std::vector<double>& xr, std::vector<double>& yl,
                  std::vector<double>& yr, const std::vector<int>& blocks, double g) {
    const int total = static_cast<int>(xl.size());
    yl.assign(total, 0.0);
    yr.assign(total, 0.0);
    std::vector<double> bl, br, ol, orr;
    for (int at = 0, k = 0; at < total; ++k) {
      // The last block is shortened to the samples that remain.
      const int n = std::min(blocks[k % blocks.size()], total - at);
      bl.assign(xl.begin() + at, xl.begin() + at + n);
      br.assign(xr.begin() + at, xr.begin() + at + n);
      // Zeroed outputs, so a sample process never writes shows as 0.
      ol.assign(n, 0.0);
      orr.assign(n, 0.0);
      // Separate input and output arrays per call; the block's results are copied back at its
      // offset.
      f.process(bl.data(), ol.data(), br.data(), orr.data(), n, g);
      std::copy(ol.begin(), ol.end(), yl.begin() + at);
      std::copy(orr.begin(), orr.end(), yr.begin() + at);
      at += n;
    }
  }
  // A FIR designed for the fixture's path (a first-order low-pass at 2 kHz)
  // with partitions of 1024; its taps are copied out of the shared buffer.
  TDPoZeFilt& designedFir(std::vector<double>& taps) {
    // H(f) = 1/(1 + j·f/2000): magnitude 1/√2 at 2 kHz.
    for (int i = 0; i < getNumPoints(); ++i) response[i] = 1.0 / cplx(1.0, freq()[i] / 2000);
    emulator->io->waveAccess = 1;
    emulator->io->padsio.bufSize = 512;
    TDPoZeFilt& f = makeFilter();
    f.filterType = 1;
    // 8192 taps, the length copied out below.
    f.N_CIRC = 8192;
    f.mapL = f.mapR = 1;
    f.design(FS);
    taps.resize(8192);
    // The taps are the real parts left in form.fftx[3] after design; they are copied because later
    // designs reuse that buffer.
    for (int n = 0; n < 8192; ++n) taps[n] = form.fftx[3][n].real();
    return f;
  }
  // y[n] = gain·Σ taps[k]·x[n − k − lag].
  static std::vector<double> convolve(const std::vector<double>& taps, const std::vector<double>& x, double gain,
                                      int lag) {
    std::vector<double> y(x.size(), 0.0);
    // Samples before lag stay zero; k ≤ m keeps x[m − k] from reading before the signal's start.
    for (int n = lag; n < static_cast<int>(x.size()); ++n) {
      double s = 0;
      const int m = n - lag;
      for (int k = 0; k < static_cast<int>(taps.size()) && k <= m; ++k) s += taps[k] * x[m - k];
      y[n] = gain * s;
    }
    return y;
  }
};

// ---- IIR run ----

TEST_F(FilterRun, AStoredIirFilterRunsItsDifferenceEquation) {
  const Poly4 p = fourthOrder();
  TDPoZeFilt& f = makeFilter();
  ASSERT_TRUE(loadBlock(f, iirBlock(p, 4, 1, 2)));
  // All four quadratic factors have negative discriminants (e.g. 1.6² − 4·0.8 < 0), so each chain
  // holds two conjugate-pair sections.
  EXPECT_EQ(f.poleChain.count, 2);
  EXPECT_EQ(f.zeroChain.count, 2);

  // Different seeds per channel, so swapped channels would fail.
  const std::vector<double> xl = noise(3000, 1), xr = noise(3000, 2);
  std::vector<double> yl, yr;
  // n = 512 and the default causal margin: no output delay; blocks of other
  // lengths below it too.
  run(f, xl, xr, yl, yr, {512, 100, 7, 400}, 0.8);
  // y[n] = g·b0·(x[n] + Σ b_k x[n−k]) − Σ a_k y[n−k]
  auto direct = [&](const std::vector<double>& x) {
    std::vector<double> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
      double v = x[n];
      for (int k = 1; k <= 4; ++k)
        if (n >= std::size_t(k)) v += p.b[k - 1] * x[n - k];
      // The gain g·b0 multiplies the feed-forward sum before the feedback terms are taken off.
      v *= 0.8 * p.b0;
      for (int k = 1; k <= 4; ++k)
        if (n >= std::size_t(k)) v -= p.a[k - 1] * y[n - k];
      y[n] = v;
    }
    return y;
  };
  const std::vector<double> wl = direct(xl), wr = direct(xr);
  for (std::size_t n = 0; n < xl.size(); ++n) {
    // The tolerance grows with the size of the expected value.
    ASSERT_NEAR(yl[n], wl[n], 1e-9 * (1 + std::fabs(wl[n]))) << n;
    ASSERT_NEAR(yr[n], wr[n], 1e-9 * (1 + std::fabs(wr[n]))) << n;
  }
}

TEST_F(FilterRun, TheIirOutputLagsByTheBlockBeyondTheCausalMargin) {
  struct Case {
    int n, margin, lag;
  } cases[] = {{512, 512, 0}, {1024, 512, 508}, {2048, 0, 2044}, {8192, 512, 7676}, {256, 1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    emulator->io->fftCausalMargin = c.margin;
    TDPoZeFilt& f = makeFilter();
    f.filterType = 0;  // no sections: the input times scale
    f.scale = 2.0;
    f.mapL = 3;  // the right side is not mapped and not delayed
    const std::vector<double> x = noise(4 * c.n, 7);
    std::vector<double> yl, yr;
    // scale 2 times gain 0.5 is exactly 1, so the delayed input must come out unchanged and exact
    // equality holds.
    run(f, x, x, yl, yr, {c.n}, 0.5);
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(yl[i], i < std::size_t(c.lag) ? 0.0 : x[i - c.lag]) << i;
      ASSERT_EQ(yr[i], x[i]) << i;
    }
  }
}

TEST_F(FilterRun, AnIirDelayBeyondItsLineGivesSilence) {
  // A margin far below zero asks for more delay than the line holds.
  emulator->io->fftCausalMargin = -20000;
  TDPoZeFilt& f = makeFilter();
  f.filterType = 0;
  f.mapL = f.mapR = 1;
  // Outputs prefilled with 9, so any sample left unwritten would show.
  std::vector<double> x = noise(1024, 3), yl(1024, 9.0), yr(1024, 9.0);
  f.process(x.data(), yl.data(), x.data(), yr.data(), 1024, 1.0);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(yl[i], 0.0);
    ASSERT_EQ(yr[i], 0.0);
  }
}

// ---- FIR run ----

TEST_F(FilterRun, TheFirRunIsTheConvolutionWithItsTapsForAnyBlockLength) {
  std::vector<double> taps;
  TDPoZeFilt& f = designedFir(taps);
  // With 512-sample buffers the design chooses partitions of 1024 samples.
  ASSERT_EQ(f.firPartition, 1024);
  // The run output must equal the convolution with the copied taps scaled by g/16384.
  const double g = 0.7, scale = g / 16384;
  const std::vector<double> xl = noise(4608, 11), xr = noise(4608, 12);
  const std::vector<double> wl = convolve(taps, xl, scale, 0), wr = convolve(taps, xr, scale, 0);

  struct Case {
    const char* what;
    std::vector<int> blocks;
    int lag;
  } cases[] = {
      {"one hop per call", {512}, 0},
      {"several hops per call", {1536, 512, 1024}, 0},
      {"shorter than a hop", {100}, 512},
      {"not a whole number of hops", {700, 333}, 512},
  };
  // Blocks that are whole multiples of 512 give no lag; any other length makes the output one hop,
  // 512 samples, late.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset each case would continue from the previous case's state.
    f.resetState();
    std::vector<double> yl, yr;
    run(f, xl, xr, yl, yr, c.blocks, g);
    for (std::size_t n = 0; n < xl.size(); ++n) {
      const double el = n < std::size_t(c.lag) ? 0.0 : wl[n - c.lag];
      const double er = n < std::size_t(c.lag) ? 0.0 : wr[n - c.lag];
      ASSERT_NEAR(yl[n], el, 1e-9) << n;
      ASSERT_NEAR(yr[n], er, 1e-9) << n;
    }
  }

  // P = 1024 and n = 512: each call runs exactly one hop.
  f.resetState();
  std::vector<double> b(512, 0.0), o(512);
  // fdlSlot advances by exactly one per 512-sample call: 1, 2, 3.
  for (int k = 1; k <= 3; ++k) {
    f.process(b.data(), o.data(), b.data(), o.data(), 512, 1.0);
    EXPECT_EQ(f.fdlSlot, k);
  }
}

TEST_F(FilterRun, TheFirIsSilentUntilDesignedAndAfterABlockIsRead) {
  TDPoZeFilt& f = makeFilter();
  f.filterType = 1;
  // N_IIR alone, with no design, must leave the output silent.
  f.N_IIR = 1024;  // a partition length, but no design behind it
  f.mapL = f.mapR = 1;
  std::vector<double> x = noise(512, 5), yl(512, 9.0), yr(512, 9.0);
  f.process(x.data(), yl.data(), x.data(), yr.data(), 512, 1.0);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(yl[i] + yr[i], 0.0);

  std::vector<double> taps;
  TDPoZeFilt& d = designedFir(taps);
  d.process(x.data(), yl.data(), x.data(), yr.data(), 512, 1.0);
  double energy = 0;
  // Nonzero energy shows the designed filter does pass signal before the block is read.
  for (double v : yl) energy += v * v;
  EXPECT_GT(energy, 0);
  // Reading a block drops the design, so the same filter falls silent again.
  ASSERT_TRUE(loadBlock(d, "   DFilter\n   {\n    filterType=1\n    N_IIR=1024\n    N_CIRC=65536\n   }\n"));
  d.process(x.data(), yl.data(), x.data(), yr.data(), 512, 1.0);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(yl[i] + yr[i], 0.0);
}

TEST_F(FilterRun, ResetStateStartsTheRunAfresh) {
  const std::vector<double> x = noise(2048, 21);
  std::vector<double> taps;
  TDPoZeFilt& fir = designedFir(taps);
  TDPoZeFilt& iir = makeFilter();
  ASSERT_TRUE(loadBlock(iir, iirBlock(fourthOrder(), 4, 1, 1)));
  // Two runs after resetState must match bit for bit, for both filter kinds and for a hop-sized
  // and an odd block length.
  for (TDPoZeFilt* f : {&fir, &iir}) {
    for (const std::vector<int>& blocks : {std::vector<int>{512}, std::vector<int>{300}}) {
      f->resetState();
      std::vector<double> first, firstR, second, secondR;
      run(*f, x, x, first, firstR, blocks, 1.0);
      f->resetState();
      run(*f, x, x, second, secondR, blocks, 1.0);
      EXPECT_EQ(first, second);
      EXPECT_EQ(firstR, secondR);
    }
  }
}

TEST_F(FilterRun, ProcessAllocatesNothing) {
  std::vector<double> taps;
  TDPoZeFilt& fir = designedFir(taps);
  TDPoZeFilt& iir = makeFilter();
  ASSERT_TRUE(loadBlock(iir, iirBlock(fourthOrder(), 4, 1, 1)));
  std::vector<double> x = noise(4096, 9), yl(4096), yr(4096);
  // The counter is cleared, then counting starts on this thread only.
  allocationCount = 0;
  countAllocations = true;
  // Lengths include the whole signal and lengths that are not multiples of a hop, so every path
  // through process is measured.
  for (int n : {512, 4096, 100, 333}) {
    fir.process(x.data(), yl.data(), x.data(), yr.data(), n, 1.0);
    iir.process(x.data(), yl.data(), x.data(), yr.data(), n, 1.0);
  }
  // Counting stops before the assertion, which may allocate itself.
  countAllocations = false;
  EXPECT_EQ(allocationCount.load(), 0);
}

// ---- the "DFilter" block ----

TEST_F(FilterRun, TheBlockIsWrittenInItsFormAndReadBack) {
  // Every field gets a value other than its default, so a field lost on either side of the round
  // trip shows.
  TDPoZeFilt& f = makeFilter();
  f.filterType = 0;
  f.active = false;
  f.delay = 12.5;
  f.scale = 0.25;
  f.protNet = true;
  f.prot_NetFreq = 800;
  f.Rres = 0.5;
  f.Lind = 1e-3;
  f.Ccap = 2.2e-5;
  f.mapL = 3;
  f.mapR = 10;
  f.exDelComp = 1.5e-3;
  // Pens are {color, style, width}; colors are written in decimal, so 0x123456 appears as 1193046.
  f.targetMagCurve->pen = {0x123456, 0, 3};
  f.targetPhaseCurve->pen = {255, 0, 3};
  f.achievedMagCurve->pen = {0x654321, 2, 1};
  f.achievedPhaseCurve->pen = {0xff0000, 2, 1};
  f.N_IIR = 4;
  f.useIter = true;
  f.useDS = true;
  const Poly4 p = fourthOrder();
  for (int i = 0; i < 4; ++i) {
    f.aCoeff[i] = p.a[i];
    f.bCoeff[i] = p.b[i];
  }
  f.N_CIRC = 32768;
  auto out = TextFile::memoryWriter();
  f.save(*out);
  const std::string text = out->contents();

  std::string head =
      "   DFilter\r\n   {\r\n    filterType=0\r\n    active=0\r\n    delay=1.250000000e+01\r\n"
      "    scale=2.500000000e-01\r\n    protNet=1\r\n    prot_NetFreq=800\r\n    Rres=5.000000000e-01\r\n"
      "    Lind=1.000000000e-03\r\n    Ccap=2.200000000e-05\r\n    mapL=3\r\n    mapR=10\r\n"
      "    exDelComp=1.500000000e-03\r\n   hG1_=1193046 0 3\r\n   hG1p=255 0 3\r\n   hG2_=6636321 2 1\r\n"
      "   hG2p=16711680 2 1\r\n    N_IIR=4\r\n    useIter=1\r\n    useAmpW=0\r\n    useDS=1\r\n";
  // The written values use %1.9e; only the first coefficient pair is checked in the head.
  head += cformat("    aCoeff[0]=%1.9e\r\n    bCoeff[0]=%1.9e\r\n", p.a[0], p.b[0]);
  EXPECT_EQ(text.substr(0, head.size()), head);
  // Slots up to 29 are written, zeros included, before N_CIRC and the closing brace.
  const std::string tail =
      "    aCoeff[29]=0.000000000e+00\r\n    bCoeff[29]=0.000000000e+00\r\n    N_CIRC=32768\r\n   }\r\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  int lines = 0;
  for (char ch : text) lines += ch == '\n';
  // 22 head lines + 60 coefficient lines + N_CIRC + the closing brace = 84.
  EXPECT_EQ(lines, 84);

  // Read into a filter with other values; the owner's next line follows.
  TDPoZeFilt& g = makeFilter();
  // An owner's line follows the block, to show load stops right after its closing brace.
  auto in = TextFile::memoryReader(text + " }\r\n");
  std::string line;
  in->readLine(line);
  ASSERT_TRUE(g.load(line, *in));
  in->readLine(line);
  EXPECT_EQ(line, " }");
  EXPECT_EQ(g.filterType, 0);
  EXPECT_FALSE(g.active);
  EXPECT_EQ(g.delay, 12.5);
  EXPECT_EQ(g.scale, 0.25);
  EXPECT_TRUE(g.protNet);
  EXPECT_EQ(g.prot_NetFreq, 800);
  EXPECT_EQ(g.Rres, 0.5);
  EXPECT_EQ(g.Lind, 1e-3);
  EXPECT_EQ(g.Ccap, 2.2e-5);
  EXPECT_EQ(g.mapL, 3);
  EXPECT_EQ(g.mapR, 10);
  EXPECT_EQ(g.exDelComp, 1.5e-3);
  EXPECT_EQ(g.targetMagCurve->pen, f.targetMagCurve->pen);
  EXPECT_EQ(g.targetPhaseCurve->pen, f.targetPhaseCurve->pen);
  EXPECT_EQ(g.achievedMagCurve->pen, f.achievedMagCurve->pen);
  EXPECT_EQ(g.achievedPhaseCurve->pen, f.achievedPhaseCurve->pen);
  EXPECT_EQ(g.N_IIR, 4);
  EXPECT_TRUE(g.useIter);
  EXPECT_FALSE(g.useAmpW);
  EXPECT_TRUE(g.useDS);
  for (int i = 0; i < 4; ++i) {
    // A relative tolerance, since %1.9e keeps only ten significant digits.
    EXPECT_NEAR(g.aCoeff[i], p.a[i], 1e-9 * std::fabs(p.a[i]));
    EXPECT_NEAR(g.bCoeff[i], p.b[i], 1e-9 * std::fabs(p.b[i]));
  }
  EXPECT_EQ(g.N_CIRC, 32768);
  // The chains follow the stored coefficients.
  EXPECT_EQ(g.poleChain.count, 2);
  EXPECT_EQ(g.zeroChain.count, 2);

  std::string other = "  Something else";
  // Given a line that is not the header, load returns false.
  EXPECT_FALSE(g.load(other, *TextFile::memoryReader("")));
}

TEST_F(FilterRun, BadBlockValuesAreKeptInBounds) {
  struct Case {
    const char* body;
    int nCirc;
  } cases[] = {
      {"    N_CIRC=4096\n", 8192},   {"    N_CIRC=131072\n", 65536}, {"    N_CIRC=10000\n", 8192},
      {"    N_CIRC=40000\n", 32768}, {"    N_CIRC=-5\n", 8192},      {"    N_CIRC=16384\n", 16384},
  };
  for (const Case& c : cases) {
    TDPoZeFilt& f = makeFilter();
    ASSERT_TRUE(loadBlock(f, std::string("   DFilter\n   {\n") + c.body + "   }\n"));
    EXPECT_EQ(f.N_CIRC, c.nCirc) << c.body;
  }

  // Coefficients outside the 30 slots, a huge order and a block without its
  // end: read without harm; the chains take at most 30 coefficients.
  TDPoZeFilt& f = makeFilter();
  // Out-of-range indices, a malformed index, NaN and a missing closing brace must not harm the
  // read; N_IIR is kept as read even above the slots.
  ASSERT_TRUE(loadBlock(f,
                        "   DFilter\n   {\n    filterType=0\n    N_IIR=1000\n    aCoeff[30]=5\n    aCoeff[-1]=5\n"
                        "    aCoeff[2=7\n    bCoeff[29]=0.5\n    aCoeff[0]=nan\n"));
  EXPECT_EQ(f.N_IIR, 1000);
  EXPECT_EQ(f.bCoeff[29], 0.5);
  EXPECT_LE(f.poleChain.count, 30);
  EXPECT_LE(f.zeroChain.count, 30);
  std::vector<double> x = noise(512, 1), y(512);
  f.mapL = 1;
  // Both channels write into y; every sample must stay finite.
  f.process(x.data(), y.data(), x.data(), y.data(), 512, 1.0);
  for (double v : y) ASSERT_TRUE(std::isfinite(v));
}

// ---- curves and pool ----

TEST_F(FilterRun, CurvesAreNamedAndCollectedWhileActive) {
  TDPoZeFilt& f = makeFilter();
  f.setCurveNames("Woofer");
  EXPECT_EQ(f.targetMagCurve->name, "Woofer, target");
  EXPECT_EQ(f.targetPhaseCurve->name, "Woofer, target");
  EXPECT_EQ(f.achievedMagCurve->name, "Woofer, achieved");
  EXPECT_EQ(f.achievedPhaseCurve->name, "Woofer, achieved");
  EXPECT_EQ(f.targetMagCurve->values, f.targetMag);
  EXPECT_EQ(f.achievedPhaseCurve->values, f.achievedPhase);
  EXPECT_EQ(f.targetPhaseCurve->pen, (TPen{clRed, psSolid, 3}));
  EXPECT_EQ(f.achievedPhaseCurve->pen, (TPen{clBlue, psDot, 1}));
  EXPECT_EQ(f.achievedMagCurve->pen.style, psDot);
  EXPECT_EQ(f.targetMagCurve->layer, 3);

  TCurve* list[4] = {};
  int count = 1;
  // count starts at 1, so the two magnitude curves go into slots 1 and 2.
  f.addMagnitudeCurves(list, count, 4);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list[1], f.targetMagCurve.get());
  EXPECT_EQ(list[2], f.achievedMagCurve.get());
  // Only one slot is left for two phase curves, and neither is added.
  f.addPhaseCurves(list, count, 4);
  EXPECT_EQ(count, 3) << "no room for two more";
  f.active = false;
  count = 0;
  // An inactive filter adds no curves.
  f.addPhaseCurves(list, count, 4);
  f.addMagnitudeCurves(list, count, 4);
  EXPECT_EQ(count, 0);

  f.setCurveNames(std::string(300, 'x'));
  // Long names are cut to 199 characters.
  EXPECT_EQ(f.targetMagCurve->name.size(), 199u);
}

// The emulator convolves a design's taps itself: a filter nothing runs
// designs the same curves and taps without the runner's 4 MB, stays silent
// if run, and runs as any other once it has asked for the runner, without
// a change of its inputs.
TEST_F(FilterRun, TheRunnersBuffersAreTakenOnlyForAFilterThatRuns) {
  std::vector<double> taps;
  TDPoZeFilt& runner = designedFir(taps);
  // Built directly rather than lent by the pool; designed without the runner, it must get no
  // partitions or fdl.
  TDPoZeFilt lazy(owner.get(), response.data(), prot.data());
  lazy.filterType = 1;
  lazy.N_CIRC = 8192;
  lazy.mapL = lazy.mapR = 1;
  lazy.design(FS);
  EXPECT_EQ(lazy.partitions, nullptr);
  EXPECT_EQ(lazy.fdl, nullptr);
  EXPECT_EQ(lazy.firPartition, runner.firPartition);
  EXPECT_EQ(lazy.firLength, runner.firLength);
  // The taps in the shared buffer are still the runner's, so the lazy filter's design wrote the
  // same values.
  for (int n = 0; n < 8192; ++n) ASSERT_EQ(form.fftx[3][n].real(), taps[std::size_t(n)]) << n;
  for (int i = 0; i < getNumPoints(); ++i) {
    ASSERT_EQ(lazy.achievedMag[i], runner.achievedMag[i]) << i;
    ASSERT_EQ(lazy.achievedPhase[i], runner.achievedPhase[i]) << i;
  }

  const std::vector<double> x = noise(4096, 7);
  std::vector<double> yl, yr, wantL, wantR;
  run(lazy, x, x, yl, yr, {512}, 1.0);
  // Without the runner's buffers, run gives silence.
  EXPECT_EQ(yl, std::vector<double>(x.size(), 0.0));

  const int serial = lazy.designSerial;
  // After useFirRunner a new design changes designSerial and allocates partitions.
  lazy.useFirRunner();
  lazy.design(FS);
  EXPECT_NE(lazy.designSerial, serial);
  ASSERT_NE(lazy.partitions, nullptr);
  // Both reset, so the same input must give bit-identical output.
  runner.resetState();
  lazy.resetState();
  run(runner, x, x, wantL, wantR, {512}, 1.0);
  run(lazy, x, x, yl, yr, {512}, 1.0);
  EXPECT_EQ(yl, wantL);
  EXPECT_EQ(yr, wantR);
}

TEST_F(FilterRun, ThePoolLendsFreeFiltersAgainWithTheirDesignForgotten) {
  TDPoZeFilt* a = pool->getFilter(owner.get());
  TDPoZeFilt* b = pool->getFilter(owner.get());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(pool->filterCount(), 2);
  EXPECT_EQ(a->owner, owner.get());
  EXPECT_FALSE(a->isFree);
  // A filter fresh from the pool has no response or protection factor.
  EXPECT_EQ(a->response, nullptr);
  EXPECT_EQ(a->protFactor, nullptr);
  // The runner's buffers only for a filter that runs: then each of its own.
  EXPECT_EQ(a->partitions, nullptr);
  EXPECT_EQ(a->fdl, nullptr);
  a->useFirRunner();
  b->useFirRunner();
  EXPECT_NE(a->partitions, nullptr);
  EXPECT_NE(a->partitions, b->partitions);
  // Each filter's fdl and partitions are separate buffers, none shared with another filter.
  EXPECT_NE(a->fdl, a->partitions);
  EXPECT_NE(a->fdl, b->fdl);

  // A designed filter given back and lent to another component.
  a->response = response.data();
  a->protFactor = prot.data();
  a->filterType = 1;
  a->design(FS);
  EXPECT_GT(a->firPartition, 0);
  a->isFree = true;
  TPathOwner other(project.get());
  TDPoZeFilt* c = pool->getFilter(&other);
  // Marking a filter free lets the pool lend it again instead of making a third.
  EXPECT_EQ(c, a);
  EXPECT_EQ(pool->filterCount(), 2);
  EXPECT_EQ(c->owner, &other);
  EXPECT_FALSE(c->isFree);
  // Handed to another owner, the design is forgotten: maxTargetIndex and firPartition are −1 and
  // the pole chain is empty.
  EXPECT_EQ(c->maxTargetIndex, -1);
  EXPECT_EQ(c->firPartition, -1);
  EXPECT_EQ(c->poleChain.count, 0);
  // Both filters are given back to the pool before the test ends.
  c->isFree = true;
  b->isFree = true;
}

}  // namespace
}  // namespace trevum
