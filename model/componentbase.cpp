#include "model/componentbase.h"

#include "model/mainformbase.h"

namespace trevum {

bool TComponentBase::isOptimizing() const { return mainForm && mainForm->optimizerVisible(); }

}  // namespace trevum
