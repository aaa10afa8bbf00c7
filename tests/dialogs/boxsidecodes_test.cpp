// The change codes of the box-side windows, the group windows and the group
// wizard: each window tests what it receives as bits, so every code it
// receives is one bit of its own, apart from the codes it handles alike on
// purpose (a box's Optimize and the group window's go the popup's way).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "model/changecodes.h"

namespace trevum::testing {
namespace {

struct WindowCodes {
  const char* window;
  std::vector<std::uint32_t> codes;
};

TEST(BoxSideCodes, EachWindowsCodesAreBitsOfTheirOwn) {
  const std::vector<WindowCodes> windows = {
      {"box", {CHANGE_BOX_SHOW, CHANGE_POPUP_VALUE, CHANGE_BOXSIDE_OPT_BOX, CHANGE_REFRESH}},
      {"port", {CHANGE_PORT_EDIT, CHANGE_POPUP_VALUE, CHANGE_PORT_NONLIN, CHANGE_BOXSIDE_OPT_BOX, CHANGE_REFRESH}},
      {"passive radiator",
       {CHANGE_ABR_EDIT, CHANGE_POPUP_VALUE, CHANGE_ABR_NONLIN, CHANGE_BOXSIDE_OPT_BOX, CHANGE_REFRESH}},
      {"horn", {CHANGE_HORN_SHAPE, CHANGE_POPUP_VALUE, CHANGE_BOXSIDE_OPT_BOX, CHANGE_REFRESH}},
      {"box load", {CHANGE_BOXL_SHOW, CHANGE_BOXL_COEFF, CHANGE_REFRESH}},
      {"radiation", {CHANGE_RAD_EDIT, CHANGE_RAD_PLACE, CHANGE_REFRESH}},
      {"baffle", {CHANGE_BAFFLE_EDIT, CHANGE_REFRESH}},
      {"advanced box",
       {CHANGE_POPUP_VALUE, CHANGE_ADVBOX_EXTRA, CHANGE_ADVBOX_OPT, CHANGE_BOXSIDE_OPT_BOX, CHANGE_REFRESH}},
      {"group properties", {CHANGE_GROUP_SHOW, CHANGE_POPUP_VALUE, CHANGE_REFRESH}},
      {"group wizard", {CHANGE_POPUP_VALUE, CHANGE_REFRESH}},
  };
  for (const WindowCodes& w : windows) {
    SCOPED_TRACE(w.window);
    std::uint32_t seen = 0;
    for (std::uint32_t code : w.codes) {
      EXPECT_EQ(std::popcount(code), 1) << std::hex << code;
      EXPECT_EQ(seen & code, 0u) << std::hex << code;
      seen |= code;
    }
  }
  // Handled as a popup's value on purpose.
  EXPECT_EQ(CHANGE_BOX_OPT, CHANGE_POPUP_VALUE);
  EXPECT_EQ(CHANGE_GROUP_OPT, CHANGE_POPUP_VALUE);
}

}  // namespace
}  // namespace trevum::testing
