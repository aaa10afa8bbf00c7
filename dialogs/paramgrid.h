#pragma once
// The parameter grid of the box-side windows and of the editors that list
// parameters: three columns (name, value, unit) with an optimise box left of
// each row. The value column stays selected; a double click in it asks for
// the value popup, a right-button release over a row for the bounds popup,
// and Left or Right steps the value, after which the project is solved and
// redrawn at once, without a message to the main window.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/stringgrid.h"

class QTableWidget;

namespace trevum {

class TICheckBox;

class TParamGrid : public QWidget {
 public:
  static constexpr int ROW_HEIGHT = 15;
  static constexpr int BOX_WIDTH = 16;

  // What the owning window does for the grid.
  struct Actions {
    // Steps the row's parameter for the key and recomputes its component;
    // false when nothing stepped.
    std::function<bool(int row, int key)> step;
    // After a step: marks the project modified and runs the member's own
    // follow-up (dependent values, pictures).
    std::function<void(int row)> stepped;
    // Refills the grid from the model.
    std::function<void()> refresh;
    // The popups of a row at a screen point; true when one was opened.
    std::function<bool(int row, QPoint at)> valuePopup;
    std::function<bool(int row, QPoint at)> boundsPopup;
    // Solves the project and redraws its views at once.
    std::function<void()> solve;
  };

  // `boxes` optimise boxes (hidden until shown), each notifying `window`
  // with WM_VALUE_CHANGED and `boxCode` (a grid without boxes needs none).
  TParamGrid(QWidget* parent, int rows, int boxes, QObject* window, std::uint32_t boxCode = 0);

  void setRows(int n);
  int rows() const;
  // The first rows() rows of `grid`; box i bound to boxes[i] and shown as it
  // says (boxes may be null: all hidden). Column 1 is selected.
  void fill(const TStringGrid& grid, const TGridBox* boxes);
  // Row 0 as a fixed title row: the column titles, never selected.
  void setTitleRow();
  int currentRow() const;
  int currentColumn() const;
  void setCurrent(int row, int col);
  // The screen position of a cell's top-left corner.
  QPoint cellOnScreen(int row, int col) const;

  // ---- events of the grid ----
  void componentListClick();
  void componentListDblClick(int row, int col);
  // True when the key stepped a value (and is consumed).
  bool componentListKeyDown(int key);
  void componentListMouseUp(Qt::MouseButton button, QPoint at);

  Actions actions;
  QTableWidget* componentList = nullptr;
  std::vector<TICheckBox*> optCb;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void place();
};

}  // namespace trevum
