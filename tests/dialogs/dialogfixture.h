#pragma once
// The component windows on a recording main window: a project on a 50-point
// grid, components placed and laid out so a click hits them, the window a
// click opened, what was posted, and the freeing of closed windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "dialogs/componentdialog.h"
#include "dialogs/register.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/windowregistry.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {

// Closes the open component window as the main window does.
struct DialogMainForm : RecordingMainForm {
  void closeComponentDialog() override {
    QPointer<QObject> open = openComponentDialog;
    RecordingMainForm::closeComponentDialog();
    if (auto* window = qobject_cast<QWidget*>(open.data())) window->close();
  }
};

struct DialogTest : ::testing::Test {
  GlobalsGuard guard;
  TestProject<DialogMainForm> pr;
  QPointer<QObject> w;

  DialogTest() {
    setLogGrid(pr.settings(), 10, 20000, 50);
    pr.p->editMode = false;
    registerDialogWindows();
  }
  ~DialogTest() override {
    delete w.data();
    settle();
  }
  // Made by the factory, placed at grid point `at` on the current page and laid out.
  template <class T>
  T* place(int code, TPoint at = {30, 30}) {
    T* c = pr.template add<T>(code);
    c->pt[0] = at;
    c->layout();
    pr.p->modified = false;
    return c;
  }
  // The window a request opened (the one open component window), its first posts taken.
  template <class Window>
  Window* open(TComponentBase* c, const char* name) {
    EXPECT_TRUE(openWindowFor(*c, name, nullptr, {40, 30}));
    auto* win = dynamic_cast<Window*>(pr.mf.openComponentDialog.data());
    EXPECT_NE(win, nullptr) << name;
    w = win;
    return win;
  }
  std::vector<std::uintptr_t> posts() { return postedCodes(pr.mf.target); }
  // Closed windows are freed later; let that happen.
  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  template <class Widget>
  static Widget* child(QObject* window, const char* name) {
    auto* c = window->findChild<Widget*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // A hit inside the component's bounding box, in schematic pixels.
  static TPoint inside(const TComponentBase* c) { return {c->bounds.left + 1, c->bounds.top + 1}; }
};

}  // namespace trevum::testing
