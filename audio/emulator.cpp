#include "audio/emulator.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/emulatorbackend.h"
#include "audio/emulatorconvolver.h"
#include "audio/emulatorpaths.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/dpozefilt.h"
#include "model/genfilter.h"
#include "model/mainformbase.h"
#include "platform/audiothread.h"
#include "platform/parallel.h"

namespace trevum {

std::atomic<TEmulator*> activeEmulator{nullptr};
std::atomic<std::uint8_t> muteOutputBlock{0};

namespace {
// How long pause waits for a block to leave the old state.
constexpr int PAUSE_WAIT_MS = 2000;

int checkedMap(int m) { return m >= 1 && m <= TEmulator::MAPPED_CHANNELS ? m : 0; }
}  // namespace

TEmulator::TEmulator(TMainFormBase* mainForm)
    : TEmulatorServices(mainForm),
      output(std::make_unique<TEmulatorOutput>()),
      outL(std::make_unique<double[]>(MAX_BLOCK)),
      outR(std::make_unique<double[]>(MAX_BLOCK)),
      packed_(std::make_unique<std::complex<double>[]>(TConvLayout::MAX_SIZE)) {
  copies_.reserve(MAX_DRIVERS);
  if (mainForm) {
    auto streams = std::make_unique<TEmulatorAudio>(*io, mainForm->projectLock);
    audio = streams.get();
    io->streams = std::move(streams);
  }
  if (mainForm && !mainForm->emulator) mainForm->emulator = this;
  activeEmulator.store(this);
}

TEmulator::~TEmulator() {
  // No stream outlives the engine it calls.
  io->stop();
  TEmulator* self = this;
  activeEmulator.compare_exchange_strong(self, nullptr);
  // A block still running keeps what it reads until it has left.
  pause();
  if (!reclaim()) {
    // An audio thread that never came back: leave its state rather than free it under it.
    for (TRetired& r : retired_) static_cast<void>(r.state.release());
  }
  if (mainForm && mainForm->emulator == this) mainForm->emulator = nullptr;
}

// ---- the driver list and the copies (user-interface thread) ----

void TEmulator::listDrivers() {
  nDrivers = 0;
  TGenFilter* p = mainForm ? mainForm->currentProject : nullptr;
  if (!p || !p->components) return;
  for (TComponentBase* c : p->components->all) {
    if (nDrivers == MAX_DRIVERS) break;
    if (c && c->driverFilter()) drivers[nDrivers++] = c;
  }
}

void TEmulator::collectDrivers() {
  listDrivers();
  publishDrivers();
}

TEmulator::TPathCopy& TEmulator::copyOf(const TDPoZeFilt* f) {
  for (TPathCopy& c : copies_)
    if (c.filter == f) return c;
  copies_.push_back({});
  copies_.back().filter = f;
  return copies_.back();
}

void TEmulator::designFilters() {
  listDrivers();
  const int fs = io->sampleRate();
  ensureInput();
  // IIR designs share the engine's tables and go one after the other; the
  // FIR designs touch nothing of each other and share the threads below.
  std::vector<TDPoZeFilt*> firFilters;
  for (int i = 0; i < nDrivers; ++i) {
    TDPoZeFilt* f = drivers[i]->driverFilter();
    copyOf(f);
    if (f->filterType == 0)
      f->design(fs);
    else
      firFilters.push_back(f);
  }
  // Every copy is made: the references stay valid while the designs run.
  std::vector<TFirPath> firs;
  for (TDPoZeFilt* f : firFilters) firs.push_back({f, &copyOf(f)});
  designFirs(firs, fs);
  publishDrivers();
}

void TEmulator::designFir(const TFirPath& p, int fs, const TFirWork& work) {
  TDPoZeFilt& f = *p.filter;
  TPathCopy& c = *p.copy;
  const int before = f.designSerial;
  f.design(fs, work);
  // A FIR whose design was skipped while the engine lacks its taps is designed again.
  if (f.designSerial == before && c.tapsSerial != before) {
    f.clearDesignCache();
    f.design(fs, work);
  }
  if (f.designSerial == before || f.firPartition < 2 || !work.impulse) return;
  // The taps, with the transforms' scale, before the buffers serve another design.
  const int length = f.firLength, n = length / 2;
  c.taps.resize(n);
  for (int k = 0; k < n; ++k) c.taps[k] = work.impulse[k].real() / length;
  c.tapsSerial = f.designSerial;
  if (mainForm->fft && input_) {
    c.kernel = TConvKernel::make(input_->layout, c.taps.data(), n, *mainForm->fft);
    c.kernelSerial = c.tapsSerial;
  }
}

void TEmulator::designFirs(const std::vector<TFirPath>& firs, int fs) {
  if (firs.empty() || !mainForm) return;
  // Each design works on one path's filter and copy with buffers of its own
  // and reads only what nothing changes meanwhile (settings, grid, responses,
  // the kernels behind their lock). The calling thread works in the main
  // window's shared buffers.
  const TMainFormBase& mf = *mainForm;
  const TFirWork shared{mf.fftx[2], mf.fftx[4], mf.fftx[3], mf.fftx[1], mf.fftx[5]};
  std::size_t length = 0;
  for (const TFirPath& p : firs) length = std::max<std::size_t>(length, 2 * TDPoZeFilt::snapCirc(p.filter->N_CIRC));
  const std::size_t workers = workersFor(firs.size());
  if (designBuffers_.size() < workers - 1) designBuffers_.resize(workers - 1);
  parallelFor(firs.size(), workers, [&](std::size_t i, std::size_t worker) {
    TFirWork w = shared;
    if (worker > 0) {
      // Kept for the next designs, which an edit asks for again at once. Two
      // transforms and one partition: the target shares the impulse's
      // storage, the achieved spectrum the kernel's.
      TDesignBuffer& own = designBuffers_[worker - 1];
      if (own.length < length) {
        own.data.reset();
        own.data = std::make_unique<cplx[]>(2 * length + 2 * TDPoZeFilt::LINE_SIZE);
        own.length = length;
      }
      cplx* d = own.data.get();
      const std::size_t L = own.length;
      w = {d + L, d, d + L, d, d + 2 * L};
    }
    designFir(firs[i], fs, w);
  });
}

void TEmulator::ensureInput() {
  // The first partitions are as long as the back end's block.
  const int hop = partitionLength(*io, 2 * TDPoZeFilt::MAX_CIRC) / 2;
  if (!input_ || input_->layout.hop != hop) {
    input_ = std::make_shared<TConvInput>(TConvLayout::make(hop, TDPoZeFilt::MAX_CIRC));
    for (TPathCopy& c : copies_) c.fir.reset();
  }
}

int TEmulator::freeSlot() const {
  for (int s = 0;; ++s) {
    bool used = false;
    for (const TPathCopy& c : copies_) used = used || (c.fir && c.fir->slot == s);
    if (!used) return s;
  }
}

void TEmulator::publishDrivers() {
  if (paused_) return;
  auto s = std::make_unique<TEmulatorState>();
  s->fft = mainForm ? mainForm->fft : nullptr;

  // Copies of filters that left the list go with the next reclaim.
  std::erase_if(copies_, [&](const TPathCopy& c) {
    for (int i = 0; i < nDrivers; ++i)
      if (drivers[i]->driverFilter() == c.filter) return false;
    return true;
  });
  ensureInput();

  bool anyFir = false;
  for (int i = 0; i < nDrivers; ++i) {
    const TDPoZeFilt* f = drivers[i]->driverFilter();
    TPathCopy& c = copyOf(f);
    TEmulatorRoute r;
    r.mapL = checkedMap(f->mapL);
    r.mapR = checkedMap(f->mapR);
    const bool runs = f->active && (r.mapL || r.mapR);
    if (f->filterType == 0) {
      c.fir.reset();
      c.kernel.reset();
      // A new design starts from cleared sections; a path left out keeps its state.
      if (!c.iir || c.iirSerial != f->designSerial) {
        c.iir = std::make_shared<TEmulatorIir>(*f);
        c.iirSerial = f->designSerial;
      }
      if (!runs) continue;
      r.iir = c.iir.get();
      s->keep.push_back(c.iir);
    } else {
      c.iir.reset();
      if (c.tapsSerial != f->designSerial) c.taps.clear();
      if (c.taps.empty()) {
        c.kernel.reset();
      } else if (s->fft && (!c.kernel || c.kernelSerial != c.tapsSerial || !(c.kernel->layout == input_->layout))) {
        c.kernel = TConvKernel::make(input_->layout, c.taps.data(), static_cast<int>(c.taps.size()), *s->fft);
        c.kernelSerial = c.tapsSerial;
      }
      // A new kernel runs on the path's running state: the input history
      // stays and the later partitions finish what they began.
      if (!runs || !c.kernel) {
        c.fir.reset();
        continue;
      }
      if (!c.fir) c.fir = std::make_shared<TConvRunner>(input_->layout, freeSlot());
      r.fir = c.fir.get();
      r.kernel = c.kernel.get();
      s->keep.push_back(c.fir);
      s->keep.push_back(c.kernel);
      anyFir = true;
    }
    s->routes.push_back(r);
  }
  if (anyFir) {
    s->input = input_.get();
    s->keep.push_back(input_);
  }
  publish(std::move(s));
}

// ---- hand-over ----

void TEmulator::publish(std::unique_ptr<TEmulatorState> s) {
  s->serial = ++serial_;
  state_.exchange(s.get());
  // Read after the exchange: a block that may hold the old state has raised
  // the epoch to this odd value before it loaded the state.
  const std::uint64_t e = blockEpoch_.load();
  if (published_) retired_.push_back({std::move(published_), e});
  published_ = std::move(s);
  reclaim();
}

bool TEmulator::reclaim() {
  const std::uint64_t now = blockEpoch_.load();
  std::erase_if(retired_, [&](const TRetired& r) { return (r.epoch & 1) == 0 || now != r.epoch; });
  return retired_.empty();
}

void TEmulator::pause() {
  if (io->streams) io->streams->pauseStream();
  paused_ = true;
  publish(std::make_unique<TEmulatorState>());
  // Bounded: a stalled audio thread keeps the old state alive, never freed under it.
  for (int i = 0; i < PAUSE_WAIT_MS && !reclaim(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TEmulator::resume() {
  paused_ = false;
  // The project may have changed: the paths start from cleared running state.
  resetPaths();
  if (io->streams) io->streams->resumeStream();
}

void TEmulator::resetPaths() {
  for (TPathCopy& c : copies_) {
    c.iir.reset();
    c.fir.reset();
  }
  input_.reset();
  collectDrivers();
}

const std::vector<double>& TEmulator::firTaps(const TDPoZeFilt* f) const {
  static const std::vector<double> none;
  for (const TPathCopy& c : copies_)
    if (c.filter == f) return c.taps;
  return none;
}

// ---- one block (audio thread) ----

void TEmulator::route(const TEmulatorRoute& r, const double* l, const double* rr, int at, int n) {
  if (r.mapL) addBlock(output->ch[r.mapL - 1].samples.get() + at, l, n);
  if (r.mapR) addBlock(output->ch[r.mapR - 1].samples.get() + at, rr, n);
}

void TEmulator::runFir(const TEmulatorState& st, const double* inL, const double* inR, int n, double g) {
  TConvInput& in = *st.input;
  TFFT& fft = *st.fft;
  const int b = in.layout.hop;
  if (b < 1) return;
  if (!in.gathering && n % b != 0) {
    in.gathering = true;
    in.gathered = 0;
  }
  if (!in.gathering) {
    for (int a = 0; a < n; a += b) {
      for (int i = 0; i < b; ++i) packed_[i] = {g * inL[a + i], g * inR[a + i]};
      in.push(packed_.get(), fft);
      for (const TEmulatorRoute& r : st.routes) {
        if (!r.fir) continue;
        r.fir->hop(in, *r.kernel, fft, outL.get(), outR.get());
        route(r, outL.get(), outR.get(), a, b);
      }
    }
    return;
  }
  int i = 0;
  while (i < n) {
    const int chunk = std::min(b - in.gathered, n - i);
    for (int k = 0; k < chunk; ++k) in.gather[in.gathered + k] = {g * inL[i + k], g * inR[i + k]};
    for (const TEmulatorRoute& r : st.routes)
      if (r.fir) route(r, r.fir->heldL.data() + in.gathered, r.fir->heldR.data() + in.gathered, i, chunk);
    in.gathered += chunk;
    i += chunk;
    if (in.gathered < b) continue;
    in.push(in.gather.data(), fft);
    for (const TEmulatorRoute& r : st.routes)
      if (r.fir) r.fir->hop(in, *r.kernel, fft, r.fir->heldL.data(), r.fir->heldR.data());
    in.gathered = 0;
  }
}

void TEmulator::processBlock() {
  TAudioThreadMark mark;
  blockEpoch_.fetch_add(1);
  const TEmulatorState* st = state_.load();
  const int n = std::clamp(io->blockSize(), 0, MAX_BLOCK);
  // One whole block per setting, whenever in a block it was set.
  const bool mute = muteOutputBlock.exchange(0) != 0;
  const double g = io->gain.load(std::memory_order_relaxed);
  const int margin = io->fftCausalMargin.load(std::memory_order_relaxed);
  const int format = io->sampleFormat.load(std::memory_order_relaxed);
  const double* inL = io->inL;
  const double* inR = io->inR;

  for (TEmulatorOutputCh& c : output->ch) c.clear(n);
  if (st && inL && inR) {
    if (st->input && st->fft) runFir(*st, inL, inR, n, g);
    for (const TEmulatorRoute& r : st->routes) {
      if (!r.iir) continue;
      r.iir->run(inL, inR, outL.get(), outR.get(), n, g, margin, r.mapL != 0, r.mapR != 0);
      route(r, outL.get(), outR.get(), 0, n);
    }
    lastBlockState_.store(st->serial, std::memory_order_release);
  }
  for (TEmulatorOutputCh& c : output->ch) c.finish(n, format, mute, dither_);
  blockEpoch_.fetch_add(1);
}

}  // namespace trevum
