#include "model/register.h"

namespace trevum {

void registerModelKinds() {}

}  // namespace trevum
