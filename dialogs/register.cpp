#include "dialogs/register.h"

#include <QEventLoop>
#include <QPointer>

#include "acoustics/abr.h"
#include "acoustics/baffle.h"
#include "acoustics/box.h"
#include "acoustics/boxload.h"
#include "acoustics/horn.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "dialogs/abrconfig.h"
#include "dialogs/baffleconfig.h"
#include "dialogs/boxconfig.h"
#include "dialogs/boxlconfig.h"
#include "dialogs/compd.h"
#include "dialogs/hornconfig.h"
#include "dialogs/portconfig.h"
#include "dialogs/radconfig.h"
#include "model/mainformbase.h"
#include "model/windowregistry.h"
#include "widgets/editnum.h"

namespace trevum {

namespace {

// A component's window at the request's point, owned by the main window (or
// the requesting control); shown and made the one open component window. A
// modal request (the advanced box editor's) waits for it to close and leaves
// the open component window alone.
template <class Window, class Kind>
void registerComponentConfig(const char* name) {
  registerComponentWindow(name, [](const TWindowRequest& r) {
    auto* component = dynamic_cast<Kind*>(r.component);
    if (!component) return false;
    QPoint at(r.at.x, r.at.y);
    if (auto* w = qobject_cast<QWidget*>(r.control)) at = w->mapToGlobal(at);
    auto* owner = qobject_cast<QWidget*>(r.owner);
    if (!owner && r.mainForm) owner = qobject_cast<QWidget*>(r.mainForm->handle());
    QPointer<Window> w = new Window(owner, at.y(), at.x(), component);
    if (r.modal) {
      w->setWindowModality(Qt::ApplicationModal);
      w->show();
      QEventLoop loop;
      QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
      loop.exec();
      return true;
    }
    w->show();
    if (r.mainForm) r.mainForm->openComponentDialog = w;
    return true;
  });
}

}  // namespace

void registerDialogWindows() {
  registerComponentConfig<TBoxConfig, TBoxComponent>("TBoxConfig");
  registerComponentConfig<TBoxLConfig, TBoxLoadComponent>("TBoxLConfig");
  registerComponentConfig<TPortConfig, TPortComponent>("TPortConfig");
  registerComponentConfig<TAbrConfig, TABRComponent>("TAbrConfig");
  registerComponentConfig<THornConfig, THornComponent>("THornConfig");
  registerComponentConfig<TRadConfig, TRadiationComponent>("TRadConfig");
  registerComponentConfig<TBaffleConfig, TBaffleComponent>("TBaffleConfig");
  // The parameter popup: owned by the window of the grid, not the one open
  // component window.
  registerComponentWindow("TCompD", [](const TWindowRequest& r) {
    if (!r.param) return false;
    QPoint at(r.at.x, r.at.y);
    if (auto* w = qobject_cast<QWidget*>(r.control)) at = w->mapToGlobal(at);
    auto* owner = qobject_cast<QWidget*>(r.owner);
    if (!owner && r.mainForm) owner = qobject_cast<QWidget*>(r.mainForm->handle());
    auto* d = new TCompD(owner, at.y(), at.x(), r.param, r.notify);
    if (r.lowLimit <= r.highLimit)
      for (TEditNum* e : {d->val, d->minVal, d->maxVal}) e->limits(r.lowLimit, r.highLimit);
    d->show();
    d->activateWindow();
    return true;
  });
}

}  // namespace trevum
