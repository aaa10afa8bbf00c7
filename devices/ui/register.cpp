#include "devices/ui/register.h"

#include <QWidget>

#include "devices/dcx2496.h"
#include "devices/driverackblocks.h"
#include "devices/ui/dcx2496.h"
#include "devices/ui/driverack260i.h"
#include "devices/ui/driverack260o.h"
#include "devices/ui/xtaxod.h"
#include "devices/xta.h"
#include "model/mainformbase.h"
#include "model/windowregistry.h"

namespace trevum {

namespace {

// The owner widget of a request, and its position in screen pixels.
QWidget* ownerOf(const TWindowRequest& r) {
  if (auto* w = qobject_cast<QWidget*>(r.owner)) return w;
  return r.mainForm ? qobject_cast<QWidget*>(r.mainForm->handle()) : nullptr;
}

QPoint screenAt(const TWindowRequest& r) {
  const QPoint at(r.at.x, r.at.y);
  if (auto* c = qobject_cast<QWidget*>(r.control)) return c->mapToGlobal(at);
  return at;
}

// Opens the window for a block of kind Block and makes it the one open component window.
template <class Block, class Window>
void registerBlockWindow(const char* name) {
  registerComponentWindow(name, [](const TWindowRequest& r) {
    auto* block = dynamic_cast<Block*>(r.component);
    if (!block) return false;
    const QPoint at = screenAt(r);
    auto* w = new Window(ownerOf(r), at.y(), at.x(), block);
    if (r.mainForm) r.mainForm->openComponentDialog = w;
    w->show();
    return true;
  });
}

}  // namespace

void registerDeviceWindows() {
  registerBlockWindow<TDriveRackEQComponent, TDriveRack260i>("TDriveRack260i");
  registerBlockWindow<TDriveRackXOComponent, TDriveRack260o>("TDriveRack260o");
  registerBlockWindow<TBehringerDCX2496Component, TDCX2496>("TDCX2496");
  registerBlockWindow<TXTAXOComponent, TXTAXOD>("TXTAXOD");
}

}  // namespace trevum
