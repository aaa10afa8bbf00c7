/*
 * Checks that the string grid keeps three columns a row, grows to the highest row written and
 * drops writes outside its bounds, and that a grid box shows once bound to a flag and keeps it
 * when hidden.
 */
#include "model/stringgrid.h"

#include <gtest/gtest.h>

namespace trevum {
namespace {

TEST(StringGrid, KeepsThreeTextsARowAndIgnoresCellsOutside) {
  TStringGrid g;
  g.setCell(2, 4, "Hz");
  // Writing row 4 makes five rows, counting from 0.
  EXPECT_EQ(g.rowCount(), 5);
  EXPECT_EQ(g.cell(2, 4), "Hz");
  EXPECT_EQ(g.cell(0, 4), "");
  // Column 3 and row MAX_ROWS lie one past each limit, so none of these writes lands or adds rows.
  for (auto [col, row] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, TStringGrid::MAX_ROWS}}) g.setCell(col, row, "x");
  EXPECT_EQ(g.rowCount(), 5);
  EXPECT_EQ(g.cell(3, 0), "");
  EXPECT_EQ(g.cell(0, 99), "");
}

TEST(StringGrid, ABoxShowsOnceBoundAndKeepsItsFlagWhenHidden) {
  bool flag = false;
  TGridBox b;
  EXPECT_FALSE(b.visible);
  b.bind(flag);
  EXPECT_TRUE(b.visible);
  b.hide();
  EXPECT_FALSE(b.visible);
  EXPECT_EQ(b.ref, &flag);
}

}  // namespace
}  // namespace trevum
