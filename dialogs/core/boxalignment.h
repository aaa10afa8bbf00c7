#pragma once
// The box-system designs of the group wizard: the alignment tables, their
// row lookups, port sizing, and the calculations that size the boxes, ports
// or passive radiator of a box-system group from its driver's parameters.
// The members are found by the role names the group's assembly gives them;
// when one is missing its finder warns and the design changes nothing.
#include <array>
#include <string>
#include <vector>

namespace trevum {

class TComponentGroup;
class TPortComponent;

struct TClosedBoxQ {
  double qtc;  // target total Q of the closed box
  const char* caption;
};
extern const std::array<TClosedBoxQ, 9> CLOSED_BOX_Q_TABLE;

// A vented alignment: tuning ratio h = fb/fs and compliance ratio α = VasT/V0.
struct THAlpha {
  double h, alpha;
};

// The bass-reflex tables: one row per 0.01 of the driver's Qts from the
// first Qts, one column per box Q ("Q=3", "Q=7", "Q=15").
constexpr int BOX_Q_CHOICES = 3;
constexpr double SBB4_FIRST_QTS = 0.20;
constexpr double QB3_FIRST_QTS = 0.10;
constexpr double SC4_FIRST_QTS = 0.25;
// α only: h is 1 for every row.
extern const std::array<std::array<double, BOX_Q_CHOICES>, 51> SBB4_ALPHA_TABLE;
extern const std::array<std::array<THAlpha, BOX_Q_CHOICES>, 47> QB3_TABLE;
extern const std::array<std::array<THAlpha, BOX_Q_CHOICES>, 46> SC4_TABLE;

struct TABRAlignment {
  double qts, h, alpha;
};
extern const std::array<TABRAlignment, 41> ABR_ALIGNMENT_TABLE;

// The closed rear chamber's total Q by sensitivity -8 to 8 dB (rows) and
// passband ripple 0.0, 0.35, 1.25 dB (columns).
constexpr int RIPPLE_CHOICES = 3;
constexpr int SENSITIVITY_CHOICES = 17;
extern const std::array<std::array<double, RIPPLE_CHOICES>, SENSITIVITY_CHOICES> BANDPASS1_QBC_TABLE;

// Rows in decreasing Qts: front and rear tuning over fs, front and rear
// volume over VasT.
struct TBandpass3Alignment {
  double qts, hF, hR, vF, vR;
};
extern const std::array<TBandpass3Alignment, 75> BANDPASS3_TABLE;

// The bass-reflex row of a driver's Qts: the nearest tabulated Qts, an exact
// half going to the higher row, within the table's rows.
int reflexRow(double qts, double firstQts, int rows);
// The first passive-radiator row whose Qts is not below the driver's; the
// last row above the table.
int abrRow(double qts);
// The first band-pass type III row whose Qts is not above the driver's;
// row 0 from the table's top Qts up, the last row at its bottom and below.
int bandpass3Row(double qts);

// The bass-reflex alignments of list a.
enum TReflexAlignment : int { REFLEX_SBB4 = 0, REFLEX_QB3 = 1, REFLEX_SC4 = 2 };
// (h, α) of an alignment for the box Q column and the driver's Qts; h 0
// for an alignment or column outside the lists.
THAlpha reflexAlignment(int alignment, int column, double qts);

// One list of alignment choices: its label, its items and the item selected
// when the list is filled. No items: the type shows no such list.
struct TAlignmentList {
  std::string label;
  std::vector<std::string> items;
  int first = 0;
};
struct TAlignmentChoices {
  TAlignmentList a, b;
};
TAlignmentChoices alignmentChoices(int wizardType);

// The acoustic mass (kg/m⁴) that tunes the effective volume v0 (m³) to fb.
double requiredAcousticMass(double v0, double fb);
// The length of the port's pipes that gives them together the acoustic mass,
// with the port's own radius, area, number and end correction.
double portLengthForMass(const TPortComponent& port, double mass);
// Sets the port's length for the mass; while that comes out below 1 cm the
// radius is doubled and the area quadrupled first.
void sizePort(TPortComponent& port, double mass);

// What a box-system design did to the group.
enum class TBoxDesign {
  changed,
  unchanged,  // a member missing, a choice outside its list, or no alignment
  refused,    // the driver's values, or a value the design came to, not a finite positive number: warned
};
// The calculations of the box-system types. The choices are list positions
// (alignmentChoices); a position outside its list changes nothing.
TBoxDesign designClosedBox(TComponentGroup& g, int alignment);
TBoxDesign designBassReflex(TComponentGroup& g, int alignment, int boxQ);
TBoxDesign designPassiveRadiatorBox(TComponentGroup& g);
TBoxDesign designBandpass1(TComponentGroup& g, int ripple, int sensitivity);
TBoxDesign designBandpass3(TComponentGroup& g);

}  // namespace trevum
