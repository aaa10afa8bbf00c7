/*
 * Registers the transfer-function block kind, then the biquad block kind.
 */
#include "filters/register.h"

#include "filters/biquadblock.h"
#include "filters/gscomponent.h"

namespace trevum {

void registerFilterKinds() {
  registerGsKind();
  registerBiquadBlockKind();
}

}  // namespace trevum
