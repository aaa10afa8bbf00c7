#include "dialogs/core/computemissing.h"

#include "acoustics/tsdriver.h"
#include "model/gensettings.h"

namespace trevum {

void computeMissing(TTSDriverComponent& c) {
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < TTSSpeaker::N_PARAMS; ++i) c.paramChanged(i);
  if (TGenSettings* s = c.settings()) c.compute(s->jOmega);
}

}  // namespace trevum
