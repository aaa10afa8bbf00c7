#include "widgets/wizardsite.h"

#include <map>

#include "model/mainformbase.h"

namespace trevum {

namespace {
std::map<std::string, TWizardMaker>& makers() {
  static std::map<std::string, TWizardMaker> m;
  return m;
}
}  // namespace

void registerWizardWindow(const std::string& name, TWizardMaker maker) {
  if (maker)
    makers()[name] = std::move(maker);
  else
    makers().erase(name);
}

bool runWizardWindow(const std::string& name, QWidget* owner, const TWizardSite& site, TMainFormBase& mainForm) {
  const auto it = makers().find(name);
  if (it == makers().end()) {
    mainForm.missingWindows.push_back(name);
    return false;
  }
  // A copy: the wizard may replace the registry's entry while it runs.
  const TWizardMaker maker = it->second;
  maker(owner, site);
  return true;
}

}  // namespace trevum
