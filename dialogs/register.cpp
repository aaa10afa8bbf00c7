#include "dialogs/register.h"

#include "dialogs/compd.h"
#include "dialogs/passivehplpwizard.h"
#include "model/mainformbase.h"
#include "model/windowregistry.h"
#include "widgets/editnum.h"
#include "widgets/wizardsite.h"

namespace trevum {

void registerDialogWindows() {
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
  registerWizardWindow("TPassiveHPLPWizard", [](QWidget* owner, const TWizardSite& site) {
    TPassiveHPLPWizard wizard(owner, site);
    wizard.exec();
  });
}

}  // namespace trevum
