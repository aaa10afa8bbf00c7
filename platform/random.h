#pragma once
// The program's one random generator: 0 to 32767 like the Windows C library,
// the range every random draw of the program assumes. Seeded once at start.
#include <cstdint>

namespace trevum {

constexpr int RAND_MAX_15 = 32767;
void seedRandom(std::uint32_t seed);
int random15();
// count draws of random15 in a row, in one step of the shared state.
void random15Run(int* out, int count);

// One step of the generator: the next state from the last.
constexpr std::uint32_t randomStep(std::uint32_t x) { return x * 214013u + 2531011u; }
constexpr int randomValue(std::uint32_t x) { return int((x >> 16) & 0x7fff); }

// The same sequence for one thread's own use (the audio thread's dither and
// noise), apart from the program's generator.
class TRandom15 {
 public:
  explicit TRandom15(std::uint32_t seed = 1) : x_(seed) {}
  int next() {
    x_ = randomStep(x_);
    return randomValue(x_);
  }

 private:
  std::uint32_t x_;
};

}  // namespace trevum
