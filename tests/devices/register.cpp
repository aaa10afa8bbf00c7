/*
 * Registers the model kinds, then the device kinds, for tests.
 */
#include "devices/register.h"
#include "model/register.h"

void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::registerDeviceKinds();
}
