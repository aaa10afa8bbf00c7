#include "acoustics/register.h"

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/boxload.h"
#include "acoustics/klippel.h"
#include "acoustics/port.h"
#include "acoustics/tsdriver.h"

namespace trevum {

void registerAcousticKinds() {
  registerTSDriverKind();
  registerBoxKind();
  registerPortKind();
  registerABRKind();
  registerBoxLoadKind();
  registerKlippelKind();
}

}  // namespace trevum
