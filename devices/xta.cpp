#include "devices/xta.h"

#include <algorithm>
#include <cmath>

#include "model/componentarray.h"
#include "platform/numtext.h"

namespace trevum {

const double XTA_Q_TABLE[97] = {
    0.4, 0.45, 0.47, 0.5, 0.53, 0.56, 0.59, 0.63, 0.67, 0.71, 0.75, 0.79, 0.84, 0.89, 0.94, 1,
    1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2, 2.1, 2.2, 2.4, 2.5, 2.7, 2.8,
    3, 3.2, 3.4, 3.6, 3.8, 4, 4.2, 4.5, 4.8, 5, 5.3, 5.7, 6, 6.3, 6.7, 7.1,
    7.6, 8, 8.5, 9, 9.5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21,
    23, 24, 25, 27, 29, 30, 32, 34, 36, 38, 40, 43, 45, 48, 51, 54,
    57, 60, 64, 68, 72, 76, 78, 81, 85, 91, 96, 102, 108, 114, 121, 128,
    0,
};

const TDspXOType XTA_XO_TYPES[XTA_XO_TYPE_COUNT] = {
    {"Flat", 0, 0, {}, false},
    {"12dB Bessel", 2, 1, {{1.272, 0.58}}, false},
    {"12dB Butterworth", 2, 1, {{1, 0.707}}, false},
    {"18dB Bessel", 3, 1, {{1.38, 0.81}}, true},
    {"18dB Butterworth", 3, 1, {{1, 1.0}}, true},
    {"24dB Bessel", 4, 2, {{1.43, 0.52}, {1.603, 0.81}}, false},
    {"24dB Butterworth", 4, 2, {{1, 0.541}, {1, 1.307}}, false},
    {"24dB Link/Riley", 4, 2, {{1, 0.707}, {1, 0.707}}, false},
};

namespace {

constexpr double BES12_LP[1][3] = {{-0.01035944858754, 1.02719822960424, -0.00853188835561}};
constexpr double BES12_HP[1][3] = {{0.01367361814443, 0.91591532746643, 0.12762342352428}};
constexpr double BES18_LP[1][3] = {{-0.01447467326425, 1.04670905261389, -0.03696822891463}};
constexpr double BES18_HP[1][3] = {{0.01835537003549, 0.87929428079986, 0.17603397237553}};
constexpr double BES24_LP[2][3] = {{-0.01610430256673, 1.05586809028445, -0.02338575682323},
                                   {-0.01708752962878, 1.00747557227021, 0.07037600900605}};
constexpr double BES24_HP[2][3] = {{0.02086655801825, 0.84654683335266, 0.20626103245769},
                                   {0.02507447979184, 0.85002307344322, 0.2379293951946}};

constexpr TBesselRows BESSEL[XTA_XO_TYPE_COUNT] = {
    {}, {BES12_LP, BES12_HP}, {}, {BES18_LP, BES18_HP}, {}, {BES24_LP, BES24_HP}, {}, {},
};

}  // namespace

const TXOEQDevice XTA_DEVICE = {XTA_SAMPLE_RATE, XTA_XO_TYPES, BESSEL, XTA_XO_TYPE_COUNT, false, 2};

double xtaNearestFreq(double f) {
  f = std::clamp(f, XTA_FREQ_MIN, XTA_FREQ_MAX);
  const double r = std::pow(2.0, (f >= 1000 ? 1.0 : -1.0) / 36);
  double best = 1.0, distance = 1000;
  for (double g = 1000; g < 22000 && g > 19; g *= r)
    if (std::fabs(g - f) < distance) {
      best = g;
      distance = std::fabs(g - f);
    }
  return std::clamp(best, XTA_FREQ_MIN, XTA_FREQ_MAX);
}

double xtaNearestQ(double q) { return nearestEntry(XTA_Q_TABLE, std::max(std::min(q, 128.0), 0.4), 0.1); }

double xtaSnapGain(double g) { return snapTenth(g, -40, 15); }

double xtaStepFreq(double f, bool up, double x) { return stepRatio(f, up, 1 + x, 19.6, 22000); }

double xtaStepQ(double q, bool up, double x) { return stepRatio(q, up, 1 + 2 * x, 0.4, 128); }

double xtaStepGain(double g, bool up, double x) { return stepLinear(g, up, 2 * x, -25, 15); }

std::string xtaFrequencyText(double f) {
  if (f < 99.9) return cformat("%1.1fHz", f);
  if (f < 999.9) return cformat("%1.0fHz", f);
  if (f < 9999.9) return cformat("%1.2fkHz", f / 1000);
  return cformat("%1.1fkHz", f / 1000);
}

// ---------------------------------------------------------------------------
// The block

TXTAXOComponent::TXTAXOComponent(int s, TGenFilter* p)
    : TXOEQBlock(COMP_XTA_XO, s, p, {"TXTAXOD", XTA_TOP_FREQUENCY, true, false}, XTA_DEVICE, false) {
  makeParts(lp, hp, bands);
  nickName = cformat("XTA %d", num);
  updateCurveNames();
  layout();
}

TXTAXOComponent::~TXTAXOComponent() = default;

TComponentBase* makeXTAXOComponent(int, TGenFilter* project) { return new TXTAXOComponent(COMPONENT_SCALE, project); }

void registerXTAKind() { registerComponentKind(COMP_XTA_XO, makeXTAXOComponent, XTA_KIND_TRAITS); }

}  // namespace trevum
