/*
 * Holds the shared generator state in a relaxed atomic, starting at 1. Each draw loads, steps and
 * stores it, and random15Run steps a local copy count times before one store.
 */
#include "platform/random.h"

#include <atomic>

namespace trevum {
namespace {
std::atomic<std::uint32_t> state{1};
}

void seedRandom(std::uint32_t seed) { state.store(seed, std::memory_order_relaxed); }

int random15() {
  std::uint32_t x = state.load(std::memory_order_relaxed);
  x = randomStep(x);
  state.store(x, std::memory_order_relaxed);
  return randomValue(x);
}

void random15Run(int* out, int count) {
  std::uint32_t x = state.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i) {
    x = randomStep(x);
    out[i] = randomValue(x);
  }
  state.store(x, std::memory_order_relaxed);
}

}  // namespace trevum
