#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <ctime>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "audio/emulator.h"
#include "audio/emulatorbackend.h"
#include "model/componentarray.h"
#include "model/dpozefilt.h"
#include "model/fft.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "model/pool.h"

#include "bench/filterform.h"

namespace {

using cplx = std::complex<double>;

// A driver kind of the benchmark's own: one filter on a band-pass response.
class BenchDriver : public trevum::TComponentBase {
 public:
  BenchDriver(trevum::TGenFilter* p, double f1)
      : TComponentBase(trevum::COMP_TS_DRIVER, 2, trevum::COMPONENT_SCALE, p),
        response(trevum::MAX_POINTS, 1.0),
        prot(trevum::MAX_POINTS, 1.0) {
    const double* f = p->settings->freq;
    for (int i = 0; i < trevum::getNumPoints(); ++i) {
      const cplx s(0, f[i] / f1);
      response[i] = 1.0 / (1.0 + 1.4 * s + s * s) * s / (s + 0.05);
    }
    dFilt = new trevum::TDPoZeFilt(this, response.data(), prot.data());
  }
  ~BenchDriver() override { delete dFilt; }
  trevum::TDPoZeFilt* driverFilter() const override { return dFilt; }
  std::vector<cplx> response, prot;
};

// The engine with `paths` drivers: FIR of `taps` taps, or IIR of order 30
// when taps is 0; each path on two of the ten channels.
struct Engine : FilterForm {
  std::unique_ptr<trevum::TEmulator> engine;

  Engine(int paths, int taps, int fs, int frames) : FilterForm(fs / 2.0) {
    engine = std::make_unique<trevum::TEmulator>(&form);
    engine->io->fs_ = fs;
    engine->io->waveAccess = 1;
    engine->io->padsio.bufSize = frames;
    engine->io->sampleFormat = 2;
    engine->updateFrequencyTables();
    for (int p = 0; p < paths; ++p) {
      auto* d = new BenchDriver(project.get(), 100.0 * (p + 1));
      d->dFilt->filterType = taps > 0 ? 1 : 0;
      d->dFilt->N_CIRC = std::max(taps, 8192);
      d->dFilt->N_IIR = 30;
      d->dFilt->mapL = p % 10 + 1;
      d->dFilt->mapR = (p + 5) % 10 + 1;
      project->components->append(d);
    }
    project->components->rebuild();
    for (int i = 0; i < frames; ++i) {
      engine->io->inL[i] = 3000 * std::sin(0.01 * i);
      engine->io->inR[i] = 3000 * std::cos(0.013 * i);
    }
  }
  void redesign() {
    for (int i = 0; i < engine->nDrivers; ++i) engine->drivers[i]->driverFilter()->clearDesignCache();
    engine->designFilters();
  }
};

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Writes over twice the last-level cache.
struct CacheFlush {
  std::vector<char> junk;
  CacheFlush() {
    long llc = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (llc <= 0) llc = 32L << 20;
    junk.resize(2 * static_cast<std::size_t>(llc));
  }
  void operator()() {
    for (std::size_t i = 0; i < junk.size(); i += 64) junk[i] = static_cast<char>(junk[i] + 1);
    benchmark::ClobberMemory();
  }
};

// One block of range(2) frames at range(1) Hz over range(0) paths of
// range(3) taps (0: IIR of order 30); range(4) 1 with cold caches. The
// counters give the share of one core the block takes of its real time, as
// mean and 99.9th percentile, by wall time (load_) and by the thread's
// processor time (cpu_).
void BM_EmulatorBlock(benchmark::State& state) {
  const int paths = static_cast<int>(state.range(0)), fs = static_cast<int>(state.range(1));
  const int frames = static_cast<int>(state.range(2)), taps = static_cast<int>(state.range(3));
  const bool cold = state.range(4) != 0;
  Engine e(paths, taps, fs, frames);
  e.engine->designFilters();
  CacheFlush flush;
  // Wall time, and the thread's own processor time, which a busy machine's
  // preemptions leave out.
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    if (cold) flush();
    const double c0 = threadSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    e.engine->processBlock();
    const auto t1 = std::chrono::steady_clock::now();
    cpu.push_back(threadSeconds() - c0);
    wall.push_back(std::chrono::duration<double>(t1 - t0).count());
    state.SetIterationTime(wall.back());
  }
  const double period = static_cast<double>(frames) / fs;
  auto share = [&](std::vector<double>& t, const std::string& name) {
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double s : t) sum += s;
    state.counters[name + "_mean"] = sum / t.size() / period;
    state.counters[name + "_p99"] = t[std::min(t.size() - 1, t.size() * 99 / 100)] / period;
    state.counters[name + "_p999"] = t[std::min(t.size() - 1, t.size() * 999 / 1000)] / period;
  };
  share(wall, "load");
  share(cpu, "cpu");
}
BENCHMARK(BM_EmulatorBlock)
    ->Args({10, 96000, 512, 65536, 0})
    ->Args({10, 96000, 512, 65536, 1})
    ->Args({10, 48000, 1024, 0, 0})
    ->Args({10, 48000, 1024, 0, 1})
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

