#include "devices/register.h"

#include "devices/driverackblocks.h"

namespace trevum {

void registerDeviceKinds() {
  registerDriveRackKinds();
}

}  // namespace trevum
