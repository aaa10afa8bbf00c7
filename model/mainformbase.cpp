#include "model/mainformbase.h"

#include <algorithm>

namespace trevum {

void TMainFormBase::addMissingFile(const std::string& name) {
  if (!collectMissing || name.find('*') != std::string::npos) return;
  if (std::find(missingFiles.begin(), missingFiles.end(), name) == missingFiles.end()) missingFiles.push_back(name);
}

}  // namespace trevum
