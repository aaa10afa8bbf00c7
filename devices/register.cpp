#include "devices/register.h"

#include "devices/driverackblocks.h"
#include "model/componentarray.h"

namespace trevum {

void registerDeviceKinds() {
  registerComponentKind(COMP_DRIVERACK_XO, makeDriveRackXOComponent);
  registerComponentKind(COMP_DRIVERACK_EQ, makeDriveRackEQComponent);
}

}  // namespace trevum
