#pragma once
// The value popup: a small borderless box with one numeric edit over the
// place of a click, bound to the quick value of a component (as its kind
// describes it), or to one parameter record.
// A committed value is written into the model at once; the popup then
// recomputes what depends on it and tells the main window (or the window of
// the parameter's grid) to refresh. Closing commits once more and frees the
// popup; from then on it never touches what it edited. Return commits and
// keeps it open (or closes it where the opener asks); Tab commits and closes
// it, as a click elsewhere does; Escape closes it and changes nothing.
#include <QPoint>
#include <QWidget>

#include "model/mainformbase.h"
#include "platform/messages.h"

class QLabel;

namespace trevum {

class TComp;
class TComponentBase;
class TEditNum;
struct TQuickValue;

class TCompDialog : public QWidget, public MessageReceiver {
 public:
  // The popup of the component's quick value (as the kind describes it).
  TCompDialog(QWidget* owner, int top, int left, TComponentBase* c);
  TCompDialog(QWidget* owner, int mode, double largeStep, double smallStep, TComp* p, int top, int left);

  // The popup of a component's quick value, or null for a kind without one.
  static TCompDialog* forComponent(QWidget* owner, TComponentBase* c, int top, int left);
  // A parameter grid's value popup as the request describes it.
  static TCompDialog* forParameter(QWidget* owner, const TParamPopup& r);

  // A committed value (CHANGE_POPUP_EDIT) or the set-up (0, while building).
  void valueChanged(unsigned w);
  // Leaving: commits the typed text and refreshes once more, then lets go of
  // the edited value. Runs once; closing the popup runs it, but for Escape,
  // which leaves without taking the typed text.
  void Deactivate();
  void FormMouseDown(Qt::MouseButton button);

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  TComp* param = nullptr;
  TComponentBase* component = nullptr;
  bool building = false;
  // Told of each committed value: a parameter popup's window (instead of the
  // main window), or the window listing a component's value (CHANGE_REFRESH,
  // besides the main window).
  HWND notifyWindow;
  // The grid row told to notifyWindow with each change.
  int row = 0;
  // Return leaves the popup as Tab does; otherwise it commits and keeps it open.
  bool returnCloses = false;
  QLabel* unit = nullptr;
  TEditNum* comp = nullptr;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  enum class EKind { component, parameter };
  TCompDialog(QWidget* owner, int top, int left, EKind kind, TComponentBase* c, TMainFormBase* mainForm);
  void setWidths(int edit, int popup);
  // Sets up the edit box and the unit as the kind describes its quick value, and binds the box to it.
  void bind(const TQuickValue& q);
  // The end of every constructor: shown, with the focus in the edit box.
  void finish();
  // The box as high as a line and as wide as its number, the unit right of it.
  void fitContents();
  void postToMainForm(unsigned bits);
  // Lets go of everything the popup edited.
  void letGo();

  EKind kind_;
  // The window a right click opens instead of the popup; none when null.
  const char* window_ = nullptr;
  TMainFormBase* mainForm_ = nullptr;
  bool done_ = false;
};

// The popup the request describes, the value popup or the bounds popup,
// owned by the request's owner or else by `owner`, and shown; null without a
// parameter.
QWidget* openParamPopup(QWidget* owner, const TParamPopup& r);
// A window opens the popup a component described for a row of its grid: at
// the screen point `at`, owned by the window, telling `row` back.
bool openGridPopup(QWidget* window, TParamPopup r, int row, QPoint at);

}  // namespace trevum
