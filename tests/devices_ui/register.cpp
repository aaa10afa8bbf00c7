/*
 * Registers the model, device and device-window kinds the tests look up.
 */
#include "devices/register.h"
#include "devices/ui/register.h"
#include "model/register.h"

void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::registerDeviceKinds();
  trevum::registerDeviceWindows();
}
