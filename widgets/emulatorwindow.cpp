#include "widgets/emulatorwindow.h"

namespace trevum {

bool emulatorIoRefresh = true;

}  // namespace trevum
