#pragma once
// What the windows of the transfer-function block and of the biquad block
// share: the parameter grid with its 17 optimise boxes, the nickname, the
// biquad's coefficient list with its structure picture, the rate field under
// the global-rate switch, and the grid's keys and clicks. Every change goes
// straight into the block; the window recomputes it and tells the main window.
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>

#include "model/stringgrid.h"
#include "platform/messages.h"
#include "model/mainformbase.h"
#include "widgets/placecontrols.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace trevum {

class TEditNum;
class TICheckBox;
class TMainFormBase;
class TResponseBlock;

class TBlockWindow : public QWidget, public MessageReceiver {
 public:
  static constexpr int GRID_ROWS = 17;

  ~TBlockWindow() override;

  virtual void fillGrid() = 0;
  virtual void valueChanged(std::uint32_t code) = 0;
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  void markModified();
  // PostMessage of WM_VALUE_CHANGED with these bits to the main window.
  void post(std::uint32_t bits);

  // ---- event handlers ----
  void nickNameChange();
  void componentListClick();
  void componentListDblClick(int row, int col);
  // True when the key was handled (and consumed).
  bool componentListKeyDown(int key);
  // The right button over a row: that row's bounds popup, reporting here.
  void componentListMouseUp(Qt::MouseButton button, QPoint at);

  std::array<TGridBox, GRID_BOXES> gridBoxes{};
  std::array<TICheckBox*, GRID_BOXES> boxes{};
  // Cleared while a popup of the grid is being opened.
  bool keepNotify = false;
  bool ready = false;

  QLineEdit* nickName = nullptr;
  TICheckBox* bypass = nullptr;
  TICheckBox* opt = nullptr;
  QGroupBox* groupC = nullptr;
  QTableWidget* componentList = nullptr;
  QGroupBox* groupB = nullptr;
  QLabel *foPre = nullptr, *foUnit = nullptr;
  TEditNum* fo = nullptr;
  TICheckBox* useGlobalFs = nullptr;
  QGroupBox* groupF = nullptr;
  QComboBox *biQuadType = nullptr, *biQuadN = nullptr;
  QLabel* biQuadNLabel = nullptr;
  QPlainTextEdit* biQuadCoeff = nullptr;
  QLabel *biQuadImage1 = nullptr, *biQuadImage2 = nullptr;

 protected:
  TBlockWindow(QWidget* owner, int top, int left, TResponseBlock* block, QSize client);

  // The nickname edit at `at`, showing the block's.
  void makeNickName(QRect at);
  // groupC in `parent`: the grid and the boxes beside its rows (CHANGE_BLOCK_OPT_BOX).
  void makeGrid(QWidget* parent, int height);
  // groupB in `parent`: the rate field (CHANGE_BLOCK_VALUE, up to maxRate) with its global-rate switch.
  void makeRateGroup(QWidget* parent, double maxRate);
  // groupF in `parent`: the first `types` biquad sub-types and the order list.
  void makeBiquadGroup(QWidget* parent, QRect at, int types);
  // The coefficient list and the two structure pictures in `group`.
  void makeCoefficientList(QWidget* group, QRect list, QPoint picture);
  // The block's rows into the grid and the boxes, column 1 selected.
  void fillGridRows();
  // g, then b[1..n] and a[1..n]; the picture of the first- or second-order structure.
  void showCoefficients(double g, const double* b, const double* a, bool firstOrder);
  // Three columns at the saved widths, `height` pixels, its group 10 higher.
  void showThreeColumns(int height);
  // Rows `pitch` pixels high, the optimise boxes beside them.
  void setRowPitch(int pitch);
  // The rate field of a digital kind: locked on the project's rate under the global switch.
  void showRate(TEditNum* fo, bool global);
  TMainFormBase* mainForm() const;
  void recomputeBlock();

  // The row's bounds popup, described; false when the row has none.
  virtual bool boundsPopup(int row, TParamPopup& r) = 0;

  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

  TResponseBlock* const rblock;
  bool detached() const { return detached_; }
  int savedWidths[3] = {57, 62, 27};

 private:
  QPoint cellOnScreen(int row, int col) const;
  // At close: the block forgets this window and its popups close. A closed
  // window is freed later and may outlive its block, so it never touches the
  // block again.
  void detach();
  bool detached_ = false;
  int rowPitch_ = 18;
};

// The pictures beside the coefficient list: a biquad of order 1 or 2 as
// direct form I (gain g, delays, feed-forward b and feedback a).
QPixmap biquadStructure(int order);

}  // namespace trevum
