/*
 * Registers the model, filter, acoustic and device kinds and the optimizer windows in one call.
 */
#include "acoustics/register.h"
#include "devices/register.h"
#include "filters/register.h"
#include "model/register.h"
#include "optimizer/ui/register.h"

void registerTestKinds() {
  trevum::registerModelKinds();
  trevum::registerFilterKinds();
  trevum::registerAcousticKinds();
  trevum::registerDeviceKinds();
  trevum::registerOptimizerWindows();
}
