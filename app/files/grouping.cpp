// The schematic's Group, Ungroup, Copy, Cut and Paste. The copy is held in
// memory as component blocks of the project format (no temporary file that
// could fail), so a copy made in one project pastes into another.
#include <QAction>
#include <memory>
#include <string>
#include <vector>

#include "app/schematic/schematic.h"
#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/group.h"
#include "platform/msgbox.h"

namespace trevum {

namespace {

constexpr int FAR_CORNER = 1000000;

bool inChain(const TGenFilter& p, const TComponentBase* c) {
  for (TComponentBase* it = p.components->head; it; it = it->next)
    if (it == c) return true;
  return false;
}

}  // namespace

// ---- Group and Ungroup ------------------------------------------------------------

void TSchematic::imageMenuGroupClick() {
  TGenFilter* p = project();
  if (!p || selection.empty()) return;
  p->modified = true;
  for (TComponentBase* c : selection) {
    if (!c->traits().excludedFromGroups) continue;
    messageBox("Driver units, loudspeaker units, connectors or baffles cannot be included in a component group",
               "Group error", MB_OK | MB_ICONWARNING);
    return;
  }
  // Only parts of the top-level chain can move into the group: a part that
  // is itself a member already belongs to a setting.
  std::vector<TComponentBase*> entries;
  for (TComponentBase* c : selection)
    if (inChain(*p, c)) entries.push_back(c);
  if (entries.empty()) return;
  if (!makeGroup(p, entries)) return;  // a refusal has said why
  selection.clear();
  computeExtent();
  forceQuickRedraw();
  draw(true);
}

void TSchematic::imageMenuUngroupClick() {
  TGenFilter* p = project();
  if (!p) return;
  if (selection.size() != 1) {
    messageBox(selection.empty() ? "You must select a group to ungroup" : "Select only one group to ungroup", "",
               MB_OK | MB_ICONWARNING);
    return;
  }
  p->modified = true;
  TComponentGroup* g = asGroup(selection[0]);
  if (!g || !inChain(*p, g)) {
    messageBox("You must select a group to ungroup", "", MB_OK | MB_ICONWARNING);
    return;
  }
  const char* question =
      g->wizardType != 0 ? "Wizard functionality is lost if you ungroup,\nmoreover only the current component set is "
                           "preserved.\nDo you wish to proceed"
                         : "Only the current component set is preserved if you ungroup.\nDo you wish to proceed";
  if (messageBox(question, "Ungroup", MB_YESNO | MB_ICONQUESTION) != IDYES) return;

  // The members take the group's place in the chain.
  TComponentBase* first = g->ungroup();
  TComponentBase* last = first;
  while (last && last->next) last = last->next;
  TComponentBase** at = &p->components->head;
  while (*at != g) at = &(*at)->next;
  if (first) {
    *at = first;
    last->next = g->next;
  } else {
    *at = g->next;
  }
  g->next = nullptr;
  clearMultiSelection();
  // The lists must not name the group, or its other settings' members, while they go.
  p->components->rebuild();
  g->prepareDelete();
  delete g;

  computeExtent();
  forceQuickRedraw();
  draw(true);
}

// ---- Copy and Cut -------------------------------------------------------------------

void TSchematic::copyPicked() {
  TGenFilter* p = project();
  auto f = TextFile::memoryWriter();
  f->line("{");
  // Absolute data paths: the copy may be pasted into a project of another folder.
  const bool relative = p->relativePaths;
  p->relativePaths = false;
  for (TComponentBase* c : selection) c->save(*f);
  p->relativePaths = relative;
  f->line("}");
  copyText = f->contents();
  imageMenuPaste->setEnabled(true);
}

void TSchematic::imageMenuCopyClick() {
  if (!project() || selection.empty()) return;
  copyPicked();
}

void TSchematic::imageMenuCutClick() {
  TGenFilter* p = project();
  if (!p) return;
  // The copy is held before anything is deleted.
  if (!selection.empty()) copyPicked();
  imageMenuDeleteClick();
}

// ---- Paste ------------------------------------------------------------------------

void TSchematic::imageMenuPasteClick() {
  pasteDone = true;
  TGenFilter* p = project();
  if (!p || copyText.empty()) return;
  auto f = TextFile::memoryReader(copyText);
  // Pasted parts keep their fresh numbers and read the copied ones into readNum.
  TImportModeScope import;
  TRect r{FAR_CORNER, FAR_CORNER, 0, 0};
  clearMultiSelection();
  TComponentBase* first = nullptr;
  std::string line;
  bool more = f->readLine(line);
  while (more && !(!line.empty() && line[0] == '}')) {
    bool pending = false;
    if (line.find("Component") != std::string::npos) {
      const int code = componentCode(line);
      if (TComponentBase* c = createComponent(code, p)) {
        p->components->append(c);
        c->load(*f);
        c->extendRect(r, false);
        c->setPage(p->page);
        // The next part's constructor sees the numbers given so far.
        p->components->rebuild();
        c->selected[0] = true;
        selection.push_back(c);
        if (!first) first = c;
      } else {
        // Refused (the factory has said why): its lines are passed over, the rest is pasted.
        pending = skipComponentBlock(*f, code, line);
      }
    }
    if (!pending) more = f->readLine(line);
  }
  if (first) {
    // Links among the pasted parts follow their targets' new numbers.
    auto links = std::make_unique<TLinkPairs>();
    links->reset();
    first->collectLinks(*links);
    links->rewind();
    first->renumberLinks(*links);
    // The pasted parts end the chain: each of them, group members included, resolves.
    first->resolveLinks(true);

    // A box system pasted with its loudspeaker: the group's unlinked
    // radiation and box load take that loudspeaker.
    TComponentBase* unit = nullptr;
    TComponentGroup* group = nullptr;
    for (TComponentBase* c : selection) {
      if (c->traits().boxRole == TBoxRole::unit) unit = c;
      if (TComponentGroup* g = asGroup(c)) group = g;
    }
    if (unit && group && group->activeSetting) {
      for (TComponentBase* m = group->activeSetting->members; m; m = m->next) {
        const TBoxRole role = m->traits().boxRole;
        if ((role == TBoxRole::radiation || role == TBoxRole::boxLoad) && m->refNum == -1) m->refNum = unit->num;
      }
      for (TComponentBase* m = group->activeSetting->members; m; m = m->next) m->resolveLinks(false);
    }
    for (TComponentBase* c : selection) c->moveBy(downCell.x - r.left, downCell.y - r.top);
  }
  p->modified = true;
  // The menu took the mouse release that would have joined them: their pins
  // have no nodes until the network is built.
  rebuildNetlist();
  computeExtent();
  forceQuickRedraw();
  draw(true);
}

}  // namespace trevum
