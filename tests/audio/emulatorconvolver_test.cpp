// The engine's filters against the driver-path filter's own run and against
// a direct convolution of the designed taps.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/emulatorconvolver.h"
#include "tests/audio/emulatorfixture.h"

namespace trevum::testing {
namespace {

using cplx = std::complex<double>;

class EmulatorPaths : public EmulatorFixture {
 protected:
  // Runs the engine and the filter's own process over the same blocks;
  // channels 1/2 carry the engine's left and right results.
  void runBoth(TDPoZeFilt& f, const std::vector<double>& xl, const std::vector<double>& xr,
               const std::vector<int>& blocks, std::vector<double> (&engineOut)[2],
               std::vector<double> (&ownOut)[2]) {
    // Both outputs are sized to the whole input and filled block by block at matching offsets.
    const int total = static_cast<int>(xl.size());
    for (auto& v : engineOut) v.assign(total, 0.0);
    for (auto& v : ownOut) v.assign(total, 0.0);
    std::vector<double> ol, orr;
    for (int at = 0, k = 0; at < total; ++k) {
      // Block lengths cycle through `blocks`, and the last one is cut to what is left. With {700,
      // 300, 1500, 8192} over 24576 frames, the run goes 700, 300, 1500, 8192, 700, and so on.
      const int n = std::min(blocks[k % blocks.size()], total - at);
      block(xl.data() + at, xr.data() + at, n);
      std::copy(channel(1), channel(1) + n, engineOut[0].begin() + at);
      std::copy(channel(2), channel(2) + n, engineOut[1].begin() + at);
      ol.assign(n, 0.0);
      orr.assign(n, 0.0);
      // The filter's own run takes the engine's gain, so the two outputs can be compared directly.
      f.process(xl.data() + at, ol.data(), xr.data() + at, orr.data(), n, engine->io->gain);
      std::copy(ol.begin(), ol.end(), ownOut[0].begin() + at);
      std::copy(orr.begin(), orr.end(), ownOut[1].begin() + at);
      at += n;
    }
  }

  // gain·Σ taps[k]·x[n − k − lag] by one long transform (taps + input fit in it).
  std::vector<double> convolve(const std::vector<double>& taps, const std::vector<double>& x, double gain, int lag) {
    // Both sequences are zero-padded to one transform length, so the product of their spectra is a
    // linear convolution.
    const int L = FFT_MAX_SIZE;
    std::vector<cplx> a(L), b(L), fa(L), fb(L);
    for (std::size_t i = 0; i < taps.size(); ++i) a[i] = taps[i];
    for (std::size_t i = 0; i < x.size(); ++i) b[i] = x[i];
    fft->transform(a.data(), fa.data(), L, false);
    fft->transform(b.data(), fb.data(), L, false);
    for (int i = 0; i < L; ++i) fa[i] *= fb[i];
    fft->transform(fa.data(), a.data(), L, true);
    std::vector<double> y(x.size(), 0.0);
    // The inverse transform is unscaled, hence the division by L. The first `lag` samples stay 0.
    for (int n = lag; n < static_cast<int>(x.size()); ++n) y[n] = gain * a[n - lag].real() / L;
    return y;
  }

  static double peak(const std::vector<double>& y) {
    double p = 0;
    for (double v : y) p = std::max(p, std::fabs(v));
    return p;
  }
  // Stops at the first mismatch and names it with its index.
  static void expectClose(const std::vector<double>& a, const std::vector<double>& b, double tol, const char* what) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], tol) << what << " at " << i;
  }
};

// For hop 512 and 65536 taps, three segments of size, count and offset. Segment 1 starts at 512·7
// = 3584 = 2·2048 − 512, and segment 2 at 3584 + 2048·6 = 15872 = 2·8192 − 512. Together they
// cover 15872 + 8192·7 = 73216 ≥ 65536 taps. The loop checks these rules for other hops, down to 1
// and up to 16384.
TEST(ConvLayout, FirstPartitionsAreOneHopAndLaterOnesStartWhereTheirWorkCanSpread) {
  const TConvLayout l = TConvLayout::make(512, 65536);
  ASSERT_EQ(l.nSegments, 3);
  EXPECT_EQ(l.seg[0], (TConvSegment{512, 7, 0}));
  EXPECT_EQ(l.seg[1], (TConvSegment{2048, 6, 3584}));
  EXPECT_EQ(l.seg[2], (TConvSegment{8192, 7, 15872}));
  struct Case {
    int hop, taps;
  };
  for (const Case c : {Case{1, 65536}, Case{64, 8192}, Case{256, 65536}, Case{4096, 65536}, Case{8192, 65536},
                       Case{16384, 100}}) {
    SCOPED_TRACE(c.hop);
    const TConvLayout m = TConvLayout::make(c.hop, c.taps);
    EXPECT_GE(m.taps, c.taps);
    EXPECT_EQ(m.seg[0].size, c.hop);
    for (int s = 1; s < m.nSegments; ++s) {
      EXPECT_EQ(m.seg[s].offset, 2 * m.seg[s].size - c.hop);
      EXPECT_EQ(m.seg[s].offset, m.seg[s - 1].offset + m.seg[s - 1].size * m.seg[s - 1].count);
      EXPECT_LE(m.seg[s].size, TConvLayout::MAX_SIZE);
    }
  }
}

