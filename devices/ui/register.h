#pragma once

namespace trevum {

// Registers the device blocks' windows in the component-window registry.
void registerDeviceWindows();

}  // namespace trevum
