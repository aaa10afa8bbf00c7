#pragma once
// The group wizard's engine: the design parameters of the electrical wizard
// types, read from the group's present part values, and Apply, which sets
// the parts of the group's active setting (found by their group-individual
// names) for every wizard type and then re-solves the project. The wizard
// never adds or removes parts, so the network is re-solved, not rebuilt.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/comp.h"

namespace trevum {

class TComponentGroup;

constexpr int WIZARD_TYPE_COUNT = 14;
// The captions of the wizard types 0 to 13, as the type list shows them.
extern const std::array<const char*, WIZARD_TYPE_COUNT> WIZARD_TYPE_CAPTIONS;

class TGroupWizard {
 public:
  // Makes the design parameters with their defaults (the group as their
  // owner) and counts the ladder parts present; reads nothing yet.
  explicit TGroupWizard(TComponentGroup* group);
  TGroupWizard(const TGroupWizard&) = delete;
  TGroupWizard& operator=(const TGroupWizard&) = delete;

  // The design parameters of a wizard type in grid order; none for the
  // types 0 and 7 to 12 and for a type outside 0..13.
  int parameterCount(int type) const;
  TComp* parameter(int type, int row) const;

  // Fills the parameters of the group's wizard type from its part values
  // (a missing part warns and reads 1.0) and sets rowCount.
  void readFromGroup();
  // Stores another wizard type in the group, resets the alignment choices
  // to that type's first selections and reads the group.
  void changeType(int type);
  // The calculation of the group's wizard type, then the project's solve
  // and totals. False when the design would set a part to a value that is
  // not a finite positive number (type 3: when it has no positive
  // solution): the "Bad values" warning was shown and nothing was set or
  // solved.
  bool apply();

  TComponentGroup* group;
  // How many of L1, C2, L3, C4 and of C1, L2, C3, L4 name a resistor,
  // inductor or capacitor of the active setting (0 to 4 each).
  int nLowpassParts = 0;
  int nHighpassParts = 0;
  // The parameter rows shown; kept for the types that read nothing.
  int rowCount = 0;
  // The selections of the alignment lists a and b of the box-system types.
  int aIndex = 0;
  int bIndex = 0;

 private:
  using Params = std::vector<std::unique_ptr<TComp>>;
  double value(int type, int row) const;
  void set(int type, int row, double v);
  std::string parameterNames(int type) const;
  // Sets the named parts when every value is usable, else warns.
  bool setParts(int type, const std::vector<std::pair<const char*, double>>& parts);
  bool applyElectrical(int type);
  bool applyLadder();
  bool applyBoxSystem(int type);
  void resetChoices();

  std::array<Params, WIZARD_TYPE_COUNT> params_;
};

}  // namespace trevum
