#include "filters/ui/gsconfig.h"
#include "filters/ui/hplpwizard.h"
#include "filters/ui/zephconfig.h"
#include "filters/biquadblock.h"
#include "filters/gscomponent.h"
#include "model/mainformbase.h"
#include "model/windowregistry.h"

namespace trevum {

namespace {

// A block's window at the request's position, owned by the main window,
// shown and remembered as the one open component window.
template <class Window, class Block>
void registerBlockWindow(const char* name) {
  registerComponentWindow(name, [](const TWindowRequest& r) {
    auto* block = dynamic_cast<Block*>(r.component);
    if (!block) return false;
    QPoint at(r.at.x, r.at.y);
    if (auto* w = qobject_cast<QWidget*>(r.control)) at = w->mapToGlobal(at);
    auto* owner = qobject_cast<QWidget*>(r.owner);
    if (!owner && r.mainForm) owner = qobject_cast<QWidget*>(r.mainForm->handle());
    auto* w = new Window(owner, at.y(), at.x(), block);
    w->show();
    if (r.mainForm) r.mainForm->openComponentDialog = w;
    return true;
  });
}

}  // namespace

void registerFilterWindows() {
  registerBlockWindow<TGsConfig, TGsComponent>("TGsConfig");
  registerBlockWindow<TZephDSPBiQuadConfig, TZephDSPBiQuadComponent>("TZephDSPBiQuadConfig");
  // Modal over the block window that asked for it, which stays on top of the main window.
  registerComponentWindow("THpLpWizard", [](const TWindowRequest& r) {
    auto* window = dynamic_cast<TGsConfig*>(r.owner);
    if (!window) return false;
    THpLpWizard wizard(window, window);
    wizard.exec();
    return true;
  });
}

}  // namespace trevum
