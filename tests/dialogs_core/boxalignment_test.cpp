// The box-system designs: the alignment tables against the golden rows
// (tests/data/box_alignment_reference.py), the row lookups, port sizing,
// and box-system groups drawn around a driver, assembled by the project and
// designed by the wizard, whose ports and radiator then tune themselves to
// the alignment's target.
#include "dialogs/core/boxalignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/port.h"
#include "dialogs/core/groupwizard.h"
#include "model/genfilter.h"
#include "platform/msgbox.h"
#include "tests/dialogs_core/boxsystemfixture.h"
#include "tests/dialogs_core/wizardfixture.h"

namespace trevum::testing {
namespace {

// Expected areas and lengths use this rounded π, and the 1e-15 and 1e-12 tolerances below leave no
// room for another value.
constexpr double PI_AS_WRITTEN = 3.14159265359;

// ---- tables ----

// Rows given with the description hold their values as written; the rows
// between follow the relations to the four decimals the program keeps.
TEST(BoxAlignmentTables, AgreeWithTheGoldenRows) {
  std::ifstream in(dataFile("box_alignment_reference.txt"));
  ASSERT_TRUE(in.good());
  std::string line;
  // Entries compared per table, in the order sbb4, qb3, sc4, bp3.
  int seen[4] = {};
  // Rows marked "given" must match exactly; derived rows need only match to half a unit of the
  // fourth decimal, with 1e-12 of slack for binary rounding.
  auto check = [](double got, double want, bool given, const std::string& what) {
    if (given)
      EXPECT_EQ(got, want) << what;
    else
      EXPECT_NEAR(got, want, 0.5e-4 + 1e-12) << what;
  };
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string table, source;
    int row = 0;
    double qts = 0;
    // Each line starts with table, row and Qts. bp3 lines go on with four more values, the others
    // with column, h and alpha, and every line ends with its source word.
    s >> table >> row >> qts;
    const std::string what = line;
    if (table == "bp3") {
      // v[0] holds the Qts already read, so the five values line up with qts, hF, hR, vF and vR.
      double v[5] = {qts};
      for (int i = 1; i < 5; ++i) s >> v[i];
      s >> source;
      ASSERT_LT(row, int(BANDPASS3_TABLE.size()));
      const TBandpass3Alignment& t = BANDPASS3_TABLE[std::size_t(row)];
      const bool given = source == "given";
      check(t.qts, v[0], given, what);
      check(t.hF, v[1], given, what);
      check(t.hR, v[2], given, what);
      check(t.vF, v[3], given, what);
      check(t.vR, v[4], given, what);
      ++seen[3];
      continue;
    }
    int col = 0;
    double h = 0, alpha = 0;
    s >> col >> h >> alpha >> source;
    const bool given = source == "given";
    ASSERT_GE(col, 0);
    ASSERT_LT(col, BOX_Q_CHOICES);
    const auto c = std::size_t(col);
    if (table == "sbb4") {
      ASSERT_LT(row, int(SBB4_ALPHA_TABLE.size()));
      check(SBB4_ALPHA_TABLE[std::size_t(row)][c], alpha, given, what);
      // Reflex rows step Qts by 0.01 from the table's first value, so row 13 is SBB4_FIRST_QTS +
      // 0.13.
      EXPECT_NEAR(qts, SBB4_FIRST_QTS + row / 100.0, 1e-9);
      ++seen[0];
    } else {
      const bool qb3 = table == "qb3";
      // The row is clamped before indexing because the reference is bound before the range
      // assertion on the next line runs.
      const auto& t = qb3 ? QB3_TABLE[std::size_t(std::min(row, 46))][c] : SC4_TABLE[std::size_t(std::min(row, 45))][c];
      ASSERT_LT(row, qb3 ? int(QB3_TABLE.size()) : int(SC4_TABLE.size()));
      EXPECT_NEAR(qts, (qb3 ? QB3_FIRST_QTS : SC4_FIRST_QTS) + row / 100.0, 1e-9);
      check(t.h, h, given, what);
      check(t.alpha, alpha, given, what);
      ++seen[qb3 ? 1 : 2];
    }
  }
  // Every entry of every table was compared.
  EXPECT_EQ(seen[0], 51 * 3);
  EXPECT_EQ(seen[1], 47 * 3);
  EXPECT_EQ(seen[2], 46 * 3);
  EXPECT_EQ(seen[3], 75);
  // The band-pass lookup relies on strictly falling Qts.
  for (std::size_t i = 1; i < BANDPASS3_TABLE.size(); ++i) EXPECT_LT(BANDPASS3_TABLE[i].qts, BANDPASS3_TABLE[i - 1].qts) << i;
}

TEST(BoxAlignmentTables, RowLookups) {
  struct Case {
    const char* what;
    int got, want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // reflexRow takes the nearest 0.01 step above the first Qts, and the typed 0.205 and the sum 0.1
  // + 0.2 reach rows 1 and 10. Results clamp to 0..count−1, with NaN at row 0. abrRow moves up for
  // any excess, so 0.201 is already row 1. The falling band-pass table gives a Qts between rows,
  // such as 0.96, the lower-Qts row 10, and clamps past either end to rows 0 and 74.
  const Case cases[] = {
      {"reflex 0.204", reflexRow(0.204, 0.20, 51), 0},
      {"reflex 0.206", reflexRow(0.206, 0.20, 51), 1},
      {"reflex 0.205 as typed", reflexRow(0.205, 0.20, 51), 1},
      {"reflex 0.3 as a sum", reflexRow(0.1 + 0.2, 0.20, 51), 10},
      {"reflex below the table", reflexRow(0.12, 0.20, 51), 0},
      {"reflex above the table", reflexRow(3.0, 0.20, 51), 50},
      {"reflex huge", reflexRow(1e300, 0.20, 51), 50},
      {"reflex nan", reflexRow(nan, 0.20, 51), 0},
      {"abr 0.201", abrRow(0.201), 1},
      {"abr 0.21", abrRow(0.21), 1},
      {"abr 0.1", abrRow(0.1), 0},
      {"abr above", abrRow(0.61), 40},
      {"bp3 above the top", bandpass3Row(2.0), 0},
      {"bp3 top", bandpass3Row(1.437), 0},
      {"bp3 tabulated", bandpass3Row(0.955), 10},
      {"bp3 between", bandpass3Row(0.96), 10},
      {"bp3 bottom", bandpass3Row(0.146), 74},
      {"bp3 below", bandpass3Row(0.05), 74},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  // SBB4 tunes to fs; the others take the row's pair.
  EXPECT_EQ(reflexAlignment(REFLEX_SBB4, 1, 0.33).h, 1.0);
  // Qts 0.33 falls on row 13, and column 1 picks the second choice.
  EXPECT_EQ(reflexAlignment(REFLEX_SBB4, 1, 0.33).alpha, SBB4_ALPHA_TABLE[13][1]);
  EXPECT_EQ(reflexAlignment(REFLEX_SC4, 2, 0.70).h, 0.6271);
  EXPECT_EQ(reflexAlignment(REFLEX_QB3, 3, 0.3).h, 0.0);
}

TEST(BoxAlignmentTables, Choices) {
  // Type 7 offers nine closed-box Q choices, with the Butterworth entry as the default.
  const TAlignmentChoices closed = alignmentChoices(7);
  ASSERT_EQ(closed.a.items.size(), 9u);
  EXPECT_EQ(closed.a.items[2], "Q=0.707 Butterworth, max flat amplitude resp.");
  EXPECT_EQ(closed.a.first, 2);
  EXPECT_TRUE(closed.b.items.empty());
  // Type 10 labels its first list as ripple and adds a second list of 17 sensitivities, with 0 dB
  // at index 8 as the default.
  const TAlignmentChoices bp = alignmentChoices(10);
  EXPECT_EQ(bp.a.label, "Passband ripple");
  ASSERT_EQ(bp.b.items.size(), 17u);
  EXPECT_EQ(bp.b.items[0], "-8dB");
  EXPECT_EQ(bp.b.items[8], "0dB");
  EXPECT_EQ(bp.b.first, 8);
  // Sensitivity 0 dB with 1.25 dB ripple aims at Qbc 1.0.
  EXPECT_EQ(BANDPASS1_QBC_TABLE[std::size_t(bp.b.first)][2], 1.0);
  // Types 9, 11 and 12 offer no choices in the first list.
  for (int type : {9, 11, 12}) EXPECT_TRUE(alignmentChoices(type).a.items.empty()) << type;
}

// ---- port sizing ----

// The length the textbook relation gives n ports of radius r (area πr²,
// end correction factor 1).
double lengthAsWritten(double mass, double r, int n) {
  // d reduces the radius. It is 1.5 mm from a diameter of 8 cm up; below that it is proportional
  // to r, so r 0.025 gives 0.0009375.
  const double d = 2 * r >= 0.08 ? 0.0015 : 0.003 * 12.5 * r;
  const double s = PI_AS_WRITTEN * (r - d) * (r - d);
  // One port uses an end correction of 1.46·r; several ports scale the mass by n and use 1.7·r.
  return n == 1 ? mass * s / 1.18 - 1.46 * r : n * mass * s / 1.18 - 1.7 * r;
}

TEST(BoxAlignmentPort, SizingForAMass) {
  struct Case {
    double mass, r;
    int n;
    double wantR;  // after any doubling
  };
  const Case cases[] = {
      {100, 0.025, 1, 0.025},  // one port
      {100, 0.025, 2, 0.025},  // several ports: the 1.7·r end correction
      {60, 0.04, 1, 0.04},     // D of exactly 8 cm: 1.5 mm boundary
      {5, 0.02, 1, 0.16},      // radius doubled until the port is 1 cm long
  };
  // portLengthForMass is checked at the starting radius. sizePort may then double the radius
  // (three times in the last case, from 0.02 to 0.16), so area and length are checked at wantR.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mass);
    WizardCircuit c;
    auto port = c.tp.make<TPortComponent>(COMP_PORT);
    port->data.radius.val = k.r;
    port->data.area.val = PI_AS_WRITTEN * k.r * k.r;
    port->data.nUnits = k.n;
    EXPECT_NEAR(portLengthForMass(*port, k.mass), lengthAsWritten(k.mass, k.r, k.n), 1e-12);
    sizePort(*port, k.mass);
    EXPECT_NEAR(port->data.radius.val, k.wantR, 1e-15);
    EXPECT_NEAR(port->data.area.val, PI_AS_WRITTEN * k.wantR * k.wantR, 1e-15);
    EXPECT_NEAR(port->data.length.val, lengthAsWritten(k.mass, k.wantR, k.n), 1e-12);
    // Whatever the doubling, the final port is at least 1 cm long.
    EXPECT_GE(port->data.length.val, 0.01);
  }
}

// ---- box-system groups ----

TEST(BoxAlignmentDesign, AssemblyNamesTheRoles) {
  // One list per type from 7 to 12, in the order the active setting links its members.
  const std::vector<std::vector<std::string>> roles = {
      {"Driver radiation", "Box load", "Box"},
      {"Driver radiation", "Box load", "Box", "Port", "Port radiation"},
      {"Driver radiation", "Box load", "Box", "ABR", "ABR radiation"},
      {"Box load", "Front box", "Port", "Port radiation", "Box load", "Rear box"},
      {"Box load", "Rear box", "Box load", "Front box", "Front port", "Front port radiation", "Rear port",
       "Rear port radiation"},
      {"Box load", "Rear box", "Box load", "Front box", "Front port", "Port radiation", "Rear port"},
  };
  for (int type = 7; type <= 12; ++type) {
    SCOPED_TRACE(type);
    BoxSystem s(type);
    std::vector<std::string> names;
    // Walks the active setting's member list through next and collects each member's gname.
    for (TComponentBase* c = s.group->activeSetting->members; c; c = c->next) names.push_back(c->gname);
    EXPECT_EQ(names, roles[std::size_t(type - 7)]);
  }
}

TEST(BoxAlignmentDesign, ClosedBox) {
  // The driver's fourth argument 2 appears in the check below as a factor of 2 on Vas.
  for (int alignment : {2, 5, 8}) {
    SCOPED_TRACE(alignment);
    BoxSystem s(7);
    s.driver(0.35, 0.04, 30, 2);
    s.box("Box")->data.fill.val = 0.5;
    s.apply(alignment);
    const TBoxComponent& b = *s.box("Box");
    const double qtc = CLOSED_BOX_Q_TABLE[std::size_t(alignment)].qtc;
    // V follows Vas/V = (Qtc/Qts)² − 1 with Vas 2 × 0.04. If qtc is 0.707, that gives
    // (0.707/0.35)² − 1 ≈ 3.08 and V ≈ 0.026.
    EXPECT_NEAR(2 * 0.04 / b.data.V.val, (qtc / 0.35) * (qtc / 0.35) - 1, 1e-12);
    // apply also sets the box Qb to 15 and clears the fill of 0.5 set before it.
    EXPECT_EQ(b.data.Qb.val, 15);
    EXPECT_EQ(b.data.fill.val, 0);
  }
  // A driver within 1 % of the target Q, or above it, is refused.
  BoxSystem s(7);
  // Qts 0.702 lies within 1 % of the 0.707 target of alignment 2.
  s.driver(0.702, 0.04, 30);
  const double v = s.box("Box")->data.V.val;
  TGroupWizard w(s.group);
  w.aIndex = 2;
  ScriptedMessageBoxes boxes;
  // apply still returns true; the refusal shows only as one message with an empty caption, and V
  // is unchanged.
  ASSERT_TRUE(w.apply());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Driver Qts too high for selected alignment");
  EXPECT_EQ(boxes.calls()[0].caption, "");
  EXPECT_EQ(s.box("Box")->data.V.val, v);
}

// The port's own tuning meets the alignment's fb whatever its end
// correction; the box holds V0 = VasT/α in its effective volume.
TEST(BoxAlignmentDesign, BassReflexTunesThePort) {
  // Indexed by the column b: Qb 3, 7, 15 and fill 0.7, 0.3, 0.
  const double boxQ[3] = {3, 7, 15}, fill[3] = {0.7, 0.3, 0};
  // Both end-correction factors are tried, so the port length must follow the port's own tuning
  // for Fb to come out the same.
  for (double ecm : {1.0, 1.5}) {
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) {
        for (double qts : {0.204, 0.38, 0.55}) {
          SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(qts) + " ecm " +
                       std::to_string(ecm));
          BoxSystem s(8);
          s.driver(qts, 0.06, 35);
          s.port("Port")->data.ecm = ecm;
          s.apply(a, b);
          const THAlpha t = reflexAlignment(a, b, qts);
          const TBoxComponent& box = *s.box("Box");
          const TPortComponent& port = *s.port("Port");
          // Fb = h × fs, to 1e-9 relative; SBB4's h of 1 puts Fb at fs itself.
          EXPECT_NEAR(port.data.Fb.val, t.h * 35, 1e-9 * t.h * 35);
          if (a == REFLEX_SBB4) {
            EXPECT_NEAR(port.data.Fb.val, 35, 1e-9 * 35);
          }
          // The effective volume grows by 20 % of the fill, so fill 0.7 makes it V × 1.14, which
          // must equal Vas/α.
          EXPECT_NEAR(box.data.V.val * (1 + 0.2 * box.data.fill.val), 0.06 / t.alpha, 1e-12);
          EXPECT_EQ(box.data.Qb.val, boxQ[b]);
          EXPECT_EQ(box.data.fill.val, fill[b]);
          EXPECT_GE(port.data.length.val, 0.01);
        }
      }
    }
  }
}

