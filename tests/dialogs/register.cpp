#include "acoustics/register.h"
#include "filters/register.h"
#include "model/register.h"

// The parameter popup edits parameters of any kind; the tests use filter blocks.
void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::registerAcousticKinds();
  trevum::registerFilterKinds();
}
