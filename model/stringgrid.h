#pragma once
// The parameter grid that components fill for the block windows and the
// group editor, without its widget: rows of three texts (name, value, unit),
// and the optimise boxes beside the rows, each bound to a parameter's flag.
// The windows copy both into their controls.
#include <array>
#include <string>
#include <vector>

namespace trevum {

class TStringGrid {
 public:
  static constexpr int COLUMNS = 3;
  // Rows beyond this are not kept (a row number read from nowhere sane).
  static constexpr int MAX_ROWS = 100000;

  // A cell outside the columns or the rows kept is ignored.
  void setCell(int col, int row, const std::string& text);
  // Empty for a cell never written.
  const std::string& cell(int col, int row) const;
  int rowCount() const { return static_cast<int>(rows_.size()); }
  void clear() { rows_.clear(); }

 private:
  std::vector<std::array<std::string, COLUMNS>> rows_;
};

// One optimise box beside a grid row: the flag it edits and whether it shows.
struct TGridBox {
  bool* ref = nullptr;
  bool visible = false;
  void bind(bool& flag) {
    ref = &flag;
    visible = true;
  }
  void hide() { visible = false; }
};
// The boxes a block window keeps beside its grid.
constexpr int GRID_BOXES = 17;

}  // namespace trevum
