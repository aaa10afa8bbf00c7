#include "acoustics/register.h"

#include "acoustics/baffle.h"
#include "acoustics/horn.h"
#include "acoustics/tsdriver.h"

namespace trevum {

void registerAcousticKinds() {
  registerTSDriverKind();
  registerHornKind();
  registerBaffleKind();
}

}  // namespace trevum
