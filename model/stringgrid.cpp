/*
 * Keeps the grid's texts, adding rows when a cell past the end is written, and gives a shared
 * empty text for any cell not held.
 */
#include "model/stringgrid.h"

namespace trevum {

void TStringGrid::setCell(int col, int row, const std::string& text) {
  if (col < 0 || col >= COLUMNS || row < 0 || row >= MAX_ROWS) return;
  // Writing row 4 into a two-row grid adds rows 2 to 4, with their other cells empty.
  if (row >= rowCount()) rows_.resize(static_cast<std::size_t>(row) + 1);
  rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
}

const std::string& TStringGrid::cell(int col, int row) const {
  static const std::string empty;
  if (col < 0 || col >= COLUMNS || row < 0 || row >= rowCount()) return empty;
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

}  // namespace trevum
