#pragma once
// A group holds a sub-circuit of the schematic in one or more alternative
// settings, one of them active. Each setting is a chain of members with a
// description and a nickname; only the members of the active setting are
// registered, joined into the netlist, solved and drawn. Groups may hold
// groups. The group wizard builds box systems as groups whose members it
// names by role; such a group may be drawn as a compact box icon.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/componentbase.h"
#include "model/kindtraits.h"

namespace trevum {

class TComponentGroup;

// One setting of a group: its members (linked through their `next`, owned)
// and the setting's texts.
class TComponentLList {
 public:
  static constexpr std::size_t DTEXT_CHARS = 199;
  static constexpr std::size_t NICKNAME_CHARS = 49;

  explicit TComponentLList(TComponentGroup* group);
  TComponentLList(const TComponentLList&) = delete;
  TComponentLList& operator=(const TComponentLList&) = delete;
  // Releases every member the way the store does: prepareDelete, then
  // delete (after taking it out of the project's driver sets).
  ~TComponentLList();

  // The "   ComponentList" block.
  void save(TextFile& f);
  // Reads the block after its "ComponentList" line, up to its end marker;
  // members whose kind the factory refuses are passed over.
  void load(TextFile& f);

  // Links c at the end of the chain.
  void append(TComponentBase* c);

  TComponentBase* members = nullptr;
  TComponentLList* next = nullptr;
  std::string dText = "Description";
  TComponentGroup* group;
  std::string nickName = "Component group";
};

class TComponentGroup : public TComponentBase {
 public:
  TComponentGroup(int scale, TGenFilter* project);
  ~TComponentGroup() override;

  // ---- replaced operations, in slot order ----
  void highestNum(int type, int& m) override;
  void resolveLinks(bool chain) override;
  void collectLinks(TLinkPairs& links) override;
  void renumberLinks(TLinkPairs& links) override;
  void reloadFiles() override;
  TComponentBase* findGroupOf(TComponentBase* member) override;
  void updateExtent() override;
  void extendRect(TRect& r, bool chain) override;
  void moveBy(int dx, int dy) override;
  void draw(TCanvas& c, bool editMode) override;
  bool dragTo(int x, int y) override;
  void shiftMembers(int dx, int dy) override;
  // Clears `inGroup` of the active setting's members and hands their chain
  // over: the setting no longer holds them, so the caller owns them.
  TComponentBase* ungroup() override;
  void updateAssembly() override;
  bool leftClick(QObject* control, int x, int y) override;
  bool shiftLeftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  bool shiftRightClick(QObject* control, int x, int y) override { return false; }
  void setPage(int p) override;
  void save(TextFile& f) override;
  // Afterwards the setting at `index` is active; when the index names none,
  // the last setting read (and `index` says so). A block without settings
  // leaves one empty setting.
  void load(TextFile& f) override;
  void registerIn(TComponentArray& store) override;

  bool isAdvWizardGroup() const override;
  bool holdsGroup() const override;

  // ---- settings ----
  // Makes the setting at `index` active, then rebuilds the project's network
  // and computes its components. An index naming no setting keeps the
  // active one (and `index` goes back to its position).
  void applySetting();
  // Appends a copy of the active setting and makes it active.
  void cloneSetting();
  // Removes the active setting unless it is the only one.
  void deleteSetting();
  // The setting at position i, null when there is none.
  TComponentLList* settingAt(int i) const;
  // Position of s in the list, -1 when absent.
  int positionOf(const TComponentLList* s) const;
  // Appends s at the end of the list (the group owns it from then on).
  void appendSetting(TComponentLList* s);

  // ---- finders over the active setting's members, by exact `gname` ----
  // With `report` clear a missing role shows no box (the box icon is drawn
  // with them: a box raised while painting would come back on every repaint).
  TComponentBase* findPassive(std::string_view name) const;
  double getPassiveValue(std::string_view name) const;
  void setPassiveValue(std::string_view name, double value);
  TComponentBase* findBox(std::string_view name, bool report = true) const;
  TComponentBase* findPort(std::string_view name, bool report = true) const;
  TComponentBase* findABR(std::string_view name, bool report = true) const;
  TComponentBase* findLoudspeaker(std::string_view name, bool report = true) const;

  // A box-system group drawn as its compact icon.
  void drawBoxIcon(TCanvas& c);
  // The icon's outer frame in pixels.
  TRect iconFrame();
  // In edit mode, the room the icon covers in simulate mode, outlined, so
  // that nothing is placed where the icon will hide it.
  void drawPanelRoom(TCanvas& c);

  // ---- fields ----
  bool useAdvWizard = true;
  std::uint8_t wizardType = 0;
  TComponentLList* activeSetting = nullptr;
  TComponentLList* firstSetting = nullptr;
  int settingCount = 1;
  int index = 0;
  bool showNickName = true;
  bool showdList = true;
  int iconWidth = 46;
  int iconHeight = 40;

 private:
  bool isBoxSystem() const { return wizardType >= 7 && wizardType <= 12; }
  int countSettings() const;
  void deleteSettings();
  // The last (or, with `first`, the first) member of the active setting of
  // that type and name.
  TComponentBase* findMember(TBoxRole role, std::string_view name, bool first) const;
  TComponentBase* findRole(TBoxRole role, std::string_view name, bool report) const;
  void assembleBoxSystem();
  bool click(QObject* control, int x, int y, bool left);

  // While set, every setting's members are registered, not only the active
  // one's: members read back into a new setting then get numbers that no
  // member of another setting holds.
  bool registerAll_ = false;
  // The box-system type whose picture bitmaps[0] holds (0: none loaded).
  int bitmapType_ = 0;
  // The last setting appended, so a long list is read in linear time; null
  // when unknown (appendSetting then walks from the first).
  TComponentLList* lastSetting_ = nullptr;
};

// Factory entry for code 1.
TComponentBase* makeComponentGroup(int code, TGenFilter* project);
// c as a group; null for a component of another kind (or none).
TComponentGroup* asGroup(TComponentBase* c);
// A new empty group for the project from the factory (its limits count);
// null when refused, after the refusal has been shown.
TComponentGroup* createGroup(TGenFilter* project);
// A new group of the project whose one setting (named `settingName`) holds
// `members` in their order, each keeping its `gname`: parts of the top-level
// chain leave it, parts made for it move in. It takes the wizard type, stands
// at the middle of its members, ends the chain and is registered. Null when
// no group can be made (the refusal shown); the members then stay as they were.
TComponentGroup* makeGroup(TGenFilter* project, std::span<TComponentBase* const> members, int wizardType = 0,
                           const std::string& settingName = {});
void registerGroupKind();

}  // namespace trevum
