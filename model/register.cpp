#include "model/register.h"

#include "model/active.h"
#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/passive.h"
#include "model/trafo.h"

namespace trevum {

void registerModelKinds() {
  registerBasicKinds();
  registerTrafoKinds();
  for (int code : {COMP_SWITCH, COMP_WIRE, COMP_RESISTOR, COMP_INDUCTOR, COMP_CAPACITOR, COMP_COMPLEX_Z})
    registerComponentKind(code, makePassiveComponent);
  registerComponentKind(COMP_GENERATOR, makeGeneratorComponent);
  registerComponentKind(COMP_OPAMP, makeOPComponent);
}

}  // namespace trevum
