#pragma once
// Groups for the group windows: a group of a project whose active setting
// holds parts under their group-individual names, loose (found by name
// only), as the wizard and the group windows find them.
#include <gtest/gtest.h>

#include <initializer_list>

#include "acoustics/boxcomponentbase.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/group.h"
#include "model/passive.h"
#include "model/windowregistry.h"

namespace trevum::testing {

struct NamedPart {
  int code;
  const char* name;
  double val = 1.0;
};

// A new setting of the group, appended; `active` makes it the active one.
inline TComponentLList* addSetting(TComponentGroup* g, const char* nick, bool active) {
  auto* s = new TComponentLList(g);
  s->nickName = nick;
  g->appendSetting(s);
  g->settingCount = 0;
  for (TComponentLList* x = g->firstSetting; x; x = x->next) ++g->settingCount;
  if (active) {
    g->activeSetting = s;
    g->index = g->positionOf(s);
  }
  return s;
}

// A member of the group's active setting made by the factory; a resistor,
// inductor or capacitor takes `val`.
inline TComponentBase* addMember(TComponentGroup* g, const NamedPart& part) {
  TComponentBase* c = createComponent(part.code, g->project);
  if (!c) {
    ADD_FAILURE() << "no kind " << part.code;
    return nullptr;
  }
  if (auto* rlc = dynamic_cast<TPassiveComponent*>(c)) rlc->current().val = part.val;
  c->gname = part.name;
  c->inGroup = true;
  g->activeSetting->append(c);
  return c;
}

// A group of the project with one setting "First" holding the parts.
inline TComponentGroup* addGroup(TGenFilter* p, int wizardType, std::initializer_list<NamedPart> parts) {
  auto* g = dynamic_cast<TComponentGroup*>(createComponent(COMP_GROUP, p));
  if (!g) {
    ADD_FAILURE() << "no group kind";
    return nullptr;
  }
  addSetting(g, "First", true);
  g->wizardType = static_cast<std::uint8_t>(wizardType);
  for (const NamedPart& part : parts) addMember(g, part);
  p->components->append(g);
  p->components->rebuild();
  return g;
}

inline TPassiveComponent* part(TComponentGroup* g, const char* name) {
  return dynamic_cast<TPassiveComponent*>(g->findPassive(name));
}

// The group wizard for `g`, opened modally by its registered name as a group
// window opens it, its top-left corner at `at`; false when nothing opened.
inline bool openGroupWizard(TComponentGroup* g, TMainFormBase* mainForm, TPoint at) {
  TWindowRequest r;
  r.name = "TQelWizard";
  r.component = g;
  r.mainForm = mainForm;
  r.at = at;
  r.modal = true;
  return openComponentWindow(r);
}

}  // namespace trevum::testing