// Each hop size is checked against a direct convolution and against the filter's own run. Blocks
// that are whole multiples of the hop give output without lag; any other block sequence comes out
// one hop late.
TEST_F(EmulatorPaths, TheFirEqualsTheFiltersOwnRunAndADirectConvolution) {
  struct Case {
    int taps;
    int bufSize;              // the back end's block: the hop of both
    std::vector<int> blocks;  // block lengths in turn
    int lag;                  // blocks that are not whole hops hand out one hop late
  };
  const Case cases[] = {
      {8192, 512, {512}, 0},
      {8192, 64, {64}, 0},
      {8192, 512, {8192}, 0},
      {8192, 256, {1024, 256, 512}, 0},
      {8192, 512, {700, 300, 1500, 8192}, 512},
      {8192, 4096, {8192, 4096}, 0},
      {65536, 512, {512}, 0},
      {65536, 1024, {3000, 64}, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.taps << " taps, hop " << c.bufSize << ", first block " << c.blocks[0]);
    freshProject();
    // A FIR low-pass at 3000 Hz feeding logical channels 1 and 2.
    TStandInDriver& d = addLowPass(1, 2, 3000, 1);
    d.dFilt->N_CIRC = c.taps;
    d.dFilt->useFirRunner();  // compared with its own run
    // The design takes its hop from bufSize. block() later overwrites bufSize with each block's
    // length, so it has to be set before designFilters.
    engine->io->padsio.bufSize = c.bufSize;
    engine->io->gain = 0.75;
    engine->designFilters();
    std::vector<double> taps(c.taps);
    // The reference taps are read from the designed spectrum and scaled by 1/(2·taps), as the
    // engine takes them.
    for (int k = 0; k < c.taps; ++k) taps[k] = form.fftx[3][k].real() / (2.0 * c.taps);

    // The reference's one transform holds taps and input without wrapping.
    const int total = c.taps == 8192 ? 24576 : 65536;
    const std::vector<double> xl = noise(total, 1), xr = noise(total, 2);
    std::vector<double> mine[2], own[2];
    runBoth(*d.dFilt, xl, xr, c.blocks, mine, own);
    const std::vector<double> refL = convolve(taps, xl, 0.75, c.lag), refR = convolve(taps, xr, 0.75, c.lag);
    // A relative tolerance: 1e-9 of the larger reference peak.
    const double tol = 1e-9 * std::max(peak(refL), peak(refR));
    expectClose(mine[0], refL, tol, "left against the convolution");
    expectClose(mine[1], refR, tol, "right against the convolution");
    expectClose(mine[0], own[0], tol, "left against the filter's run");
    expectClose(mine[1], own[1], tol, "right against the filter's run");
  }
}

// For 8192 taps the redesign comes at block 3·2048/512 + 2 = 14, which is frame 7168. Before that
// frame the output equals the old design. From 7168 + 2048 = 9216 on, it equals the new design
// convolved with the whole input. For 65536 taps the same steps give frames 25600 and 33792.
TEST_F(EmulatorPaths, ARedesignIsHeardWholeAfterOneChunkOfTheLargestPartition) {
  struct Case {
    int taps;
    int largest;  // the largest partition holding taps
  };
  for (const Case c : {Case{8192, 2048}, Case{65536, 8192}}) {
    SCOPED_TRACE(c.taps);
    freshProject();
    TStandInDriver& d = addLowPass(1, 2, 1000, 1);
    d.dFilt->N_CIRC = c.taps;
    engine->io->padsio.bufSize = 512;
    std::vector<double> taps[2];
    auto design = [&](int which) {
      // The same filter is redesigned with a new cutoff, and its taps are read as in the FIR test.
      lowPass(d, which == 0 ? 1000 : 6000);
      engine->designFilters();
      taps[which].resize(c.taps);
      for (int k = 0; k < c.taps; ++k) taps[which][k] = form.fftx[3][k].real() / (2.0 * c.taps);
    };
    design(0);
    // The switch falls inside the chunks of every partition size.
    const int n = 512, before = 3 * c.largest / n + 2, total = 65536;
    const std::vector<double> x = noise(total, 17);
    std::vector<double> y(total);
    for (int b = 0; b * n < total; ++b) {
      if (b == before) design(1);
      block(x.data() + b * n, x.data() + b * n, n);
      std::copy(channel(1), channel(1) + n, y.begin() + b * n);
    }
    // The references use gain 1.0, as the engine's gain is not set in this test.
    const std::vector<double> a = convolve(taps[0], x, 1.0, 0), b = convolve(taps[1], x, 1.0, 0);
    const double tol = 1e-9 * std::max(peak(a), peak(b));
    const int switchAt = before * n, settled = switchAt + c.largest;
    for (int i = 0; i < switchAt; ++i) ASSERT_NEAR(y[i], a[i], tol) << i;
    for (int i = settled; i < total; ++i) ASSERT_NEAR(y[i], b[i], tol) << i;
    // In between the old design fades out: neither alone.
    double offA = 0, offB = 0;
    for (int i = switchAt; i < settled; ++i) {
      offA = std::max(offA, std::fabs(y[i] - a[i]));
      offB = std::max(offB, std::fabs(y[i] - b[i]));
    }
    // Both differences must exceed the tolerance: in the fade the output is a blend of the
    // designs, not a jump from one to the other.
    EXPECT_GT(offA, tol);
    EXPECT_GT(offB, tol);
  }
}

