#include "acoustics/register.h"
#include "filters/register.h"
#include "model/register.h"
#include "tests/common/standinkinds.h"

// The step moves the real filter and box-side kinds.
void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::testing::registerStandInTraits();
  trevum::registerFilterKinds();
  trevum::registerAcousticKinds();
}
