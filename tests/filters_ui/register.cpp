#include "acoustics/register.h"
#include "filters/register.h"
#include "model/register.h"

// The filter windows edit the blocks of a project that may hold drivers.
void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::registerAcousticKinds();
  trevum::registerFilterKinds();
}
