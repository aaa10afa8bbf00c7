#include "dialogs/opconfig.h"

#include "model/active.h"

namespace trevum {

TOPConfig::TOPConfig(QWidget* owner, int top, int left, TOPComponent* opAmp)
    : TComponentDialog(owner, top, left, opAmp, "OP amplifier") {
  makeNickName(this, {8, 8, 150, 22});
  setFixedSize(166, 38);
  finishBuild(false);
}

}  // namespace trevum
