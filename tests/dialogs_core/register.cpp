/*
 * Registers the model's component kinds, then the acoustic ones.
 */
#include "acoustics/register.h"
#include "model/register.h"

void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::registerAcousticKinds();
}
