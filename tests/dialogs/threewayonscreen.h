#pragma once
// The started program on a real X display with the three-way system open
// in it (vented woofer, closed mid-range, tweeter); screenshots go to the
// folder the test started in.
#include <QDir>
#include <QString>

#include "app/shell/mainform.h"
#include "bench/shellproject.h"
#include "bench/systems.h"
#include "dialogs/register.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {

struct ThreeWayOnScreen {
  const QString shots = QDir::currentPath();
  ShellEnv env;
  bench::ThreeWaySystem system;
  TTrevumMainForm form;
  TGenFilter* p = nullptr;

  // Shows the main window with the system as its current project; false
  // when the system does not solve.
  bool start() {
    if (!system.valid()) return false;
    form.show();
    registerDialogWindows();
    p = bench::openInMainForm(form, *system.p);
    return p != nullptr;
  }
};

}  // namespace trevum::testing