TEST(BoxAlignmentDesign, PassiveRadiatorTunesTheRadiator) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    BoxSystem s(9);
    s.driver(0.33, 0.05, 28);
    // The radiator count changes none of the expected values.
    s.abr()->data.nUnits = n;
    s.apply();
    // Qts 0.33 selects row 13 of the ABR table.
    const TABRAlignment& row = ABR_ALIGNMENT_TABLE[13];
    const TABRComponent& r = *s.abr();
    const TBoxComponent& b = *s.box("Box");
    // For each count, the radiator's fb is h × fs scaled by √(140000/142000).
    EXPECT_NEAR(r.data.fb.val, row.h * 28 * std::sqrt(140000.0 / 142000.0), 1e-9 * r.data.fb.val);
    EXPECT_NEAR(r.data.Vap.val, 0.05, 1e-12);
    EXPECT_NEAR(r.data.Qmp.val, 10, 1e-9);
    // Fill 0.3 gives the volume factor 1.06, that is 1 + 0.2 × 0.3, as in the reflex case.
    EXPECT_NEAR(b.data.V.val * 1.06, 0.05 / row.alpha, 1e-12);
    EXPECT_EQ(b.data.Qb.val, 7);
    EXPECT_EQ(b.data.fill.val, 0.3);
  }
}

