#include "filters/register.h"

#include "filters/gscomponent.h"

namespace trevum {

void registerFilterKinds() { registerGsKind(); }

}  // namespace trevum
