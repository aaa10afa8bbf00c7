#include "acoustics/register.h"

namespace trevum {

void registerAcousticKinds() {}

}  // namespace trevum