TEST(BoxAlignmentDesign, BandpassTypeOne) {
  for (double ecm : {1.0, 1.5}) {
    BoxSystem s(10);
    s.driver(0.4, 0.03, 40);
    s.port("Port")->data.ecm = ecm;
    s.apply(2, 8);  // 1.25 dB ripple, 0 dB: Qbc 1.0
    const double qbc = 1.0, qts = 0.4;
    // Fb = Qbc·fs/Qts = 1 × 40 / 0.4 = 100 Hz, so the tolerance is scaled by 100.
    EXPECT_NEAR(s.port("Port")->data.Fb.val, qbc * 40 / qts, 1e-9 * 100);
    // Rear box: 0.03 / ((1/0.4)² − 1) = 0.03 / 5.25 ≈ 0.00571. Front box: (2·0.5·0.4)² × 0.03 =
    // 0.0048.
    EXPECT_NEAR(s.box("Rear box")->data.V.val, 0.03 / ((qbc / qts) * (qbc / qts) - 1), 1e-12);
    EXPECT_NEAR(s.box("Front box")->data.V.val, (2 * 0.5 * qts) * (2 * 0.5 * qts) * 0.03, 1e-12);
    EXPECT_EQ(s.box("Front box")->data.Qb.val, 30);
    EXPECT_EQ(s.box("Rear box")->data.fill.val, 0);
  }
  // Qts within 1 % of Qbc: nothing changes and nothing is said.
  BoxSystem s(10);
  s.driver(0.45, 0.03, 40);
  const double v = s.box("Rear box")->data.V.val;
  s.apply(0, 0);  // Qbc 0.4507
  EXPECT_EQ(s.box("Rear box")->data.V.val, v);
}

