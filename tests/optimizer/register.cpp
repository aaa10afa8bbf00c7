#include "acoustics/register.h"
#include "devices/register.h"
#include "filters/register.h"
#include "model/register.h"
#include "tests/common/standinkinds.h"

// The step moves the real filter, device and box-side kinds.
void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::testing::registerStandInTraits();
  trevum::registerFilterKinds();
  trevum::registerAcousticKinds();
  trevum::registerDeviceKinds();
}
