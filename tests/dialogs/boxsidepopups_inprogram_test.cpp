// The box-side popups in the started program: the value popup of a port's
// grid over its window, and the main window's when no window is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTableWidget>

#include "dialogs/paramgrid.h"
#include "dialogs/portconfig.h"
#include "platform/numtext.h"
#include "tests/common/shellfixture.h"
#include "tests/dialogs/boxsidefixture.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

// In the started program: the value popup of a double click opens over the
// port window, which stays the open component window, and reports to it.
TEST(BoxSidePopupsInTheProgram, ValuePopupReportsToTheWindow) {
  ShellEnv env;
  TTrevumMainForm form;
  registerDialogWindows();
  TGenFilter* p = form.currentProject;
  auto* box = static_cast<TBoxComponent*>(createComponent(COMP_BOX, p));
  p->components->append(box);
  auto* port = static_cast<TPortComponent*>(createComponent(COMP_PORT, p));
  p->components->append(port);
  p->components->rebuild();
  box->data.V.val = 0.03;
  port->refNum = box->num;
  port->resolveLinks(false);
  ASSERT_TRUE(openWindowFor(*port, "TPortConfig", nullptr, {60, 60}));
  QPointer<TPortConfig> w = dynamic_cast<TPortConfig*>(form.openComponentDialog.data());
  ASSERT_FALSE(w.isNull());
  PopupReportCounter counter;
  w->installEventFilter(&counter);

  w->grid->setCurrent(3, 1);
  w->grid->componentListDblClick(3, 1);
  TCompDialog* popup = nullptr;
  for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* d = dynamic_cast<TCompDialog*>(c)) popup = d;
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->param, &port->data.Fb);
  // The port window stays the open component window under its popup.
  EXPECT_EQ(form.openComponentDialog.data(), static_cast<QObject*>(w.data()));
  const double length = port->data.length.val;
  typeInto(popup->comp, "42");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(port->data.Fb.val, 42);
  EXPECT_NE(port->data.length.val, length);
  EXPECT_EQ(w->grid->componentList->item(0, 1)->text().toStdString(), paramValueText(port->data.length));

  // Closing the window with the popup open.
  form.closeComponentDialog();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(port->notifyWnd.data(), nullptr);
  // With no window, the popup the port describes reports to the main window.
  TParamPopup r;
  ASSERT_TRUE(port->configValuePopup(3, r));
  EXPECT_EQ(r.notifyWindow.data(), nullptr);
  form.openParamPopup(r);
  EXPECT_NE(form.openComponentDialog.data(), nullptr);
  form.closeComponentDialog();
}

}  // namespace
}  // namespace trevum::testing
