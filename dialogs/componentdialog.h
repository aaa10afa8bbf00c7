#pragma once
// What every component's configuration window shares: the component it edits
// in place, the building flag, bound controls that report to the window with
// WM_VALUE_CHANGED and a code, the helpers of the change rule (mark the
// project modified, recompute the component, post update bits to the main
// window, or solve and redraw at once), the nickname field and the response
// check list, and one closing rule: at close the window clears the main
// window's slots and the component's links only where they hold it, and never
// touches the component again. A component destroyed first closes its window,
// typed text discarded.
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <initializer_list>

#include "model/componentbase.h"
#include "model/mainformbase.h"
#include "model/windowregistry.h"
#include "platform/messages.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;

namespace trevum {

class TEditNum;
class TICheckBox;

class TComponentDialog : public QWidget, public MessageReceiver, public TComponentWindow {
 public:
  ~TComponentDialog() override;

  // The WM_VALUE_CHANGED handler: a bound control's code, CHANGE_ALL from the
  // first fill, CHANGE_REFRESH from the optimizer. Never called while the
  // window is being built or once it has let go of its component.
  virtual void onValueChanged(std::uint32_t code) = 0;
  // Commits text typed but not yet committed (the window lost activation or
  // closes). Nothing by default.
  virtual void FormDeactivate() {}
  // Lets go of the component and clears what holds this window; also run by closing.
  void FormClose();
  // The nickname field was edited: marked, copied (cut to the file's length), posted.
  virtual void nickNameChange();
  // The response check list was clicked: marked, every check copied back, posted.
  void optListClick(int item);

  // From the component's destructor.
  void componentGone() override;
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  // The component edited, null once the window has closed or the component is gone.
  TComponentBase* component() const { return component_; }
  TMainFormBase* mainForm() const { return mainForm_; }
  bool isBuilding() const { return building_; }
  // Whether a change message is taken now: not while building, not once closed.
  bool takesChanges() const { return !building_ && !closed_ && component_; }

  QLineEdit* nickName = nullptr;
  QListWidget* optList = nullptr;

 protected:
  // A tool window on top, caption `caption`, top-left corner at (left, top),
  // editing `component`; the building flag is set. The window becomes the
  // component's edit window (a window that edited it before lets go).
  TComponentDialog(QWidget* owner, int top, int left, TComponentBase* component, const char* caption);

  // Ends the build; with `fill`, the first fill: onValueChanged(CHANGE_ALL).
  void finishBuild(bool fill);
  // The editor windows that take the main window's driverEdit slot: the window
  // it holds is closed, then this one is stored there.
  void takeDriverEditSlot();

  // ---- the change rule ----
  void markModified();
  // The component over the project's grid.
  void recompute();
  // PostMessage of WM_VALUE_CHANGED with these update bits to the main window.
  void post(std::uint32_t bits);
  // At once, without a message: solve the whole network, the totals, then the
  // graphs, the schematic and the emulator's filters.
  void solveNow();

  // What the window keeps of itself in the program folder (the driver
  // editors' page files): at every close after the build, also when its
  // component is deleted first. Nothing by default.
  virtual void savePages(const TGenSettings& settings) {}

  // Commits the text typed but not yet committed in these fields, each as
  // typed: a commit that shows other fields again loses none of theirs.
  void commitTyped(std::initializer_list<TEditNum*> fields);

  // ---- controls ----
  // The nickname field showing the component's nickname (no edit); a user's
  // edit posts `bits`.
  QLineEdit* makeNickName(QWidget* parent, QRect at, std::uint32_t bits = UPDATE_MASK_EDIT);
  // The response check list (hidden unless `shown`), wired to optListClick;
  // filled and enabled by fillOptList.
  QListWidget* makeOptList(QWidget* parent, QRect at, bool shown = false);
  // Fills the list from the component's flags; enabled exactly when `optM` is set.
  virtual void fillOptList();
  // Copies every check of the list back to the component's flags.
  virtual void readOptList(int item);

  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

  std::uint32_t nickNameBits = UPDATE_MASK_EDIT;

 private:
  // Unbinds every control and clears every link to this window.
  void release();
  // savePages while the window still holds its component, built and open.
  void savePagesWhileHeld();

  TComponentBase* component_;
  TMainFormBase* mainForm_;
  bool building_ = true;
  bool closed_ = false;
};

// The text cut to at most `maxChars` characters (whole characters).
std::string cutToChars(const QString& text, int maxChars);

// Registers `Window` under `name`: a click's request builds it for a
// component of kind `Kind`, owned by the main window, at the request's
// position (relative to the request's control), shows it and stores it in
// the main window's openComponentDialog; a modal request waits for the
// window to go instead. `Window` is built as
// Window(QWidget* owner, int top, int left, Kind* component).
template <class Window, class Kind>
void registerComponentDialog(const char* name);

// Shows a window modally and returns once it is gone (a window of another
// window, such as the advanced box editor's): it is not the one open
// component window.
void runModal(QWidget* window);

// Closes the windows `owner` owns (its popups): with `commit` each commits
// into what it edits first, else each is freed without a word (what it
// edits is gone).
void closeOwnedWindows(QWidget* owner, bool commit);

// Where a request puts a window: screen pixels, and the main window as owner.
QPoint requestPoint(const TWindowRequest& r);
QWidget* requestOwner(const TWindowRequest& r);

template <class Window, class Kind>
void registerComponentDialog(const char* name) {
  registerComponentWindow(name, [](const TWindowRequest& r) {
    auto* c = dynamic_cast<Kind*>(r.component);
    if (!c) return false;
    const QPoint at = requestPoint(r);
    auto* w = new Window(requestOwner(r), at.y(), at.x(), c);
    if (r.modal) {
      runModal(w);
      return true;
    }
    w->show();
    if (r.mainForm) r.mainForm->openComponentDialog = w;
    return true;
  });
}

}  // namespace trevum
