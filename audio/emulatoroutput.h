#pragma once
// The emulator's 18 output channels: each sums the driver results mapped to
// it, then clips, measures, mutes and converts one block in place for the
// back ends.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/random.h"

namespace trevum {

class TEmulatorOutput {
 public:
  static constexpr int CHANNELS = 18;
  static constexpr int SIZE = 8192;  // frames per block

  class TEmulatorOutputCh {
   public:
    TEmulatorOutputCh();
    TEmulatorOutputCh(const TEmulatorOutputCh&) = delete;
    TEmulatorOutputCh& operator=(const TEmulatorOutputCh&) = delete;

    // Samples 0..n−1 become 0.
    void clear(int n);
    // Clips to ±32766 (a NaN to −32766), takes the level of the positive
    // peak, silences the block when `mute` is set and converts it in place to
    // `sampleFormat` (0 16-bit with dither from `dither`, 1 24-bit, 2 32-bit,
    // 3 float; any other value leaves the doubles).
    void finish(int n, int sampleFormat, bool mute, TRandom15& dither);

    // The converted block through the view of its format: sample i of it.
    std::int16_t int16At(int i) const;
    std::int32_t int24At(int i) const;  // the 32-bit value whose low three bytes go out
    std::int32_t int32At(int i) const;
    float floatAt(int i) const;

    std::unique_ptr<double[]> samples;  // SIZE doubles; the converted views share them
    std::atomic<double> peakDb{-100};   // level of the last block

   private:
    template <class T>
    T viewAt(int i) const;
    template <class T>
    void store(int i, T v);
  };

  TEmulatorOutput() = default;
  TEmulatorOutput(const TEmulatorOutput&) = delete;
  TEmulatorOutput& operator=(const TEmulatorOutput&) = delete;

  TEmulatorOutputCh ch[CHANNELS];
};

using TEmulatorOutputCh = TEmulatorOutput::TEmulatorOutputCh;

// Adds n values of a block into the front of a channel's samples.
void addBlock(double* samples, const double* block, int n);

}  // namespace trevum
