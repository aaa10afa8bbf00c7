// The hand-over between the user-interface thread and a running audio
// thread: redesigns, map and mark changes, list rebuilds, pauses and a closed
// project while blocks run at pace. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "tests/audio/emulatorfixture.h"

namespace trevum::testing {
namespace {

using cplx = std::complex<double>;

class EmulatorHandOver : public EmulatorFixture {
 protected:
  static constexpr int N = 512;
  static constexpr int BLOCKS = 240;
  static constexpr int TAPS = 8192;

  // What one publication ran: the FIR design (0 none, 1 A, 2 B) and the
  // running-state generation (a resume starts a new one).
  struct Published {
    int design = 0;
    int generation = 0;
  };

  void note(int design, int generation) { published[engine->publications()] = {design, generation}; }

  // y = Σ taps[k]·x[t − k] over the input from `from` on.
  std::vector<double> reference(const std::vector<double>& taps, const std::vector<double>& x, int from) {
    const int L = FFT_MAX_SIZE;
    std::vector<cplx> a(L), b(L), fa(L), fb(L);
    for (std::size_t i = 0; i < taps.size(); ++i) a[i] = taps[i];
    for (std::size_t i = from; i < x.size(); ++i) b[i] = x[i];
    fft->transform(a.data(), fa.data(), L, false);
    fft->transform(b.data(), fb.data(), L, false);
    for (int i = 0; i < L; ++i) fa[i] *= fb[i];
    fft->transform(fa.data(), a.data(), L, true);
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = a[i].real() / L;
    return y;
  }

  std::map<std::uint64_t, Published> published;
};

TEST_F(EmulatorHandOver, BlocksRunOneWholeStateWhileTheInterfaceChangesIt) {
  freshProject();
  TStandInDriver& fir = addDriver(1, 2);
  fir.dFilt->N_CIRC = TAPS;
  TStandInDriver& iir = addLowPass(3, 4, 400, 0);
  engine->io->padsio.bufSize = N;

  // The two designs' taps, as the engine takes them.
  std::vector<double> taps[3];
  for (int d : {1, 2}) {
    lowPass(fir, d == 1 ? 1000 : 5000);
    engine->designFilters();
    taps[d].resize(TAPS);
    for (int k = 0; k < TAPS; ++k) taps[d][k] = form.fftx[3][k].real() / (2.0 * TAPS);
  }
  int design = 2, generation = 0;
  note(design, generation);

  const std::vector<double> x = noise(BLOCKS * N, 11);
  std::vector<double> out(BLOCKS * N), iirOut(BLOCKS * N);
  std::vector<std::uint64_t> used(BLOCKS);
  // The audio thread runs ahead of the interface by at most a few steps
  // of PACE blocks, so every step lands among running blocks on any machine.
  constexpr int PACE = 10, STEPS = 20;
  // `extra` lets the audio thread past its pace by the blocks a paused step
  // waits for: it may already stand at its limit when the pause begins.
  std::atomic<int> done{0}, steps{0}, extra{0};
  std::atomic<bool> interfaceDone{false};
  std::thread audio([&] {
    for (int b = 0; b < BLOCKS; ++b) {
      while (!interfaceDone && b >= PACE * (steps + 2) + extra)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      block(x.data() + b * N, x.data() + b * N, N);
      used[b] = engine->lastBlockState();
      std::copy(channel(1), channel(1) + N, out.begin() + b * N);
      // The IIR path is on channel 3 or, remapped, on 5.
      for (int i = 0; i < N; ++i) iirOut[b * N + i] = channel(3)[i] + channel(5)[i];
      done = b + 1;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });

  auto waitFor = [&](int blocks) {
    while (done.load() < std::min(blocks, BLOCKS)) std::this_thread::sleep_for(std::chrono::microseconds(100));
  };
  for (int step = 0; step < STEPS; ++step) {
    waitFor(PACE * step + PACE / 2);
    switch (step % 6) {
      case 0:  // the other design
        design = 3 - design;
        lowPass(fir, design == 1 ? 1000 : 5000);
        engine->designFilters();
        break;
      case 1:  // remap the IIR path
        iir.dFilt->mapL = iir.dFilt->mapL == 3 ? 5 : 3;
        engine->collectDrivers();
        break;
      case 2:  // a mark off and on again
        iir.dFilt->active = !iir.dFilt->active;
        engine->collectDrivers();
        break;
      case 3:  // the list rebuilt with one more driver
        addWire(6, 0);
        engine->collectDrivers();
        break;
      case 4:  // a project change between pause and resume
        engine->pause();
        note(0, generation);
        {
          const int target = done + 2;
          extra += 2;
          waitFor(target);
        }
        iir.dFilt->active = true;
        ++generation;
        engine->resume();
        break;
      default:  // redesign with nothing changed
        engine->designFilters();
        break;
    }
    note(design, generation);
    ++steps;
  }
  // The project closes between a pause and a resume.
  engine->pause();
  note(0, generation);
  project.reset();
  form.currentProject = nullptr;
  engine->resume();
  note(0, ++generation);
  interfaceDone = true;
  audio.join();

  // A block matches its design's convolution of the input of its generation
  // once the blocks of one chunk of the largest partition in use (2048 taps)
  // before it ran the same design.
  constexpr int SETTLE = 2048 / N;
  std::map<std::pair<int, int>, std::vector<double>> refs;
  std::map<int, int> generationStart;
  int exact = 0, silent = 0, switched = 0;
  for (int b = 0; b < BLOCKS; ++b) {
    ASSERT_TRUE(published.count(used[b])) << b;
    const Published p = published[used[b]];
    if (!generationStart.count(p.generation)) generationStart[p.generation] = b;
    if (b > 0 && published[used[b - 1]].design != p.design) ++switched;
    for (int i = 0; i < N; ++i) ASSERT_LT(std::fabs(iirOut[b * N + i]), 20000) << b;
    if (p.design == 0) {
      for (int i = 0; i < N; ++i) ASSERT_EQ(out[b * N + i], 0.0) << b;
      ++silent;
      continue;
    }
    bool settled = true;
    for (int k = std::max(generationStart[p.generation], b - SETTLE); k < b; ++k)
      settled = settled && published[used[k]].design == p.design;
    if (!settled) continue;
    auto& ref = refs[{p.design, p.generation}];
    if (ref.empty()) ref = reference(taps[p.design], x, generationStart[p.generation] * N);
    double peak = 1e-300;
    for (double v : ref) peak = std::max(peak, std::fabs(v));
    for (int i = 0; i < N; ++i) ASSERT_NEAR(out[b * N + i], ref[b * N + i], 1e-9 * peak) << "block " << b << " at " << i;
    ++exact;
  }
  // The run saw both designs, pauses and a good share of exact blocks.
  EXPECT_GT(switched, 3);
  EXPECT_GT(silent, 0);
  EXPECT_GT(exact, BLOCKS / 3);
}

}  // namespace
}  // namespace trevum::testing
