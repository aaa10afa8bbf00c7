// Complete loudspeaker systems: the textbook example driver in a closed and
// in a vented box, with radiation components on the cone's front and on the
// port, against the closed- and vented-box relations.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "acoustics/box.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "acoustics/tsdriver.h"
#include "tests/acoustics/tsfixture.h"
#include "tests/common/placedcircuit.h"

namespace trevum {
namespace {

using cplx = std::complex<double>;
using S = TTSSpeaker;
using testing::PlacedCircuit;

constexpr double PI = std::numbers::pi;
constexpr double RHO = 1.18;

// The driver with its front pin 3 on node "f", radiating through a
// radiation component to ground, and its rear pin 5 on "r", where the box
// (and a port with its own radiation component) stand.
struct SystemCircuit : PlacedCircuit {
  TTSDriverComponent* d = nullptr;
  TRadiationComponent* front = nullptr;
  TBoxComponent* box = nullptr;
  TPortComponent* port = nullptr;
  TRadiationComponent* vent = nullptr;

  explicit SystemCircuit(bool vented) {
    d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER).release();
    testing::enterExample(*d->current);
    d->current->param(S::LE).val = 0;
    d->pt[0] = {40, 20};
    place(d, {{"in", {33, 14}}, {"0", {33, 18}}, {"f", {46, 15}}, {"0", {46, 19}}, {"r", {46, 21}}, {"0", {46, 25}}});
    generator("in", {20, 14});
    wire("in", {20, 14}, {33, 14});
    ground({33, 18});
    wire("0", {46, 19}, {52, 19});
    ground({52, 19});
    ground({46, 25});
    front = radiation({50, 15}, "f", "0");
    ground({54, 15});

    wire("r", {46, 21}, {60, 21});
    box = tp.make<TBoxComponent>(COMP_BOX).release();
    box->pt[0] = {64, 21};
    place(box, {{"r", {60, 21}}, {"0", {68, 21}}});
    ground({68, 21});
    box->data.V.val = vented ? 0.04 : 0.014;
    box->data.Qb.val = box->data.Ql.val = 1000;
    if (vented) {
      wire("r", {60, 11}, {60, 21});
      port = tp.make<TPortComponent>(COMP_PORT).release();
      port->pt[0] = {64, 11};
      place(port, {{"r", {60, 11}}, {"p", {68, 11}}});
      port->data.loss = 0;
      port->data.radius.val = 0.025;
      port->data.area.val = PI * 0.025 * 0.025;
      port->data.length.val = 0.12;
      vent = radiation({72, 11}, "p", "0");
      ground({76, 11});
    }
  }
  TRadiationComponent* radiation(TPoint o, const char* a, const char* b) {
    auto* r = tp.make<TRadiationComponent>(COMP_RADIATION).release();
    r->pt[0] = o;
    place(r, {{a, {o.x - 4, o.y}}, {b, {o.x + 4, o.y}}});
    return r;
  }
  // Links, solves and sums the radiators as the totals do.
  void run(double lo, double hi, int n) {
    grid(lo, hi, n);
    settings().overlays[0]->show = false;
    ASSERT_NO_FATAL_FAILURE(build());
    front->refNum = d->num;
    if (port) {
      port->refNum = box->num;
      vent->refNum = port->num;
    }
    tp.p->components->head->resolveLinks(true);
    tp.store().rebuild();
    ASSERT_TRUE(solveGrid());
    tp.p->computeTotals();
  }
  double level(int i) const { return 20 * std::log10(std::abs(tp.p->hTotal[std::size_t(i)])); }
  double f(int i) const { return tp.p->settings->freq[i]; }

