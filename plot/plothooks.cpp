#include "plot/plothooks.h"

#include <utility>

namespace trevum {

namespace {
TPlotDialogHook& penHook() {
  static TPlotDialogHook h;
  return h;
}
TPlotDialogHook& callOutHook() {
  static TPlotDialogHook h;
  return h;
}
}  // namespace

void setPenDialogHook(TPlotDialogHook hook) { penHook() = std::move(hook); }
void setCallOutHook(TPlotDialogHook hook) { callOutHook() = std::move(hook); }
bool openPenDialog(const TPlotDialogRequest& request) { return penHook() && penHook()(request); }
bool openCallOutEditor(const TPlotDialogRequest& request) { return callOutHook() && callOutHook()(request); }

}  // namespace trevum
