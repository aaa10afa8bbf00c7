#pragma once
namespace trevum {
// Fills the component factory with this folder's kinds.
void registerAcousticKinds();
}  // namespace trevum