  // The driver's mechanical values as the circuit sees them: the moving
  // mass takes the front radiation mass Sd²·1.45/(2π a) of the radiation
  // impedance in place of the unit's own air load 3.15·a³.
  struct Mech {
    double mms, cms, r, sd, plateau;
  };
  Mech mech() const {
    const S& u = *d->current;
    const double sd = u.value(S::SD), a = std::sqrt(sd / PI), bl = u.value(S::BL), re = u.value(S::RE);
    Mech m;
    m.sd = sd;
    m.mms = u.value(S::MMD) + sd * sd * 1.45 / (2 * PI * a);
    m.cms = u.value(S::CMS);
    m.r = u.value(S::RMS) + bl * bl / re;
    // ρ·f·|U|/2 at 1 m with the mass-controlled U = Sd·Bl·e/(Re·ω·Mms), re 20 µPa.
    m.plateau = 20 * std::log10(RHO * sd * bl / (4 * PI * re * m.mms) / 2e-5);
    return m;
  }
  // Where the level first rises through plateau - 3 dB (log interpolation).
  double minus3(double plateau) const {
    for (int i = 1; i < getNumPoints(); ++i)
      if (level(i) >= plateau - 3) {
        const double t = (plateau - 3 - level(i - 1)) / (level(i) - level(i - 1));
        return f(i - 1) * std::pow(f(i) / f(i - 1), t);
      }
    return 0;
  }
};

// Closed box, α = Vas/Vb: fc = fs·√(1 + α) and Qtc = Qts·√(1 + α), with fs
// and Qts of the moving mass the circuit sees (the unit's 42 Hz and 0.397
// become 42.38 Hz and 0.395: the front radiation mass is lighter than the
// unit's air load). Level within 0.03 dB of the second-order high-pass from
// 10 Hz to 2 kHz: the radiation resistance, which the relation leaves out,
// damps the top octaves by up to 0.025 dB.
TEST(System, ClosedBoxFollowsTheSecondOrderHighPass) {
  SystemCircuit c(false);
  ASSERT_NO_FATAL_FAILURE(c.run(10, 2000, 300));
  const auto m = c.mech();
  const double cab = c.box->compliance(), alpha = m.cms * m.sd * m.sd / cab;
  const double ws = 1 / std::sqrt(m.mms * m.cms), qts = ws * m.mms / m.r;
  const double wc = ws * std::sqrt(1 + alpha), qtc = qts * std::sqrt(1 + alpha);
  EXPECT_NEAR(ws / (2 * PI), 42.38, 0.01);
  EXPECT_NEAR(qts, 0.395, 0.001);
  EXPECT_NEAR(alpha, 2.0, 0.05);
  for (int i = 0; i < getNumPoints(); ++i) {
    const cplx s(0, 2 * PI * c.f(i));
    const double want = m.plateau + 20 * std::log10(std::abs(s * s / (s * s + s * wc / qtc + wc * wc)));
    EXPECT_NEAR(c.level(i), want, 0.03) << c.f(i);
  }
  // The -3 dB point of a second-order high-pass of Qtc at fc.
  const double k = 1 / (2 * qtc * qtc) - 1;
  const double f3 = wc / (2 * PI) * std::sqrt(k + std::sqrt(k * k + 1));
  EXPECT_NEAR(c.minus3(m.plateau), f3, 0.005 * f3);
  EXPECT_NEAR(c.level(getNumPoints() - 1), m.plateau, 0.05);
}

// A linked driver's renamed between sweeps: the next sweep names the
// radiation component's curves after it.
TEST(System, RadiationCurvesTakeTheDriversNewName) {
  SystemCircuit c(false);
  ASSERT_NO_FATAL_FAILURE(c.run(10, 2000, 30));
  EXPECT_EQ(c.front->hCurveMag->name, c.d->nickName + ", mag");
  c.d->nickName = "Woofer";
  ASSERT_TRUE(c.solveGrid());
  EXPECT_EQ(c.front->hCurveMag->name, "Woofer, mag");
  EXPECT_EQ(c.front->hCurvePhase->name, "Woofer, phase");
}

// Vented box, lossless port (QL → ∞): the fourth-order high-pass of
// fs, Qts, α and h = fb/fs, fb from the box compliance (ρc² = 142000) and
// the port's mass with its end corrections (its shown Fb uses 140000, 0.7 %
// lower). Driver and port radiate from one point.
TEST(System, VentedBoxFollowsTheFourthOrderHighPass) {
  SystemCircuit c(true);
  ASSERT_NO_FATAL_FAILURE(c.run(10, 2000, 300));
  ASSERT_EQ(c.vent->refComponent, c.port);
  const auto m = c.mech();
  const double cab = c.box->compliance(), alpha = m.cms * m.sd * m.sd / cab;
  // The port's impedance less its radiation impedance, which the radiation component adds back.
  const double map = c.port->acousticMass();
  const double ws = 1 / std::sqrt(m.mms * m.cms), qts = ws * m.mms / m.r;
  const double wb = 1 / std::sqrt(map * cab), h = wb / ws, t0 = 1 / std::sqrt(ws * wb);
  EXPECT_NEAR(c.port->data.Fb.val, wb / (2 * PI) * std::sqrt(140000.0 / 142000), 1e-6 * wb);
  const double a1 = 1 / (qts * std::sqrt(h)), a2 = (alpha + 1 + h * h) / h, a3 = std::sqrt(h) / qts;
  auto H = [&](double f) {
    const cplx s(0, 2 * PI * f * t0);
    return std::abs(s * s * s * s / (s * s * s * s + a1 * s * s * s + a2 * s * s + a3 * s + 1.0));
  };
  for (int i = 0; i < getNumPoints(); ++i)
    EXPECT_NEAR(c.level(i), m.plateau + 20 * std::log10(H(c.f(i))), 0.05) << c.f(i);
  // -3 dB point of that high-pass, found on the same grid.
  double lo = 5, hi = 500;
  for (int k = 0; k < 60; ++k) ((20 * std::log10(H(std::sqrt(lo * hi))) < -3) ? lo : hi) = std::sqrt(lo * hi);
  EXPECT_NEAR(c.minus3(m.plateau), lo, 0.01 * lo);
}

}  // namespace
}  // namespace trevum
