/*
 * Registers the DriveRack, DCX2496 and XTA device kinds, in that order.
 */
#include "devices/register.h"

#include "devices/dcx2496.h"
#include "devices/driverackblocks.h"
#include "devices/xta.h"

namespace trevum {

void registerDeviceKinds() {
  registerDriveRackKinds();
  registerDCX2496Kind();
  registerXTAKind();
}

}  // namespace trevum
