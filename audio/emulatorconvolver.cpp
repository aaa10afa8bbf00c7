/*
 * Splits a tap set into partitions, turns them into spectra, and convolves a packed stereo input
 * with them one hop at a time. TConvLayout::make picks the partition sizes, and TConvKernel::make
 * transforms the taps to fit that layout. For each hop, TConvInput::push must run first: it stores
 * the input and transforms each chunk it completes. After that, each path's TConvRunner::hop adds
 * up its kernel's partitions against the stored input spectra. Segment 0 is worked and heard in
 * the same hop. Larger segments are worked once per chunk, at a hop chosen by the path's slot, and
 * are handed out during the following chunk. Every runner reuses the input's spectrum and time
 * buffers as scratch.
 */
#include "audio/emulatorconvolver.h"

#include <algorithm>
#include <atomic>

#include "model/constants.h"
#include "model/fft.h"

namespace trevum {


TConvLayout TConvLayout::make(int hop, int taps) {
  TConvLayout l;
  l.hop = hop;
  l.taps = taps;
  // With a hop out of range or no taps, the layout has no segments, so every later loop over
  // segments runs zero times and paths output silence.
  if (hop < 1 || hop > MAX_SIZE || taps < 1) return l;
  int q = hop, d = 0;
  while (d < taps && l.nSegments < MAX_SEGMENTS) {
    // Partitions of size q still needed to reach `taps`, rounded up.
    const int left = (taps - d + q - 1) / q;
    const int next = 4 * q;
    const bool last = next > MAX_SIZE || l.nSegments == MAX_SEGMENTS - 1;
    // Enough of this size that the next one starts at 2·next − hop.
    const int count = last ? left : std::min(left, std::max(1, (2 * next - hop - d + q - 1) / q));
    l.seg[l.nSegments++] = {q, count, d};
    d += count * q;
    q = next;
  }
  // The covered count is rounded up to whole partitions; in the example above it becomes 12224.
  l.taps = d;
  return l;
}

std::unique_ptr<TConvKernel> TConvKernel::make(const TConvLayout& layout, const double* taps, int n, TFFT& fft) {
  // The counter is pre-incremented, so ids start at 1. Two kernels with equal taps still differ,
  // and runners compare ids to notice a replaced kernel.
  static std::atomic<std::uint64_t> made{0};
  auto k = std::make_unique<TConvKernel>();
  k->id = ++made;
  k->layout = layout;
  std::vector<cplx> in, out;
  for (int s = 0; s < layout.nSegments; ++s) {
    const TConvSegment& g = layout.seg[s];
    const int q = g.size;
    // Partitions that actually hold taps. With n = 500 in the example layout, this gives 7, then
    // 1, then 0, because the truncated quotient of a negative numerator is 0.
    k->count[s] = std::clamp((n - g.offset + q - 1) / q, 0, g.count);
    k->spectra[s].assign(static_cast<std::size_t>(k->count[s]) * (q + 1), cplx(0, 0));
    // The upper half stays zero. This padding to 2Q lets overlap-save discard the circular wrap in
    // the first half of each inverse transform.
    in.assign(2 * q, cplx(0, 0));
    out.resize(2 * q);
    for (int p = 0; p < k->count[s]; ++p) {
      const int first = g.offset + p * q;
      // The 1/2Q factor cancels the unnormalised inverse transform.
      for (int i = 0; i < q; ++i) in[i] = first + i < n ? taps[first + i] / (2.0 * q) : 0.0;
      fft.transformDirect(in.data(), out.data(), 2 * q, false);
      // Only bins 0..Q are kept; accumulate rebuilds the upper bins as conjugates.
      std::copy(out.begin(), out.begin() + q + 1, k->spectra[s].begin() + static_cast<std::ptrdiff_t>(p) * (q + 1));
    }
  }
  return k;
}

// The spectrum and time buffers are sized for the largest partition, so any segment's transform
// fits in them.
TConvInput::TConvInput(const TConvLayout& layout)
    : layout(layout),
      spectrum(2 * TConvLayout::MAX_SIZE),
      time(2 * TConvLayout::MAX_SIZE),
      gather(std::max(layout.hop, 1)) {
  for (int s = 0; s < layout.nSegments; ++s) {
    const TConvSegment& g = layout.seg[s];
    seg[s].frame.assign(2 * g.size, cplx(0, 0));
    seg[s].ring.assign(static_cast<std::size_t>(g.count) * 2 * g.size, cplx(0, 0));
  }
}

void TConvInput::push(const cplx* u, TFFT& fft) {
  const int b = layout.hop;
  for (int s = 0; s < layout.nSegments; ++s) {
    const int q = layout.seg[s].size, r = q / b;
    Segment& g = seg[s];
    // Where this hop falls within the segment's current chunk, which is r = q / b hops long.
    const int at = static_cast<int>(hops % r) * b;
    std::copy(u, u + b, g.frame.begin() + q + at);
    // The chunk is not full yet. For segment 0, r is 1, so every hop completes a chunk.
    if (at + b < q) continue;
    // The ring holds `count` spectra, and the oldest slot is overwritten.
    const long long slot = g.chunks % layout.seg[s].count;
    fft.transformDirect(g.frame.data(), g.ring.data() + slot * 2 * q, 2 * q, false);
    // The chunk just finished becomes the older half of the next 2Q frame.
    std::copy(g.frame.begin() + q, g.frame.end(), g.frame.begin());
    ++g.chunks;
  }
  // This is incremented only after all segments, so every segment sees the same hop count.
  ++hops;
}

TConvRunner::TConvRunner(const TConvLayout& layout, int slot)
    : slot(slot), heldL(std::max(layout.hop, 1)), heldR(std::max(layout.hop, 1)) {
  // -1 marks that no chunk has been worked yet.
  std::fill(computed, computed + TConvLayout::MAX_SEGMENTS, -1LL);
  // Segment 0 is heard in the hop it is worked, so it needs no pending buffer.
  for (int s = 1; s < layout.nSegments; ++s) pending[s].assign(2 * layout.seg[s].size, cplx(0, 0));
}

void TConvRunner::accumulate(TConvInput& in, const TConvKernel& k, int s, long long J) {
  const int q = in.layout.seg[s].size, ringCount = in.layout.seg[s].count;
  double* y = reinterpret_cast<double*>(in.spectrum.data());
  std::fill(y, y + 4 * q, 0.0);
  const double* ring = reinterpret_cast<const double*>(in.seg[s].ring.data());
  const double* spectra = reinterpret_cast<const double*>(k.spectra[s].data());
  // Chunks before J − p = 0 were never pushed. Since k.count[s] never exceeds the ring's count, J
  // − p is still in the ring.
  for (int p = 0; p < k.count[s] && J - p >= 0; ++p) {
    // Each ring slot holds 2q complex values, which is 4q doubles.
    const double* x = ring + ((J - p) % ringCount) * 4 * q;
    const double* h = spectra + static_cast<std::ptrdiff_t>(p) * 2 * (q + 1);
    // Written out: std::complex's product checks for NaN and calls the library.
    y[0] += h[0] * x[0] - h[1] * x[1];
    y[1] += h[0] * x[1] + h[1] * x[0];
    // Bin q, like bin 0, is its own partner in the spectrum, so it takes a single product.
    y[2 * q] += h[2 * q] * x[2 * q] - h[2 * q + 1] * x[2 * q + 1];
    y[2 * q + 1] += h[2 * q] * x[2 * q + 1] + h[2 * q + 1] * x[2 * q];
    for (int m = 1; m < q; ++m) {
      const double hr = h[2 * m], hi = h[2 * m + 1];
      y[2 * m] += hr * x[2 * m] - hi * x[2 * m + 1];
      y[2 * m + 1] += hr * x[2 * m + 1] + hi * x[2 * m];
      // The upper bin takes the conjugate partition value.
      const int u = 2 * (2 * q - m);
      y[u] += hr * x[u] + hi * x[u + 1];
      y[u + 1] += hr * x[u + 1] - hi * x[u];
    }
  }
}

void TConvRunner::hop(TConvInput& in, const TConvKernel& k, TFFT& fft, double* outL, double* outR) {
  const int b = in.layout.hop;
  // The index of the hop that push just added, so push must come first.
  const long long h = in.hops - 1;
  std::fill(outL, outL + b, 0.0);
  std::fill(outR, outR + b, 0.0);
  for (int s = 0; s < in.layout.nSegments; ++s) {
    const int q = in.layout.seg[s].size, r = q / b;
    const long long J = in.seg[s].chunks - 1;  // the last chunk completed
    if (s == 0) {
      // One hop long: its chunk is complete now and is heard at once.
      if (k.count[0] == 0 || J < 0) continue;
      accumulate(in, k, 0, J);
      fft.transformDirect(in.spectrum.data(), in.time.data(), 2 * q, true);
      for (int i = 0; i < b; ++i) {
        // The kernel is real, so the packed channels come back apart: left in the real part and
        // right in the imaginary part.
        outL[i] += in.time[q + i].real();
        outR[i] += in.time[q + i].imag();
      }
      continue;
    }
    // Hop `stage` of the chunk after J: the path's turn to work on J comes
    // once, while chunk J − 1 (ready since) is handed out. A chunk worked
    // with a kernel since replaced is worked again at once, so a new kernel
    // is heard whole after one chunk of the largest partition.
    const int stage = static_cast<int>((h + 1) % r);
    // Example with q = 256 and b = 64 (r = 4): the hop that completes J has stage 0. Slot 3 works
    // J at once, and slot 0 works it at stage 1.
    const bool due = stage == (slot + 1) % r || (computed[s] == J && computedWith[s] != k.id);
    if (J >= 0 && due) {
      computed[s] = J;
      computedWith[s] = k.id;
      // J's output goes into half J & 1, while the other half, holding J − 1's output, is being
      // handed out. Reworking a chunk therefore does not disturb the current hops.
      cplx* dst = pending[s].data() + (J & 1) * q;
      if (k.count[s] > 0) {
        accumulate(in, k, s, J);
        fft.transformDirect(in.spectrum.data(), in.time.data(), 2 * q, true);
        std::copy(in.time.begin() + q, in.time.begin() + 2 * q, dst);
      } else {
        // A kernel with no taps in this segment writes zeros, so the output of an earlier kernel
        // does not linger.
        std::fill(dst, dst + q, cplx(0, 0));
      }
    }
    // Before any chunk is worked, pending is still zero, so the segment adds silence.
    const cplx* src = pending[s].data() + ((J + 1) & 1) * q + static_cast<std::ptrdiff_t>(stage) * b;
    for (int i = 0; i < b; ++i) {
      outL[i] += src[i].real();
      outR[i] += src[i].imag();
    }
  }
}

}  // namespace trevum
