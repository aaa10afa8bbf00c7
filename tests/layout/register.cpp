#include "app/registerprogram.h"

// Every kind and every window, as the program registers them at start.
void registerTestKinds() { trevum::registerProgram(); }
