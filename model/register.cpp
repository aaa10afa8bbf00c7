/*
 * Registers the model's kinds by calling each family's registration in turn: basic, trafo,
 * passive, active and block kinds, then the group kind.
 */
#include "model/register.h"

#include "model/active.h"
#include "model/basiccomponents.h"
#include "model/blocks.h"
#include "model/group.h"
#include "model/passive.h"
#include "model/trafo.h"

namespace trevum {

void registerModelKinds() {
  registerBasicKinds();
  registerTrafoKinds();
  registerPassiveKinds();
  registerActiveKinds();
  registerBlockKinds();
  registerGroupKind();
}

}  // namespace trevum
