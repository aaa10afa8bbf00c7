#include "acoustics/register.h"

#include "acoustics/tsdriver.h"

namespace trevum {

void registerAcousticKinds() { registerTSDriverKind(); }

}  // namespace trevum
