/*
 * Each component's old value is recorded as a design overwrites it. All new values are then
 * checked at once, and they are either kept or all restored with a warning.
 */
#include "dialogs/core/designvalues.h"

#include <algorithm>

#include "model/comp.h"
#include "platform/msgbox.h"

namespace trevum {

void warnBadValues(const std::string& names) {
  messageBox("Set other values for any of " + names + " and try again", "Bad values", MB_OK | MB_ICONWARNING);
}

void TDesignValues::set(TComp& c, double v, bool mayBeZero) {
  entries_.push_back({&c, c.val, mayBeZero});
  c.val = v;
}

void TDesignValues::remember(TComp& c) { entries_.push_back({&c, c.val, false}); }

bool TDesignValues::keep(const std::string& names) {
  const bool usable = std::all_of(entries_.begin(), entries_.end(), [](const Entry& e) {
    // An entry set with mayBeZero also passes at exactly 0, while a remembered entry never does.
    return usablePartValue(e.comp->val) || (e.mayBeZero && e.comp->val == 0);
  });
  if (usable) return true;
  // Backwards, so a value set twice gets its first old value back.
  for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) e->comp->val = e->old;
  warnBadValues(names);
  return false;
}

}  // namespace trevum
