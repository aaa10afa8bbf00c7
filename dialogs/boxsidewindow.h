#pragma once
// What the windows of the box-side kinds share: the component they edit in
// place, the building flag, the nickname field, the posts to the main window,
// the parameter grid wired to the component's rows, the hidden response list,
// the component's notify window and the main window's editor slot while open,
// and the closing rule (a closed window forgets the model and its popups go).
#include <QWidget>
#include <cstdint>

#include "platform/messages.h"

class QLineEdit;
class QListWidget;

namespace trevum {

class TBoxComponentBase;
class TComponentBase;
class TGenFilter;
class TMainFormBase;
class TParamGrid;

class TBoxSideWindow : public QWidget, public MessageReceiver {
 public:
  static constexpr std::uint32_t CHANGE_ALL = 0xffff;
  // The code of the grid's optimise boxes.
  static constexpr std::uint32_t OPT_BOX_CODE = 0x100;

  ~TBoxSideWindow() override;

  virtual void onValueChanged(std::uint32_t code) = 0;
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  // The nickname field's change (outside the build).
  virtual void nickNameChange();
  // Refills the grid from the component and selects the value column.
  virtual void refreshGrid();

  void markModified();
  // WM_VALUE_CHANGED with these bits to the main window.
  void post(std::uint32_t bits);
  // The component over its project's grid.
  void recompute();
  TMainFormBase* mainForm() const;
  TGenFilter* project() const;
  bool closed() const { return closed_; }

  bool building = false;
  QLineEdit* nickName = nullptr;
  TParamGrid* grid = nullptr;
  QListWidget* optList = nullptr;

 protected:
  TBoxSideWindow(QWidget* owner, int top, int left, TComponentBase* component, const char* caption);

  // The nickname field at `at`, showing the component's (no edit).
  void makeNickName(QRect at, const char* hint);
  // The grid at `at` with `boxes` optimise boxes, wired to the box-side
  // component's rows; the component reports its popups here while open.
  void makeGrid(QPoint at, int rows, int boxes);
  // The component as the grid lists it (the windows with a grid edit a box-side kind).
  TBoxComponentBase* box() const;
  // The response check list, built and enabled by the optimise mark, never shown.
  void makeOptList();
  // Closes the window the main window's editor slot holds and takes the slot.
  void takeEditorSlot();
  // A nonlinear model switched on while the project's is off: says where to
  // switch that on; the component's switch stays on.
  void warnIfNonLinOff(bool switchedOn);

  // A grid step of the row, its own follow-up, and what a popup of the row sets first.
  virtual bool gridStep(int row, int key);
  virtual void gridStepped(int row) {}
  virtual void beforeGridPopup(int row) {}
  virtual bool gridValuePopup(int row, QPoint at);
  virtual bool gridBoundsPopup(int row, QPoint at);
  // The boxes shown beside the grid's rows (rows from 0).
  virtual bool optBoxShown(int row) const { return true; }
  // At close, besides the frame's rule.
  virtual void closing() {}

  // Whether a nickname change renames the component's curves.
  bool renamesCurves = true;
  TComponentBase* const component_;

  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The component forgets this window, the slots are cleared, the popups
  // close; from then on the window leaves the model alone.
  void detach();
  bool closed_ = false;
};

}  // namespace trevum
