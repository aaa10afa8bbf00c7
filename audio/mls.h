#pragma once
// Maximum-length sequences and their fast Hadamard deconvolution. Every buffer
// is sized for the longest sequence (order 16) once, so a measurement never
// allocates.
#include <cstdint>
#include <vector>

namespace trevum {

constexpr int MLS_MIN_ORDER = 12;
constexpr int MLS_MAX_ORDER = 16;
constexpr int MLS_MAX_LENGTH = 1 << MLS_MAX_ORDER;  // 65536
// Played after the period, so the response dies away before the output stops.
constexpr int MLS_TAIL = 512;
// The callback exchanges whole blocks of up to this many frames.
constexpr int MAX_FRAMES_PER_BUFFER = 4096;
// One period, the silent tail and one whole block that may start inside it.
constexpr int EXCITATION_LENGTH = MLS_MAX_LENGTH + MLS_TAIL + MAX_FRAMES_PER_BUFFER;
constexpr int MLS_LEVEL = 30000;

// Feedback taps per order (row n), each row ending at the first -1.
extern const int MLS_TAPS[25][4];

// Fills bits (MLS_MAX_LENGTH words, bit j in word j/32) and levels
// (+30000 for a 0 bit, -30000 for a 1 bit) for the order; returns the period
// 2^order - 1, or 0 for an order outside 2..24 or above the buffers.
int generateMls(int order, std::uint32_t* bits, std::int16_t* levels);

// Unnormalised in-place transform of n = 2^k values.
void fastHadamardTransform(double* data, int n);

// The sequence of one order with its permutation tables and the excitation.
struct TMlsSequence {
  TMlsSequence();

  int order = 0;
  std::vector<std::uint32_t> bits;  // MLS_MAX_LENGTH words
  std::vector<std::int16_t> levels;
  std::vector<std::int32_t> p1, p2;  // input and output permutations
  std::vector<double> work;
  std::vector<std::int16_t> excitation;  // EXCITATION_LENGTH samples

  bool bit(int j) const { return (bits[j >> 5] >> (j & 31)) & 1u; }
  // Generates the order's sequence, builds both tables and the excitation.
  // An order outside MLS_MIN_ORDER..MLS_MAX_ORDER is refused (false).
  bool prepare(int order);
  // Replaces data[0..2^order - 2] by the impulse response of the prepared
  // order; peak receives the largest magnitude (0 when all are 0). With
  // noScale the result keeps the factor 2^order.
  void deconvolve(double& peak, double* data, bool noScale);
};

}  // namespace trevum
