/*
 * Registers the model kinds for the test binary by forwarding to registerModelKinds.
 */
#include "model/register.h"

void registerTestKinds() { trevum::registerModelKinds(); }
