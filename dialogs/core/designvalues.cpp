#include "dialogs/core/designvalues.h"

#include <algorithm>
#include <ranges>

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
  const bool usable = std::ranges::all_of(entries_, [](const Entry& e) {
    return usablePartValue(e.comp->val) || (e.mayBeZero && e.comp->val == 0);
  });
  if (usable) return true;
  // Backwards, so a value set twice gets its first old value back.
  for (const Entry& e : entries_ | std::views::reverse) e.comp->val = e.old;
  warnBadValues(names);
  return false;
}

}  // namespace trevum
