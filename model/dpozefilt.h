#pragma once
// The digital filter of one loudspeaker path for the live crossover emulator:
// a chain of first- and second-order IIR sections or a long FIR run by
// uniformly partitioned overlap-save, designed from the path's simulated
// response and run block by block on the audio thread.
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/globals.h"

namespace trevum {

class TComponentBase;
class TCurve;
class TDPoZeFiltList;
class TEmulatorInOut;
class TEmulatorServices;
class TFFT;
class TMainFormBase;
class TextFile;

// One section: c0, c1 and two states (s1, s2) per channel.
struct TFiltSection {
  double c0 = 0;
  double c1 = 0;
  double sL[2] = {0, 0};
  double sR[2] = {0, 0};
  int order = 1;
};

struct TSectionChain {
  static constexpr int MAX_SECTIONS = 30;
  int count = 0;
  TFiltSection sections[MAX_SECTIONS];
};

// The FIR's partition length for the back end's block size: a power of two
// of at least twice the block, within what the hop buffers and a FIR of
// firLength (twice its taps) hold.
int partitionLength(const TEmulatorInOut& io, int firLength);

// Delays n samples of `out` by d (< TDPoZeFilt::LINE_SIZE) through a ring of
// TDPoZeFilt::LINE_SIZE samples, written from position pos.
void runDelayRing(double* line, double* out, int n, int d, int pos);

// Section operations.
void sectionFromRealRoot(TFiltSection& s, double x);
// The pair r and conj(r).
void sectionFromComplexRoot(TFiltSection& s, std::complex<double> r);
void clearSection(TFiltSection& s);
void makeChain(TSectionChain& c);
void clearChain(TSectionChain& c);
// Roots in the given order; a complex root pairs with the next one when that
// is its conjugate, and a lone complex root counts by its real part (the last
// root excepted, which still makes a pair). At most MAX_SECTIONS sections.
void buildChain(TSectionChain& c, const std::complex<double>* roots, int n);
// 1/(1 + c0 z^-1 + c1 z^-2) per section; the first section reads the inputs,
// the others work in place on the outputs. Inputs and outputs may alias.
void runDenominatorChain(TSectionChain& c, const double* inL, double* outL, const double* inR, double* outR, int n);
// (1 + c0 z^-1 + c1 z^-2) per section in place, then the gain (skipped when exactly 1).
void runNumeratorChain(TSectionChain& c, double* l, double* r, int n, double gain);

// What the last full design was made from. A design whose inputs all match
// it skips its work; a cleared rate (0) forces the next design to run.
struct TDesignCache {
  int fs = 0;
  int nPoints = 0;
  int filterType = -1;
  int order = 0;  // the IIR order, or the FIR's partition length
  int circ = 0;
  int options = 0;  // useIter, useAmpW, useDS as bits
  int causalMargin = 0;
  double exDelComp = 0;
  std::uint64_t targetSum = 0;  // checksums of the target response and of the grid
  std::uint64_t gridSum = 0;
  bool operator==(const TDesignCache&) const = default;
};

// The buffers one FIR design works in: the main window's shared ones, or a
// design thread's own. target, spectrum, impulse and achieved hold twice
// MAX_CIRC values, staging one partition; target may share impulse's storage
// and achieved spectrum's.
struct TFirWork {
  std::complex<double>* target = nullptr;    // the target on the transform's bins
  std::complex<double>* spectrum = nullptr;  // the kernel's spectrum times the target
  std::complex<double>* impulse = nullptr;
  std::complex<double>* achieved = nullptr;  // the impulse's spectrum
  std::complex<double>* staging = nullptr;
};

class TDPoZeFilt {
 public:
  static constexpr int MAX_ORDER = 30;
  static constexpr int LINE_SIZE = 10240;     // IIR output delay line and FIR hop buffers
  static constexpr int BUFFER_SIZE = 131072;  // pool buffers and shared work buffers
  static constexpr int MIN_CIRC = 8192;
  static constexpr int MAX_CIRC = 65536;

  // The work buffers and the pool are reached through the owner's main
  // window; without one the filter keeps buffers of its own.
  TDPoZeFilt(TComponentBase* owner, std::complex<double>* response, std::complex<double>* protFactor);
  TDPoZeFilt(const TDPoZeFilt&) = delete;
  TDPoZeFilt& operator=(const TDPoZeFilt&) = delete;
  ~TDPoZeFilt();

  void setDefaults();
  void setCurveNames(std::string_view name);
  // When active, appends the target and the achieved curve at count and
  // raises it by 2 (nothing when that would pass capacity).
  void addMagnitudeCurves(TCurve** curves, int& count, int capacity = 100);
  void addPhaseCurves(TCurve** curves, int& count, int capacity = 100);

  void resetState();
  // One block of n stereo frames with input gain g. Audio thread: it
  // allocates nothing, locks nothing and touches no file. Inputs and outputs
  // may be the same arrays.
  void process(const double* inL, double* outL, const double* inR, double* outR, int n, double g);

  // The "DFilter" block, inside the owner's block.
  void save(TextFile& f);
  // Reads the block when line holds "DFilter"; false (nothing read) otherwise.
  bool load(std::string& line, TextFile& f);

