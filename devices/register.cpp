#include "devices/register.h"

namespace trevum {

void registerDeviceKinds() {}

}  // namespace trevum
