#include "model/register.h"
#include "tests/common/standinkinds.h"

void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::testing::registerStandInTraits();
}
