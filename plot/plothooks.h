#pragma once
// Dialogs a plot opens from a click: the pen dialog on a legend marker and the
// call-out editor on the call-out box. The windows layer registers them; with
// none registered a click opens nothing.
#include <functional>

#include "platform/canvas.h"
#include "platform/messages.h"

class QObject;

namespace trevum {

struct TPlotDialogRequest {
  QObject* owner = nullptr;  // owner of the dialog
  HWND notifyWindow;         // told of a change
  QObject* control = nullptr;  // the image clicked; `at` is in its pixels
  TPoint at;
  TPen* pen = nullptr;    // the pen dialog's pen
  char* text = nullptr;   // the call-out editor's text
  int textSize = 0;       // its buffer's size, the terminating zero included
};

// Each answers whether the dialog was shown; both are modal.
using TPlotDialogHook = std::function<bool(const TPlotDialogRequest&)>;
void setPenDialogHook(TPlotDialogHook hook);
void setCallOutHook(TPlotDialogHook hook);
bool openPenDialog(const TPlotDialogRequest& request);
bool openCallOutEditor(const TPlotDialogRequest& request);

}  // namespace trevum
