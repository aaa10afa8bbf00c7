#pragma once
// Every kind and every window the program registers at start: for the
// program itself and for programs that measure it whole.
#include "acoustics/register.h"
#include "audio/ui/register.h"
#include "devices/register.h"
#include "devices/ui/register.h"
#include "dialogs/register.h"
#include "filters/register.h"
#include "filters/ui/gsconfig.h"
#include "model/register.h"
#include "optimizer/ui/register.h"

namespace trevum {

inline void registerProgram() {
  registerModelKinds();
  registerAcousticKinds();
  registerFilterKinds();
  registerDeviceKinds();
  registerFilterWindows();
  registerDeviceWindows();
  registerDialogWindows();
  registerAudioWindows();
  registerOptimizerWindows();
}

}  // namespace trevum
