/*
 * Holds the design fields of each group wizard type, reads them back from the group's part values,
 * and turns them into part values on Apply. The constructor builds one TComp per field of every
 * electrical type, plus the ladder fields, whose number depends on how many low- and high-pass
 * ladder parts the group names. readFromGroup sets rowCount and refills the fields from the R, L
 * and C values. apply dispatches on the group's wizardType to the electrical formulas, the ladder
 * or the box-system designs, and writes parts only when every value is usable. It then marks the
 * project modified and re-solves it.
 */
#include "dialogs/core/groupwizard.h"

#include <cmath>

#include "dialogs/core/boxalignment.h"
#include "dialogs/core/butterworthladder.h"
#include "dialogs/core/designvalues.h"
#include "model/constants.h"
#include "model/fieldrecord.h"
#include "model/genfilter.h"
#include "model/group.h"

namespace trevum {

// The array is indexed by wizard type; type 0 has no caption and no fields.
const std::array<const char*, WIZARD_TYPE_COUNT> WIZARD_TYPE_CAPTIONS = {
    "",
    "2nd order LP filter",
    "2nd order HP filter",
    "2nd order HP EQ",
    "Passive allpass",
    "Series resonance",
    "Parallel resonance",
    "Closed box",
    "Bassreflex box",
    "Passive radiator box",
    "Bandpass type I",
    "Bandpass type III",
    "Bandpass type II",
    "Passive HP/LP",
};

namespace {

constexpr double ONE_OVER_TWO_PI = 0.15915494309188485;
// Type 13, the Passive HP/LP ladder, gets its fields in the constructor rather than from specsOf.
constexpr int LADDER_TYPE = 13;

// The design parameters: name, unit, print format, limits, step mode and the
// value a wizard starts from.
constexpr TFieldRecord frequency(const char* name, double initial) {
  return {.name = name, .unit = "Hz", .format = "%1.1f", .min = 1, .max = 100000, .initial = initial};
}
constexpr TFieldRecord quality(const char* name) {
  return {.name = name, .unit = "", .format = "%1.4f", .min = 0.05, .max = 100, .stepMode = 2, .initial = 0.707};
}
constexpr TFieldRecord resistance(const char* name, double min) {
  return {.name = name, .unit = "Ohm", .format = "%1.2f", .min = min, .max = 1000000, .stepMode = 5, .initial = 8};
}

constexpr TFieldRecord FC = frequency("fc", 1000);
constexpr TFieldRecord FO = frequency("fo", 1000);
constexpr TFieldRecord FP = frequency("fp", 1000);
constexpr TFieldRecord Q = quality("Q");
constexpr TFieldRecord QO = quality("Qo");
constexpr TFieldRecord QP = quality("Qp");
// Its value is used directly in ohm as R1 and R2 of the low-pass design, and it is shown with unit
// kOhm and scale 0.001.
constexpr TFieldRecord RREF = {.name = "Rref",
                               .unit = "kOhm",
                               .format = "%1.1f",
                               .min = 1,
                               .max = 1000000,
                               .scale = 0.001,
                               .stepMode = 5,
                               .initial = 10000};
constexpr TFieldRecord CREF = {
    .name = "Cref", .unit = "F", .format = "%1.2e", .min = 1e-12, .max = 1, .stepMode = 5, .initial = 1e-6};
constexpr TFieldRecord TD = {
    .name = "Td", .unit = "us", .format = "%1.2f", .min = 0.01, .max = 100000, .initial = 1000};
constexpr TFieldRecord ZNOM = resistance("Znom", 1);
constexpr TFieldRecord RMIN = resistance("Rmin", 1);
constexpr TFieldRecord RMAX = resistance("Rmax", 1);
constexpr TFieldRecord HP_FC = frequency("HP fc", 500);
constexpr TFieldRecord LP_FC = frequency("LP fc", 5000);
constexpr TFieldRecord LADDER_Z = {
    .name = "Znom", .unit = "Ohm", .format = "%1.2f", .min = 0.1, .max = 100000, .stepMode = 5, .initial = 8};

// The order here fixes the row indices that readFromGroup and applyElectrical use; for example,
// row 2 of type 1 is Rref.
std::vector<TFieldRecord> specsOf(int type) {
  switch (type) {
    case 1: return {FC, Q, RREF};
    case 2: return {FC, Q, CREF};
    case 3: return {FO, QO, FP, QP, CREF};
    case 4: return {TD, ZNOM};
    case 5: return {FO, Q, RMIN};
    case 6: return {FO, Q, RMAX};
    default: return {};
  }
}

// Counts how many of L1..C4, or of C1..L4, the group has; this count is the ladder order that
// applyLadder designs.
int countNamed(const TComponentGroup& g, bool lowPass) {
  int n = 0;
  for (int pos = 1; pos <= LADDER_MAX_ORDER; ++pos)
    if (g.findPassive(ladderPartName(pos, lowPass))) ++n;
  return n;
}

}  // namespace

TGroupWizard::TGroupWizard(TComponentGroup* g) : group(g) {
  auto make = [this](int type, const TFieldRecord& r) {
    params_[std::size_t(type)].push_back(std::make_unique<TComp>(group, r.stepMode, r.name, r.initial, r.min, r.max,
                                                                 r.format, "%1.4f", r.unit, r.scale));
  };
  for (int type = 1; type < WIZARD_TYPE_COUNT; ++type)
    for (const TFieldRecord& r : specsOf(type)) make(type, r);

  if (group) {
    nLowpassParts = countNamed(*group, true);
    nHighpassParts = countNamed(*group, false);
  }
  // The rows are HP fc, then LP fc, then Znom. LP fc is also made when the group has no ladder
  // parts, so the type always shows one cutoff.
  if (nHighpassParts >= 1) make(LADDER_TYPE, HP_FC);
  if (nHighpassParts == 0 || nLowpassParts >= 1) make(LADDER_TYPE, LP_FC);
  make(LADDER_TYPE, LADDER_Z);
  // The choices start at each list's first item for the group's present type.
  resetChoices();
}

int TGroupWizard::parameterCount(int type) const {
  // A type out of range gives 0, so parameter returns null and value returns 0 for it.
  return type >= 0 && type < WIZARD_TYPE_COUNT ? int(params_[std::size_t(type)].size()) : 0;
}

TComp* TGroupWizard::parameter(int type, int row) const {
  if (row < 0 || row >= parameterCount(type)) return nullptr;
  return params_[std::size_t(type)][std::size_t(row)].get();
}

double TGroupWizard::value(int type, int row) const {
  const TComp* p = parameter(type, row);
  return p ? p->val : 0.0;
}

// A reading that comes out infinite or undefined (a part of value 0) keeps
// the parameter as it was rather than carrying that into the next design.
void TGroupWizard::set(int type, int row, double v) {
  if (TComp* p = parameter(type, row); p && std::isfinite(v)) p->val = v;
}

void TGroupWizard::readFromGroup() {
  if (!group) return;
  const TComponentGroup& g = *group;
  auto get = [&g](const char* name) { return g.getPassiveValue(name); };
  const int type = g.wizardType;
  switch (type) {
    case 1:
    case 2: {
      const double r1 = get("R1"), r2 = get("R2"), c1 = get("C1"), c2 = get("C2");
      // For type 1, R1 = R2 = 10 kΩ with C1 = C2 = 10 nF gives fc ≈ 1591.55 Hz, Q =
      // 1/(w0·C2·(R1+R2)) = 0.5 and Rref 10 kΩ.
      const double w0 = 1 / std::sqrt(r1 * r2 * c1 * c2);
      set(type, 0, w0 * ONE_OVER_TWO_PI);
      if (type == 1) {
        set(type, 1, 1 / (w0 * (r1 * c2 + r2 * c2)));
        set(type, 2, r2);
      } else {
        set(type, 1, 1 / (w0 * (r1 * c2 + r1 * c1)));
        set(type, 2, c2);
      }
      // rowCount equals this type's field count in specsOf.
      rowCount = 3;
      break;
    }
    case 3: {
      const double r1 = get("R1"), r2 = get("R2"), r3 = get("R3");
      const double c1 = get("C1"), c2 = get("C2"), c3 = get("C3");
      set(type, 0, ONE_OVER_TWO_PI / (r1 * std::sqrt(c1 * c2)));
      set(type, 1, std::sqrt(c1 / c2) * r1 / (2 * r1 + r2));
      set(type, 2, ONE_OVER_TWO_PI / (r3 * std::sqrt(c2 * c3)));
      set(type, 3, std::sqrt(c3 / c2) * r3 / (r2 + 2 * r3));
      set(type, 4, c2);
      rowCount = 5;
      break;
    }
    case 4: {
      const double l = get("L"), c = get("C");
      // Type 4 stores a quarter period in µs and C's impedance at f0. For example, L = 1 mH and C
      // = 1 µF give f0 ≈ 5033 Hz, Td ≈ 49.7 µs and Znom ≈ 31.6 Ω.
      const double f0 = ONE_OVER_TWO_PI / std::sqrt(l * c);
      set(type, 0, 1e6 / (4 * f0));
      set(type, 1, 1 / (TWO_PI * f0 * c));
      rowCount = 2;
      break;
    }
    case 5:
    case 6: {
      const double r = get("R"), l = get("L"), c = get("C");
      const double w0 = 1 / std::sqrt(l * c);
      set(type, 0, w0 * ONE_OVER_TWO_PI);
      set(type, 1, type == 5 ? w0 * l / r : r / (w0 * l));
      set(type, 2, r);
      rowCount = 3;
      break;
    }
    // Ladder fields are not read back from the parts; all of them are shown as they stand.
    case LADDER_TYPE:
      rowCount = parameterCount(LADDER_TYPE);
      break;
    // Box types and type 0 leave both the fields and rowCount as they were.
    default:
      break;
  }
}

void TGroupWizard::resetChoices() {
  const TAlignmentChoices c = alignmentChoices(group ? group->wizardType : 0);
  aIndex = c.a.first;
  bIndex = c.b.first;
}

void TGroupWizard::changeType(int type) {
  if (!group || type < 0 || type >= WIZARD_TYPE_COUNT) return;
  group->wizardType = static_cast<std::uint8_t>(type);
  if (group->project) group->project->modified = true;
  // The choices are reset before reading, since the alignment lists depend on the new type.
  resetChoices();
  readFromGroup();
}

// Type 3's warning names only what decides whether it has a solution.
constexpr const char* TYPE3_NAMES = "Fo,Qo,Fp,Qp";

std::string TGroupWizard::parameterNames(int type) const {
  std::string names;
  // The names are joined with commas, e.g. "fc,Q,Rref" for type 1.
  for (int row = 0; row < parameterCount(type); ++row) names += (row ? "," : "") + parameter(type, row)->name;
  return names;
}

bool TGroupWizard::setParts(int type, const std::vector<std::pair<const char*, double>>& parts) {
  // Every value is checked before any part is set, so a refused design leaves all parts as they
  // were.
  for (const auto& [name, v] : parts)
    if (!usablePartValue(v)) {
      warnBadValues(type == 3 ? TYPE3_NAMES : parameterNames(type));
      return false;
    }
  for (const auto& [name, v] : parts) group->setPassiveValue(name, v);
  return true;
}

bool TGroupWizard::applyElectrical(int type) {
  auto v = [&](int row) { return value(type, row); };
  switch (type) {
    case 1:
    case 2: {
      // The unity-gain sections are duals: the low-pass takes two equal
      // resistors and the capacitors from fc and Q, the high-pass two equal
      // capacitors and the resistors.
      const double fc = v(0), q = v(1), ref = v(2);
      // For example, fc 1000 Hz, Q 0.707 and Rref 10 kΩ give small = 1/(2π·1000·10000·1.414) ≈
      // 11.26 nF as C2 and big = 4Q²·small ≈ 22.5 nF as C1; read back, these give 1000 Hz and Q
      // 0.707.
      const double small = 1 / (TWO_PI * fc * ref * 2 * q);
      const double big = 4 * q * q * small;
      if (type == 1) return setParts(type, {{"R1", ref}, {"R2", ref}, {"C1", big}, {"C2", small}});
      return setParts(type, {{"R1", small}, {"R2", big}, {"C1", ref}, {"C2", ref}});
    }
    case 3: {
      const double fo = v(0), qo = v(1), fp = v(2), qp = v(3), cref = v(4);
      const double d = fo / fp - qo / qp;
      const double n = qo / qp - fp / fo;
      // k is R2/(2·R1). A zero n gives k = 0, and a k that is not positive, NaN included, is
      // refused with the type-3 warning.
      const double k = n != 0 ? d / n : 0.0;
      if (!(k > 0)) {
        warnBadValues(TYPE3_NAMES);
        return false;
      }
      // With C1 = m²·Cref, readFromGroup's Qo = √(C1/C2)·R1/(2R1+R2) comes to m/(2(1+k)), which is
      // Qo again.
      const double m = 2 * qo * (1 + k);
      const double r1 = 1 / (TWO_PI * fo * cref * m);
      const double c1 = m * m * cref;
      return setParts(type, {{"R1", r1},
                             {"R2", 2 * k * r1},
                             {"R3", (fo / fp) * (fo / fp) * r1},
                             {"C1", c1},
                             {"C2", cref},
                             {"C3", (fp / fo) * (fp / fo) * c1}});
    }
    case 4: {
      // Td is a quarter period in µs, so Td 1000 µs gives w = 2π/0.004 ≈ 1571 rad/s (250 Hz), and
      // C takes the impedance Znom at that w.
      const double w = TWO_PI / (4 * v(0) * 1e-6);
      const double c = 1 / (w * v(1));
      return setParts(type, {{"L", 1 / (w * w * c)}, {"C", c}});
    }
    case 5:
    case 6: {
      const double w = TWO_PI * v(0), q = v(1), r = v(2);
      // L is RQ/w for the series circuit and R/(wQ) for the parallel one, and C then resonates
      // with L at w.
      const double l = type == 5 ? r * q / w : r / (w * q);
      return setParts(type, {{"R", r}, {"L", l}, {"C", 1 / (w * w * l)}});
    }
    default:
      return true;
  }
}

bool TGroupWizard::applyLadder() {
  const int nLP = nLowpassParts, nHP = nHighpassParts;
  // The row positions follow the constructor: with both halves they are HP fc, LP fc, Znom; with
  // one half, that half's cutoff, then Znom.
  double hpFc = 1, lpFc = 1, z = 0;
  if (nLP >= 1 && nHP >= 1) {
    hpFc = value(LADDER_TYPE, 0);
    lpFc = value(LADDER_TYPE, 1);
    z = value(LADDER_TYPE, 2);
  } else if (nHP >= 1) {
    hpFc = value(LADDER_TYPE, 0);
    z = value(LADDER_TYPE, 1);
  } else {
    lpFc = value(LADDER_TYPE, 0);
    z = value(LADDER_TYPE, 1);
  }
  std::vector<std::pair<const char*, double>> parts;
  // Each half is a Butterworth ladder of its own part count, both into the same Znom.
  for (int pos = 1; pos <= nLP && pos <= LADDER_MAX_ORDER; ++pos)
    parts.emplace_back(ladderPartName(pos, true), ladderElement(nLP, pos, lpFc, z, true));
  for (int pos = 1; pos <= nHP && pos <= LADDER_MAX_ORDER; ++pos)
    parts.emplace_back(ladderPartName(pos, false), ladderElement(nHP, pos, hpFc, z, false));
  return setParts(LADDER_TYPE, parts);
}

bool TGroupWizard::applyBoxSystem(int type) {
  TComponentGroup& g = *group;
  // A type without a design stays unchanged, which counts as success.
  TBoxDesign done = TBoxDesign::unchanged;
  switch (type) {
    case 7: done = designClosedBox(g, aIndex); break;
    case 8: done = designBassReflex(g, aIndex, bIndex); break;
    case 9: done = designPassiveRadiatorBox(g); break;
    case 10: done = designBandpass1(g, aIndex, bIndex); break;
    case 11: done = designBandpass3(g); break;
    default: break;  // type 12 has nothing to calculate
  }
  // Only a refused design stops Apply; an unchanged one still goes on to re-solve the project.
  return done != TBoxDesign::refused;
}

bool TGroupWizard::apply() {
  if (!group) return false;
  const int type = group->wizardType;
  // A refused design has warned and changed nothing.
  if (type >= 1 && type <= 6) {
    if (!applyElectrical(type)) return false;
  } else if (type == LADDER_TYPE) {
    if (!applyLadder()) return false;
  } else if (type >= 7 && type <= 12) {
    if (!applyBoxSystem(type)) return false;
  }
  if (TGenFilter* p = group->project) {
    // The part values are the project's data: a project closed after an
    // Apply must ask before they are lost.
    p->modified = true;
    p->solveNetwork(0);
    p->computeTotals();
  }
  return true;
}

}  // namespace trevum