  // Designs the filter for sample rate fs from the owner's path response;
  // nothing happens when the inputs match the last design's.
  void design(int fs);
  // The same with a FIR's work in the given buffers, so that threads of their
  // own can design FIRs of different filters at once (the results are those
  // of design(fs) to the bit). An IIR design works in the engine's shared
  // tables whatever the buffers: it runs alone.
  void design(int fs, const TFirWork& work);
  void clearDesignCache() { designCache.fs = 0; }
  // Makes process() able to run a FIR: borrows the partitions and the
  // frequency-domain delay line (2 MB each) and has the next design fill the
  // partitions. The emulator convolves the design's taps itself, so a filter
  // takes these only when something runs it. User-interface thread.
  void useFirRunner();

  // N_CIRC as the FIR can take it: a power of two from MIN_CIRC to MAX_CIRC.
  static int snapCirc(int n);

  // ---- fields ----
  bool isFree = false;  // the pool may lend it
  std::unique_ptr<double[]> delayLineL;
  std::unique_ptr<double[]> delayLineR;
  // Hop buffers of the FIR for blocks that are not whole hops: right half first, then left.
  std::unique_ptr<double[]> pendingOut;
  std::unique_ptr<double[]> pendingIn;
  int pendingPos = 0;
  TComponentBase* owner;
  std::complex<double>* response;    // not owned
  std::complex<double>* protFactor;  // not owned
  std::unique_ptr<std::complex<double>[]> delayFactors;
  TSectionChain poleChain;
  TSectionChain zeroChain;
  double maxTargetMag = 0;
  int maxTargetIndex = -1;
  double targetMag[MAX_POINTS] = {};
  double targetPhase[MAX_POINTS] = {};
  double achievedMag[MAX_POINTS] = {};
  double achievedPhase[MAX_POINTS] = {};
  std::uint8_t filterType = 1;  // 0 IIR, otherwise circular convolution
  bool active = true;
  double delay = 0;  // µs
  double scale = 1.0;
  bool protNet = false;
  int prot_NetFreq = 500;
  double exDelComp = 0;  // s
  double Rres = 0;
  double Lind = 0;
  double Ccap = 0;
  int mapL = 0;
  int mapR = 0;
  int N_IIR = 8;  // IIR order, or the FIR's partition length after a FIR design
  bool useIter = false;
  bool useAmpW = false;
  bool useDS = false;
  double aCoeff[MAX_ORDER] = {};
  double bCoeff[MAX_ORDER] = {};
  int N_CIRC = 8192;
  // Shared work buffers of the main window (BUFFER_SIZE complex values each).
  std::complex<double>* fftIn = nullptr;
  std::complex<double>* accu = nullptr;
  std::complex<double>* targetSpectrum = nullptr;
  std::complex<double>* impulse = nullptr;
  std::complex<double>* kernelSpectrum = nullptr;
  std::complex<double>* staging = nullptr;
  // The FIR runner's buffers (BUFFER_SIZE complex values each), null until useFirRunner.
  std::complex<double>* partitions = nullptr;
  int partitionsBufSlot = -1;
  std::complex<double>* fdl = nullptr;
  int fdlBufSlot = -1;
  int fdlSlot = 0;
  std::unique_ptr<double[]> overlapL;
  std::unique_ptr<double[]> overlapR;
  std::unique_ptr<TCurve> targetMagCurve;
  std::unique_ptr<TCurve> achievedMagCurve;
  std::unique_ptr<TCurve> targetPhaseCurve;
  std::unique_ptr<TCurve> achievedPhaseCurve;
  // Design bookkeeping: the partition length and the transform length of the
  // FIR the partitions hold (-1 and 0 until a FIR design).
  int firPartition = -1;
  int firLength = 0;
  TDesignCache designCache;
  // Changes whenever the coefficients or partitions may have changed: a full
  // design, a load, new defaults. The emulator engine takes its copies anew then.
  int designSerial = 0;

 private:
  TMainFormBase* form() const;
  void fetchWorkBuffers(TMainFormBase* mf);
  void clearFirState();
  void runHop(TFFT& fft, const double* inL, const double* inR, double* outL, double* outR);
  void processFir(const double* inL, double* outL, const double* inR, double* outR, int n, double g);
  void outputDelay(double* outL, double* outR, int n, int d);
  // Chains from the stored coefficients of an order-n filter.
  void rebuildChains(int n);
  // The design's two ways; T is the target response on the grid.
  void designFir(int fs, const std::complex<double>* T, int nPoints, const TFirWork& work);
  void designIir(int fs, const std::complex<double>* T, int nPoints);
  // scale · Π zero sections / Π pole sections at grid point i (full-rate table).
  std::complex<double> chainResponse(const TEmulatorServices& em, int i) const;

  TDPoZeFiltList* pool_ = nullptr;  // where the runner's two 2-MB buffers came from
  std::unique_ptr<std::complex<double>[]> ownPartitions_;
  std::unique_ptr<std::complex<double>[]> ownFdl_;
  double firGain_ = 0;        // the input gain the hop runs with
  bool firBuffered_ = false;  // blocks go through the hop buffers (one hop of latency)
  int delayPos_ = 0;          // write position in the IIR delay lines
};

}  // namespace trevum