TEST(BoxAlignmentDesign, BandpassTypeThreeTunesBothPorts) {
  for (double ecm : {1.0, 1.5}) {
    BoxSystem s(11);
    s.driver(0.452, 0.08, 25);
    for (const char* p : {"Front port", "Rear port"}) s.port(p)->data.ecm = ecm;
    s.apply();
    // Qts 0.452 picks row 41 of the falling band-pass table.
    const TBandpass3Alignment& row = BANDPASS3_TABLE[41];
    // Under both end corrections, each port tunes to its own h × fs and each box takes its v ×
    // Vas.
    EXPECT_NEAR(s.port("Front port")->data.Fb.val, row.hF * 25, 1e-9 * 25);
    EXPECT_NEAR(s.port("Rear port")->data.Fb.val, row.hR * 25, 1e-9 * 25);
    EXPECT_NEAR(s.box("Front box")->data.V.val, row.vF * 0.08, 1e-12);
    EXPECT_NEAR(s.box("Rear box")->data.V.val, row.vR * 0.08, 1e-12);
    EXPECT_EQ(s.box("Rear box")->data.Qb.val, 30);
  }
}

// A missing member or a box load without its driver: the finder's warning
// and nothing changed.
TEST(BoxAlignmentDesign, MissingMembersChangeNothing) {
  // Cases with vent false expect the missing Port or ABR message; the case with loadOnDriver false
  // expects the loudspeaker-unit message.
  struct Case {
    int type;
    bool vent, loadOnDriver;
    const char* text;
  };
  const Case cases[] = {
      {8, false, true, "Cannot find component Port"},
      {9, false, true, "Cannot find component ABR"},
      {10, false, true, "Cannot find component Port"},
      {7, true, false, "Cannot find loudspeaker unit"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    BoxSystem s(k.type, k.vent, k.loadOnDriver);
    s.driver(0.35, 0.04, 30);
    // Type 10 has no member named "Box", so its rear box is watched.
    const char* boxName = k.type == 10 ? "Rear box" : "Box";
    const double v = s.box(boxName)->data.V.val, qb = s.box(boxName)->data.Qb.val;
    TGroupWizard w(s.group);
    ScriptedMessageBoxes boxes;
    // apply returns true here too; the error comes as one message captioned "Error", and V and Qb
    // stay as they were.
    ASSERT_TRUE(w.apply());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, k.text);
    EXPECT_EQ(boxes.calls()[0].caption, "Error");
    EXPECT_EQ(s.box(boxName)->data.V.val, v);
    EXPECT_EQ(s.box(boxName)->data.Qb.val, qb);
  }
}

}  // namespace
}  // namespace trevum::testing
