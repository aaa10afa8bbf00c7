#pragma once
// The code every component and block window takes with WM_VALUE_CHANGED
// besides its own controls' codes: the optimizer sends it after each step, and
// the window shows its bound values again.
#include <cstdint>

namespace trevum {

constexpr std::uint32_t CHANGE_REFRESH = 0x200;

}  // namespace trevum
