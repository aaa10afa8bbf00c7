/*
 * Fills the component factory with this folder's kinds, one registration call per kind, from the
 * Thiele/Small driver through the radiation and driver components.
 */
#include "acoustics/register.h"

#include "acoustics/abr.h"
#include "acoustics/baffle.h"
#include "acoustics/box.h"
#include "acoustics/boxload.h"
#include "acoustics/drivercomponent.h"
#include "acoustics/horn.h"
#include "acoustics/klippel.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "acoustics/tsdriver.h"

namespace trevum {

void registerAcousticKinds() {
  registerTSDriverKind();
  registerBoxKind();
  registerPortKind();
  registerABRKind();
  registerBoxLoadKind();
  registerKlippelKind();
  registerHornKind();
  registerBaffleKind();
  registerRadiationKind();
  registerDriverKind();
}

}  // namespace trevum
