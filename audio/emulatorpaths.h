#pragma once
// What the audio thread runs: the driver paths of one published state, each
// with its own copies of the filter, so a redesign, reset or rebuild on the
// user-interface thread never touches what a running block reads.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/dpozefilt.h"

namespace trevum {

class TConvInput;
class TConvRunner;
class TFFT;
struct TConvKernel;

// The IIR sections of one path with their running state and output delay.
class TEmulatorIir {
 public:
  // Copies the filter's chains and gain; the running state starts cleared.
  explicit TEmulatorIir(const TDPoZeFilt& f);
  TEmulatorIir(const TEmulatorIir&) = delete;
  TEmulatorIir& operator=(const TEmulatorIir&) = delete;

  // As the filter's own run: sections, gain scale·g, then the output delay
  // max(0, n − margin − 4) on the mapped sides.
  void run(const double* inL, const double* inR, double* outL, double* outR, int n, double g, int margin, bool left,
           bool right);

 private:
  TSectionChain poles_;
  TSectionChain zeros_;
  double scale_ = 1;
  std::unique_ptr<double[]> lineL_;
  std::unique_ptr<double[]> lineR_;
  int pos_ = 0;
};

// One emulated driver in a published state.
struct TEmulatorRoute {
  TEmulatorIir* iir = nullptr;  // either this
  TConvRunner* fir = nullptr;   // or this with its kernel
  const TConvKernel* kernel = nullptr;
  int mapL = 0;  // logical channel 1..10, 0 none
  int mapR = 0;
};

// Everything one block reads, built beside the running state and published
// whole; freed once the audio thread has left it.
struct TEmulatorState {
  std::uint64_t serial = 0;
  std::vector<TEmulatorRoute> routes;
  TConvInput* input = nullptr;  // with a FIR route
  TFFT* fft = nullptr;
  // Owners of what the routes point to; dropped on the user-interface thread.
  std::vector<std::shared_ptr<const void>> keep;
};

}  // namespace trevum
