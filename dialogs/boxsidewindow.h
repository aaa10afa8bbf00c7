#pragma once
// What the windows of the box-side kinds add to the component-window frame:
// the parameter grid wired to the component's rows (its popups report here
// while the window is open), the refresh of grid and hidden response list,
// a nickname change that renames the component's curves, the warning of a
// nonlinear model the project does not run, and at close the grid's popups
// going with the window.
#include <cstdint>
#include <functional>

#include "dialogs/componentdialog.h"
#include "model/fieldrecord.h"

namespace trevum {

class TBoxComponentBase;
class TGenFilter;
class TParamGrid;

class TBoxSideWindow : public TComponentDialog {
 public:
  void nickNameChange() override;
  // Refills the grid from the component and selects the value column.
  virtual void refreshGrid();

  TParamGrid* grid = nullptr;

 protected:
  TBoxSideWindow(QWidget* owner, int top, int left, TComponentBase* component, const char* caption);

  // The nickname field at `at` with its hint (none when null).
  void makeNickName(QRect at, const char* hint);
  // The grid at `at` with `boxes` optimise boxes, wired to the box-side
  // component's rows; the component reports its popups here while open.
  void makeGrid(QPoint at, int rows, int boxes);
  // The response check list: filled, enabled by the optimise mark, never shown.
  void makeOptList();
  // The component as the grid lists it; null once the window let go of it.
  TBoxComponentBase* boxSide() const;
  // A nonlinear model switched on while the project's is off: says where to
  // switch that on; the component's switch stays on.
  void warnIfNonLinOff(bool switchedOn);

  // A grid step of the row, its own follow-up, and what a popup of the row sets first.
  virtual bool gridStep(int row, int key);
  virtual void gridStepped(int row) {}
  virtual void beforeGridPopup(int row) {}
  // The boxes shown beside the grid's rows (rows from 0).
  virtual bool optBoxShown(int row) const { return true; }
  // At close, while the component is still there.
  virtual void closing() {}

  // Whether a nickname change renames the component's curves.
  bool renamesCurves = true;

  void closeEvent(QCloseEvent* e) override;
};

// The grid's rows from the component's parameters, row i parameter i; box i
// bound to that parameter's optimise flag and shown where `boxShown` says.
void fillParamGrid(TParamGrid& grid, TBoxComponentBase& b, const std::function<bool(int)>& boxShown);
// A nonlinear model switched on while the project's is off: says where to
// switch that on.
void warnNonLinOff(const TComponentBase* c, bool switchedOn);

// The port's loss and end-correction fields and the passive radiator's Xmax,
// as their own windows and the advanced box editor show them; the name, the
// bound value (null: bound later), the code and the place are the window's.
TFieldRecord portLossField(const char* name, double* value, std::uint32_t code, TFieldPlace at);
TFieldRecord portEcmField(const char* name, double* value, std::uint32_t code, TFieldPlace at);
TFieldRecord abrXmaxField(const char* name, double* value, std::uint32_t code, TFieldPlace at);

}  // namespace trevum
