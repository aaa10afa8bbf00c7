#pragma once
// The emulator's own FIR convolution: non-uniformly partitioned overlap-save.
// The first partitions are one hop long, so a block of whole hops leaves with
// no latency; each later size is four times the one before and starts at tap
// 2·size − hop, so the work of one of its chunks can be spread over the hops
// of the next chunk. The input's spectra are made once and serve every path.
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace trevum {

class TFFT;

struct TConvSegment {
  int size = 0;    // partition length Q (a multiple of the hop)
  int count = 0;   // partitions of this length
  int offset = 0;  // first tap
  bool operator==(const TConvSegment&) const = default;
};

struct TConvLayout {
  static constexpr int MAX_SEGMENTS = 10;
  static constexpr int MAX_SIZE = 16384;  // the largest partition
  int hop = 0;
  int taps = 0;  // taps the partitions cover at least
  int nSegments = 0;
  TConvSegment seg[MAX_SEGMENTS];
  bool operator==(const TConvLayout&) const = default;

  // Partitions for `taps` taps beginning with one `hop` long (a power of two
  // from 1 to MAX_SIZE).
  static TConvLayout make(int hop, int taps);
};

// The partition spectra of one tap set (read-only once made).
struct TConvKernel {
  std::uint64_t id = 0;  // unique per kernel made
  TConvLayout layout;
  int count[TConvLayout::MAX_SEGMENTS] = {};  // partitions used, up to the layout's
  // Per segment, count × (Q + 1) bins: the lower half of each partition's
  // 2Q-point spectrum (the taps are real, the rest follows by symmetry),
  // scaled by 1/2Q for the unnormalised inverse transform.
  std::vector<std::complex<double>> spectra[TConvLayout::MAX_SEGMENTS];

  // User-interface thread: transforms the n taps.
  static std::unique_ptr<TConvKernel> make(const TConvLayout& layout, const double* taps, int n, TFFT& fft);
};

// The input side shared by every path: the hops taken, each segment's
// spectra, and the work buffers of the paths. Audio thread only, once published.
class TConvInput {
 public:
  explicit TConvInput(const TConvLayout& layout);
  TConvInput(const TConvInput&) = delete;
  TConvInput& operator=(const TConvInput&) = delete;

  // Takes one hop of input, left in the real and right in the imaginary
  // part, and transforms every chunk it completes.
  void push(const std::complex<double>* u, TFFT& fft);

  struct Segment {
    std::vector<std::complex<double>> frame;  // the last two chunks, 2Q
    std::vector<std::complex<double>> ring;   // the spectra of the last `count` chunks
    long long chunks = 0;                     // chunks completed
  };

  const TConvLayout layout;
  long long hops = 0;
  Segment seg[TConvLayout::MAX_SEGMENTS];
  // Work buffers of the paths' transforms (2·MAX_SIZE each).
  std::vector<std::complex<double>> spectrum;
  std::vector<std::complex<double>> time;
  // Blocks that are not whole hops gather their input here and hand out each
  // path's previous hop: one hop of latency from the first such block on.
  bool gathering = false;
  int gathered = 0;
  std::vector<std::complex<double>> gather;  // one hop, scaled and packed
};

// The running part of one FIR path: its output of later segments, computed
// ahead and handed out hop by hop. Audio thread only, once published.
class TConvRunner {
 public:
  // `slot` spreads the paths over the hops of a chunk.
  TConvRunner(const TConvLayout& layout, int slot);
  TConvRunner(const TConvRunner&) = delete;
  TConvRunner& operator=(const TConvRunner&) = delete;

  // The path's output for the hop just pushed into `in`: B samples each.
  void hop(TConvInput& in, const TConvKernel& k, TFFT& fft, double* outL, double* outR);

  const int slot;
  std::vector<std::complex<double>> pending[TConvLayout::MAX_SEGMENTS];  // two chunks of output, 2Q
  std::vector<double> heldL, heldR;  // the hop handed out while gathering
  // Per segment the last chunk worked on and the kernel it was worked with.
  long long computed[TConvLayout::MAX_SEGMENTS];
  std::uint64_t computedWith[TConvLayout::MAX_SEGMENTS] = {};

 private:
  // spectrum = Σ_k H_k·X_(J−k) over the kernel's partitions of segment s.
  void accumulate(TConvInput& in, const TConvKernel& k, int s, long long J);
};

}  // namespace trevum