// Designing the filters of range(0) paths of range(1) taps (0: IIR of order 30).
void BM_EmulatorDesign(benchmark::State& state) {
  Engine e(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 96000, 512);
  for (auto _ : state) e.redesign();
}
BENCHMARK(BM_EmulatorDesign)->Args({10, 65536})->Args({10, 0})->Unit(benchmark::kMillisecond);

}  // namespace

// The 96 kHz case as a real stream: 10 FIR paths of 65536 taps, 512 frames, on
// a JACK server the caller runs, e.g.
//   jackd --no-realtime -n bench -d dummy -r 96000 -p 512 &
//   JACK_DEFAULT_SERVER=bench TREVUM_STREAM_SECONDS=600 trevum_bench --benchmark_filter=EmulatorJackStream
// (ten minutes by default). Reports the library's processor load (mean and
// largest of samples every 100 ms), the callbacks flagged with an under- or
// overflow and the server's xruns.
struct XrunCounter {
  jack_client_t* client = jack_client_open("trevum-bench-xruns", JackNoStartServer, nullptr);
  std::atomic<long> xruns{0};
  XrunCounter() {
    if (!client) return;
    jack_set_xrun_callback(
        client, [](void* self) { return ++static_cast<XrunCounter*>(self)->xruns, 0; }, this);
    jack_activate(client);
  }
  ~XrunCounter() {
    if (client) jack_client_close(client);
  }
};

void BM_EmulatorJackStream(benchmark::State& state) {
  const char* env = std::getenv("TREVUM_STREAM_SECONDS");
  const double seconds = env ? std::atof(env) : 600;
  if (Pa_Initialize() != paNoError) return state.SkipWithError("audio library did not start");
  {
    XrunCounter xruns;
    if (!xruns.client) {
      Pa_Terminate();
      return state.SkipWithError("no JACK server");
    }
    Engine e(10, 65536, 96000, 512);
    trevum::TEmulatorInOut& io = *e.engine->io;
    io.waveAccess = 2;
    io.emulatorInput = 2;
    io.paasio.bufSize = 512;
    e.engine->updateFrequencyTables();
    e.engine->designFilters();
    double sum = 0, largest = 0;
    long samples = 0;
    for (auto _ : state) {
      io.start();
      if (!io.isRunning()) {
        state.SkipWithError("stream did not open");
        break;
      }
      xruns.xruns = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
      while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double load = e.engine->audio->cpuLoad();
        sum += load;
        largest = std::max(largest, load);
        ++samples;
      }
      state.counters["flagged_blocks"] = static_cast<double>(e.engine->audio->flaggedBlocks.load());
      state.counters["server_xruns"] = static_cast<double>(xruns.xruns.load());
      io.stop();
    }
    state.counters["load_mean"] = samples ? sum / samples : 0;
    state.counters["load_max"] = largest;
  }
  Pa_Terminate();
}
BENCHMARK(BM_EmulatorJackStream)->Iterations(1)->Unit(benchmark::kSecond);
