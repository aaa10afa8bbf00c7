#include "model/register.h"

#include "model/active.h"
#include "model/basiccomponents.h"
#include "model/blocks.h"
#include "model/componentarray.h"
#include "model/group.h"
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
  registerComponentKind(COMP_SUM2, makeSum2Component);
  registerComponentKind(COMP_SUM3, makeSum3Component);
  registerComponentKind(COMP_DELAY, makeDelayComponent);
  registerComponentKind(COMP_GAIN, makeGainComponent);
  registerComponentKind(COMP_GROUP, makeComponentGroup);
}

}  // namespace trevum
