// The engine's block: routing, clipping, levels, muting and conversion, and
// the design cache behind designFilters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/audio/emulatorfixture.h"

namespace trevum::testing {
namespace {

using Emulator = EmulatorFixture;

// ---- one channel's finish ----

struct FinishCase {
  const char* name;
  double sample;  // every sample of the block
  int format;
  bool mute;
  double levelDb;          // expected peakDb
  double converted;        // expected first converted sample (unless dither)
};

// Format 0 reads int16, 1 int24, 2 int32 and 3 float; any other format reads the unconverted
// doubles.
double convertedAt(const TEmulatorOutputCh& c, int format, int i) {
  switch (format) {
    case 0: return c.int16At(i);
    case 1: return c.int24At(i);
    case 2: return c.int32At(i);
    case 3: return c.floatAt(i);
    default: return c.samples[i];
  }
}

TEST(EmulatorOutput, FinishClipsMeasuresMutesAndConverts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Clipping stops at 32766 on a 32767 reference, so a clipped peak reads about -0.00027 dB, not
  // 0.
  const double fullScale = 20 * std::log10(32766.0 / 32767.0);
  // Rows work out as follows: int32 is the sample times 65536, so 32766 gives 32766·65536; float
  // is the sample over 32768, so 32766 gives 0.99993896484375; int24 is the sample times 256 with
  // the low byte cleared, so 1000.7 gives 256179.2 and then 256000, and -1.5 gives -384 and then
  // -512. The level follows positive peaks only, so a block of negatives reads -100, and a muted
  // block converts to 0 while keeping its level.
  const FinishCase cases[] = {
      {"beyond full scale clips", 40000, 2, false, fullScale, 32766.0 * 65536},
      {"below full scale clips", -40000, 2, false, -100, -32766.0 * 65536},
      {"NaN is the negative limit", nan, 2, false, -100, -32766.0 * 65536},
      {"only negative shows -100", -20000, 3, false, -100, -20000.0 / 32768},
      {"24-bit clears the low byte", -1.5, 1, false, -100, -512},
      {"24-bit positive", 1000.7, 1, false, 20 * std::log10(1000.7 / 32767), 256000},
      {"float of 32766", 32766, 3, false, fullScale, 0.99993896484375},
      {"muted keeps its level", 16383.5, 2, true, 20 * std::log10(16383.5 / 32767), 0},
      {"unknown format keeps doubles", 123.25, 9, false, 20 * std::log10(123.25 / 32767), 123.25},
      {"a peak of 1 reads -100", 1, 2, false, -100, 65536},
  };
  // No row uses format 0, the dithered 16-bit path, so every expected converted value is exact.
  TRandom15 dither(7);
  for (const FinishCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEmulatorOutputCh ch;
    const int n = 300;
    std::fill(ch.samples.get(), ch.samples.get() + n, c.sample);
    ch.finish(n, c.format, c.mute, dither);
    EXPECT_NEAR(ch.peakDb, c.levelDb, 1e-9);
    // First, second, middle and last samples show the whole block was converted.
    for (int i : {0, 1, n / 2, n - 1}) EXPECT_DOUBLE_EQ(convertedAt(ch, c.format, i), c.converted) << i;
  }
}

TEST(EmulatorOutput, SixteenBitDitherAddsAtMostOneStep) {
  TEmulatorOutputCh ch;
  const int n = 8192;
  TRandom15 dither(1);
  // Silence gives 0, and 1 only where the draw is 32767.
  ch.clear(n);
  ch.finish(n, 0, false, dither);
  // A generator with the same seed replays the draws finish consumed, one per sample.
  TRandom15 replay(1);
  for (int i = 0; i < n; ++i) ASSERT_EQ(ch.int16At(i), replay.next() == 32767 ? 1 : 0) << i;
  EXPECT_EQ(ch.peakDb, -100);
  // A negative value truncates toward zero after the dither: -2.5 + r/32767.
  std::fill(ch.samples.get(), ch.samples.get() + n, -2.5);
  ch.finish(n, 0, false, dither);
  for (int i = 0; i < n; ++i) ASSERT_TRUE(ch.int16At(i) == -2 || ch.int16At(i) == -1) << i;
  // The top of the range stays in 16 bits.
  std::fill(ch.samples.get(), ch.samples.get() + n, 1e9);
  // 1e9 clips to 32766 before the dither, which adds at most one step.
  ch.finish(n, 0, false, dither);
  for (int i = 0; i < n; ++i) ASSERT_TRUE(ch.int16At(i) == 32766 || ch.int16At(i) == 32767) << i;
}

// ---- the block ----

TEST_F(Emulator, BlockEdgeCases) {
  const int n = 256;
  const std::vector<double> loud(n, 20000.0), quiet(n, 100.0);
  struct Case {
    const char* name;
    // Left input goes to mapL and right input to mapR; 0 leaves that side unmapped.
    int maps[3][2];  // three wires: mapL, mapR (99 = no such driver)
    bool active[3];
    std::vector<double> level;  // expected peakDb of logical channels 1..10, -100 when silent
  };
  const double full = 20 * std::log10(32766.0 / 32767.0);
  // About -4.29 dB for the loud input and -50.31 dB for the quiet one.
  const double l20k = 20 * std::log10(20000.0 / 32767.0), l100 = 20 * std::log10(100.0 / 32767.0);
  std::vector<double> silent(10, -100.0);
  // Expected levels: -100 everywhere except the given 1-based channels.
  auto with = [&](std::initializer_list<std::pair<int, double>> set) {
    std::vector<double> v = silent;
    for (auto [ch, db] : set) v[ch - 1] = db;
    return v;
  };
  // In the shared-channel row, two loud inputs of 20000 add to 40000 and clip to full scale.
  const Case cases[] = {
      {"no drivers", {{99, 99}, {99, 99}, {99, 99}}, {true, true, true}, silent},
      {"maps 11 and -3 are unmapped", {{11, -3}, {99, 99}, {99, 99}}, {true, true, true}, silent},
      {"an inactive driver is not run", {{1, 2}, {99, 99}, {99, 99}}, {false, true, true}, silent},
      {"left and right to their channels", {{1, 2}, {99, 99}, {99, 99}}, {true, true, true}, with({{1, l20k}, {2, l100}})},
      {"two drivers on one channel add before clipping", {{3, 0}, {3, 0}, {99, 99}}, {true, true, true},
       with({{3, full}})},
      {"one side mapped", {{0, 10}, {99, 99}, {99, 99}}, {true, true, true}, with({{10, l100}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new project per row keeps wires from earlier rows out of the engine.
    freshProject();
    for (int k = 0; k < 3; ++k) {
      if (c.maps[k][0] == 99) continue;
      addWire(c.maps[k][0], c.maps[k][1]).dFilt->active = c.active[k];
    }
    // The engine only runs drivers gathered here, so it must follow the wiring.
    engine->collectDrivers();
    block(loud.data(), quiet.data(), n);
    for (int ch = 1; ch <= 10; ++ch) EXPECT_NEAR(engine->output->ch[ch - 1].peakDb, c.level[ch - 1], 1e-9) << ch;
    // Logical channels 11 to 18 stay silent in every row.
    for (int ch = 11; ch <= 18; ++ch) EXPECT_EQ(engine->output->ch[ch - 1].peakDb, -100) << ch;
  }
}

TEST_F(Emulator, AMuteSilencesOneWholeBlockAndKeepsTheMeters) {
  addWire(1, 0);
  engine->collectDrivers();
  const std::vector<double> x = noise(512, 3, 10000);
  block(x.data(), x.data(), 512);
  const double level = engine->output->ch[0].peakDb;
  EXPECT_GT(level, -20);
  // Set while a block runs, or between blocks: the next block is muted whole.
  muteOutputBlock = 1;
  // The block takes the flag and clears it, silencing all 512 samples while peakDb matches the
  // unmuted block of the same input.
  block(x.data(), x.data(), 512);
  EXPECT_EQ(muteOutputBlock, 0);
  EXPECT_DOUBLE_EQ(engine->output->ch[0].peakDb, level);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(channel(1)[i], 0.0) << i;
  block(x.data(), x.data(), 512);
  // The next block passes the input unchanged, so the mute lasted one block only.
  for (int i = 0; i < 512; ++i) ASSERT_DOUBLE_EQ(channel(1)[i], x[i]) << i;
}

TEST_F(Emulator, GainAndFormatAreReadAtEveryBlock) {
  addWire(1, 2);
  engine->collectDrivers();
  const std::vector<double> x(64, 1000.0);
  engine->io->gain = 2.0;
  engine->io->sampleFormat = 3;
  block(x.data(), x.data(), 64);
  // Gain 2 in float gives 2000/32768; then gain 0.5 in int32 gives 500·65536, so both settings are
  // read anew at each block.
  EXPECT_FLOAT_EQ(engine->output->ch[0].floatAt(63), 2000.0f / 32768);
  engine->io->gain = 0.5;
  engine->io->sampleFormat = 2;
  block(x.data(), x.data(), 64);
  EXPECT_EQ(engine->output->ch[1].int32At(0), 500 * 65536);
}

TEST_F(Emulator, BlocksAboveTheBufferSizeAreCut) {
  addWire(1, 0);
  engine->collectDrivers();
  // Neither an oversize nor a negative buffer size makes processBlock produce a level on channel
  // 1.
  engine->io->padsio.bufSize = 20000;
  engine->processBlock();
  engine->io->padsio.bufSize = -5;
  engine->processBlock();
  EXPECT_EQ(engine->output->ch[0].peakDb, -100);
}

TEST_F(Emulator, TheEngineIsTheActiveOneWhileItLives) {
  EXPECT_EQ(activeEmulator.load(), engine.get());
  EXPECT_EQ(form.emulator, engine.get());
  engine.reset();
  EXPECT_EQ(activeEmulator.load(), nullptr);
  EXPECT_EQ(form.emulator, nullptr);
}

TEST_F(Emulator, CollectDriversAsksEveryComponentForItsFilter) {
  TStandInDriver& a = addWire(1, 0);
  // This component has no filter, so collectDrivers skips it and a and b keep their order.
  project->components->append(new TPathOwner(project.get()));  // no filter of its own
  TStandInDriver& b = addWire(2, 0);
  project->components->rebuild();
  engine->collectDrivers();
  ASSERT_EQ(engine->nDrivers, 2);
  EXPECT_EQ(engine->drivers[0], &a);
  EXPECT_EQ(engine->drivers[1], &b);
}

// ---- the design cache ----

TEST_F(Emulator, ASecondDesignWithNothingChangedDesignsNothing) {
  TStandInDriver& fir = addLowPass(1, 2, 2000, 1);
  TStandInDriver& iir = addLowPass(3, 4, 500, 0);
  engine->designFilters();
  // designSerial changes only when a filter is actually designed, so an unchanged serial means the
  // cache skipped the design.
  const int firSerial = fir.dFilt->designSerial, iirSerial = iir.dFilt->designSerial;
  engine->designFilters();
  EXPECT_EQ(fir.dFilt->designSerial, firSerial);
  EXPECT_EQ(iir.dFilt->designSerial, iirSerial);

  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  // Changes stay in place and build on each other; each must force one redesign of both filters.
  const Change changes[] = {
      {"target response", [&] { fir.prot[5] = iir.prot[5] = 0.5; }},
      {"sample rate", [&] { engine->io->fs_ = 48000; }},
      {"grid", [&] { setGrid(20, 20000, 150); }},
      {"causal margin", [&] { engine->io->fftCausalMargin = 256; }},
      {"excess delay", [&] { fir.dFilt->exDelComp = iir.dFilt->exDelComp = 0.001; }},
      {"options", [&] { fir.dFilt->useAmpW = iir.dFilt->useAmpW = true; }},
      {"orders", [&] { fir.dFilt->N_CIRC = 16384, iir.dFilt->N_IIR = 6; }},
      {"cleared cache", [&] { fir.dFilt->clearDesignCache(), iir.dFilt->clearDesignCache(); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.apply();
    // Frequency tables are rebuilt first so rate and grid changes reach the design.
    engine->updateFrequencyTables();
    const int f0 = fir.dFilt->designSerial, i0 = iir.dFilt->designSerial;
    engine->designFilters();
    EXPECT_NE(fir.dFilt->designSerial, f0);
    EXPECT_NE(iir.dFilt->designSerial, i0);
    const int f1 = fir.dFilt->designSerial, i1 = iir.dFilt->designSerial;
    // An immediate second design must hit the cache for the new settings.
    engine->designFilters();
    EXPECT_EQ(fir.dFilt->designSerial, f1);
    EXPECT_EQ(iir.dFilt->designSerial, i1);
  }
}

TEST_F(Emulator, AFirDesignedBeforeTheEngineIsDesignedAgainForItsTaps) {
  TStandInDriver& d = addLowPass(1, 0, 1000, 1);
  // Designed at FS outside the engine, so the cache already matches but the engine has no taps
  // yet.
  d.dFilt->design(FS);
  engine->designFilters();  // the cache alone would skip it and leave the path silent
  const std::vector<double> x = noise(512, 4);
  // The kernel is centred on the causal margin: the second block carries it.
  block(x.data(), x.data(), 512);
  block(x.data(), x.data(), 512);
  // The second block's level shows the redesigned kernel carries signal.
  EXPECT_GT(engine->output->ch[0].peakDb, -40);
}

}  // namespace
}  // namespace trevum::testing