TEST_F(EmulatorPaths, TheIirEqualsTheFiltersOwnRun) {
  TStandInDriver& d = addDriver(1, 2);
  for (int i = 0; i < getNumPoints(); ++i) {
    // A second-order Butterworth low-pass at 800 Hz, with s = j·f/800.
    const cplx s(0, freq()[i] / 800);
    d.response[i] = 1.0 / (1.0 + 1.4142 * s + s * s);
  }
  d.dFilt->filterType = 0;
  d.dFilt->N_IIR = 8;
  engine->io->gain = 1.5;
  engine->designFilters();
  // The design must have produced pole sections; otherwise the path would be a plain gain.
  ASSERT_GT(d.dFilt->poleChain.count, 0);
  const std::vector<double> xl = noise(12000, 5), xr = noise(12000, 6);
  std::vector<double> mine[2], own[2];
  // Blocks longer than the causal margin lag by the output delay; both agree.
  runBoth(*d.dFilt, xl, xr, {512, 100, 7, 1024, 4096, 2000}, mine, own);
  // A tolerance of 0: the engine's IIR output must match the filter's own run bit for bit.
  expectClose(mine[0], own[0], 0, "left");
  expectClose(mine[1], own[1], 0, "right");
  // A peak above 100, against noise of amplitude 1000, shows the path is not silent.
  EXPECT_GT(peak(mine[0]), 100);
}

TEST_F(EmulatorPaths, EveryPathEqualsItsOwnRunWithOthersBeside) {
  std::vector<TStandInDriver*> d;
  for (int k = 0; k < 4; ++k) {
    // Four paths on channels 1–8 with cutoffs 500, 1000, 1500 and 2000 Hz, alternating IIR and FIR
    // by k % 2.
    d.push_back(&addLowPass(1 + 2 * k, 2 + 2 * k, 500.0 * (k + 1), k % 2));  // IIR, FIR, IIR, FIR
    d.back()->dFilt->useFirRunner();  // compared with its own run
  }
  engine->designFilters();
  const int total = 20000, n = 512;
  const std::vector<double> xl = noise(total, 8), xr = noise(total, 9);
  std::vector<std::vector<double>> own(8, std::vector<double>(total)), mine(8, std::vector<double>(total));
  std::vector<double> ol(n), orr(n);
  for (int at = 0; at < total; at += n) {
    const int m = std::min(n, total - at);
    block(xl.data() + at, xr.data() + at, m);
    for (int k = 0; k < 4; ++k) {
      // The own runs use gain 1.0, so the comparison only holds while the engine's gain stays 1.
      d[k]->dFilt->process(xl.data() + at, ol.data(), xr.data() + at, orr.data(), m, 1.0);
      // Only m samples are copied: the last block is 20000 − 39·512 = 32 frames.
      std::copy(ol.begin(), ol.begin() + m, own[2 * k].begin() + at);
      std::copy(orr.begin(), orr.begin() + m, own[2 * k + 1].begin() + at);
      std::copy(channel(1 + 2 * k), channel(1 + 2 * k) + m, mine[2 * k].begin() + at);
      std::copy(channel(2 + 2 * k), channel(2 + 2 * k) + m, mine[2 * k + 1].begin() + at);
    }
  }
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    // The floor of 1.0 keeps the tolerance at least 1e-9 for a near-silent channel.
    expectClose(mine[c], own[c], 1e-9 * std::max(1.0, peak(own[c])), "channel");
  }
}

}  // namespace
}  // namespace trevum::testing
