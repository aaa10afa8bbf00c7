#include "acoustics/register.h"

#include "acoustics/baffle.h"
#include "acoustics/tsdriver.h"

namespace trevum {

void registerAcousticKinds() {
  registerTSDriverKind();
  registerBaffleKind();
}

}  // namespace trevum
