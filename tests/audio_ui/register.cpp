#include "acoustics/register.h"
#include "devices/register.h"
#include "filters/register.h"
#include "model/register.h"

// The audio tools read projects of every kind the program registers.
void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::registerAcousticKinds();
  trevum::registerFilterKinds();
  trevum::registerDeviceKinds();
}
