#include "filters/register.h"

namespace trevum {

void registerFilterKinds() {}

}  // namespace trevum
