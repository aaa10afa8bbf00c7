#pragma once
// The program's one random generator: 0 to 32767 like the Windows C library,
// the range every random draw of the program assumes. Seeded once at start.
#include <cstdint>

namespace trevum {

constexpr int RAND_MAX_15 = 32767;
void seedRandom(std::uint32_t seed);
int random15();

}  // namespace trevum
