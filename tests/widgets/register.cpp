#include "model/register.h"
#include "tests/common/standinkinds.h"

// The bound controls and the response check list on the model's kinds and stand-ins.
void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::testing::registerStandInTraits();
}
