#pragma once
// A rectangular baffle (a box front with its depth) and the room boundaries
// near it, placed in the schematic as a panel without pins. Radiating
// components name it by number; the edge-diffraction model reads its
// fields. It takes no part in the network.
#include <string>
#include <vector>

#include "model/componentbase.h"

namespace trevum {

class TBaffleComponent;

// A unit drawn on a baffle's front view: its position from the baffle
// origin and its radius, in metres.
struct TBaffleMark {
  double x = 0, y = 0;
  double radius = 0;
  // A turned unit's outline is an ellipse: the radius times these across and up.
  double scaleX = 1, scaleY = 1;
  // Drawn red when it reaches past the front face.
  bool flagOutside = true;
};

// A component whose units sit on a baffle it names tells the baffle where.
class TBaffleUser {
 public:
  virtual ~TBaffleUser() = default;
  virtual void baffleMarks(const TBaffleComponent& baffle, std::vector<TBaffleMark>& marks) const = 0;
};

class TBaffleComponent : public TComponentBase {
 public:
  // The panel drawn beyond the origin, in grid units, for the schematic's extent.
  static constexpr int PANEL_WIDTH = 62;
  static constexpr int PANEL_HEIGHT = 53;

  // A null project makes the private parameter object of the data-merge tool.
  TBaffleComponent(int scale, TGenFilter* project);

  void layout() override;
  void extendRect(TRect& r, bool chain) override;
  void draw(TCanvas& c, bool editMode) override;
  void rotate() override {}
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override { return leftClick(control, x, y); }
  void report() override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;

  // The sizes the models and the drawing use: the stored ones kept within a
  // range where the edge integrals stay short and nothing divides by zero.
  // The stored values are left as they are.
  double usedW() const;
  double usedH() const;
  double usedD() const;
  double usedXo() const;
  double usedYo() const;

  // The lines the report and the panel show; empty with both models off.
  std::vector<std::string> describe(bool forReport) const;

  double W = 0.5;
  double H = 1.0;
  double D = 0.4;
  double xo = 0.25;
  double yo = 0.4;
  double posX = 1.5;
  double posY = 0.5;
  double posZ = 1.0;
  double obsY = 1.0;
  double obsPhiX = 30;  // degrees
  bool enableNearBoundary = false;
  double nearBoundaryFc = 1000;
  bool enableDiffract = true;
  double reflCoeff = 0.8;

 private:
  // The panel in pixels (also the click area).
  TRect panel() const;
};

TComponentBase* makeBaffleComponent(int code, TGenFilter* project);

// The baffle's facts, registered with its factory.
inline constexpr TKindTraits BAFFLE_KIND_TRAITS = [] {
  TKindTraits t;
  t.lists = LIST_BAFFLES;
  t.excludedFromGroups = true;
  t.name = "baffle";
  t.palette = {2, 8, "BaffleBtn", "Baffle",
               "Baffle properties for cabinet edge diffraction and near boundary simulation"};
  t.reportOrder = 1;
  t.reportHeading = "Baffles:";
  return t;
}();

void registerBaffleKind();

}  // namespace trevum
