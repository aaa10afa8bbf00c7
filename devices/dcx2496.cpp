/*
 * Defines the DCX2496's frequency and Q grids, its crossover types and Bessel rows, and the
 * snapping and probing helpers, which clamp and then hand off to the shared nearestEntry,
 * snapTenth, stepRatio and stepLinear. The channel block's constructor makes its parts (lp, hp and
 * the bands) before it names them and lays them out. snapAfterRun leads to snapToDevice, which
 * calls each part's own snap: the crossover sections move only their frequency, while the bands
 * move frequency, Q and gain.
 */
#include "devices/dcx2496.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "model/componentarray.h"
#include "platform/numtext.h"

namespace trevum {

// 2970 stands before 2850 and there is no 2790, as the device lists them.
const std::int32_t DCX_FREQ_TABLE[312] = {
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
    36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,
    52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 63, 65, 66, 68, 69, 70,
    71, 72, 74, 75, 77, 79, 80, 82, 84, 86, 88, 90, 92, 94, 96, 98,
    100, 102, 104, 107, 109, 111, 114, 116, 119, 121, 124, 127, 130, 132, 135, 138,
    141, 145, 148, 151, 154, 158, 161, 165, 168, 172, 176, 180, 184, 188, 192, 196,
    200, 205, 209, 214, 218, 223, 228, 233, 238, 243, 249, 254, 260, 266, 271, 277,
    284, 290, 296, 303, 309, 316, 323, 330, 337, 345, 352, 360, 368, 376, 384, 393,
    401, 410, 419, 428, 438, 447, 457, 467, 478, 488, 499, 510, 521, 532, 544, 556,
    568, 581, 594, 607, 620, 634, 647, 662, 676, 691, 706, 722, 738, 754, 770, 787,
    805, 822, 840, 859, 878, 897, 917, 937, 957, 979, 1000, 1020, 1040, 1070, 1090, 1110,
    1140, 1160, 1190, 1210, 1240, 1270, 1290, 1320, 1350, 1380, 1410, 1440, 1470, 1500, 1530, 1570,
    1600, 1640, 1670, 1710, 1740, 1780, 1820, 1860, 1900, 1940, 1980, 2030, 2070, 2110, 2160, 2210,
    2250, 2300, 2350, 2400, 2460, 2510, 2560, 2620, 2680, 2730, 2970, 2850, 2920, 2980, 3040, 3110,
    3180, 3240, 3310, 3390, 3460, 3530, 3610, 3690, 3770, 3850, 3930, 4020, 4110, 4190, 4280, 4380,
    4470, 4570, 4670, 4770, 4870, 4980, 5080, 5190, 5310, 5420, 5540, 5660, 5780, 5910, 6030, 6160,
    6300, 6430, 6570, 6720, 6860, 7010, 7160, 7320, 7470, 7640, 7800, 7970, 8140, 8320, 8500, 8680,
    8870, 9060, 9260, 9460, 9660, 9870, 10100, 10300, 10500, 10800, 11000, 11200, 11500, 11700, 12000, 12200,
    12500, 12800, 13000, 13300, 13600, 13900, 14200, 14500, 14800, 15100, 15500, 15800, 16100, 16500, 16900, 17200,
    17600, 18000, 18400, 18800, 19200, 19600, 20000, 0,
};

// Forty-one values rising from 0.1 to 10, then the terminating 0.
const double DCX_Q_TABLE[42] = {
    0.1, 0.11, 0.13, 0.14, 0.16, 0.18, 0.2, 0.22, 0.25, 0.28, 0.32, 0.35, 0.4, 0.45,
    0.5, 0.56, 0.63, 0.71, 0.79, 0.89, 1.0, 1.1, 1.3, 1.4, 1.6, 1.8, 2.0, 2.2,
    2.5, 2.8, 3.2, 3.5, 4.0, 4.5, 5.0, 5.6, 6.3, 7.1, 7.9, 8.9, 10, 0,
};

// In each row the first number matches the slope in the name divided by 6, the second counts the
// listed pairs, and the flag is true only for the odd first numbers 1 and 3.
const TDspXOType DCX_XO_TYPES[DCX_XO_TYPE_COUNT] = {
    {"Off", 0, 0, {}, false},
    {"But 6", 1, 0, {}, true},
    {"But 12", 2, 1, {{1, 0.707}}, false},
    {"Bes 12", 2, 1, {{1.272, 0.58}}, false},
    {"L-R 12", 2, 1, {{1, 0.5}}, false},
    {"But 18", 3, 1, {{1, 1.0}}, true},
    {"But 24", 4, 2, {{1, 0.541}, {1, 1.307}}, false},
    {"Bes 24", 4, 2, {{1.43, 0.52}, {1.603, 0.81}}, false},
    {"L-R 24", 4, 2, {{1, 0.707}, {1, 0.707}}, false},
    {"But 48", 8, 4, {{1, 0.51}, {1, 0.601}, {1, 0.9}, {1, 2.563}}, false},
    {"L-R 48", 8, 4, {{1, 0.541}, {1, 1.307}, {1, 0.541}, {1, 1.307}}, false},
};

namespace {

constexpr double BES12_LP[1][3] = {{-0.00505882461858, 1.02752816807944, -0.05742698205196}};
constexpr double BES12_HP[1][3] = {{0.00387620018633, 0.97968756728904, 0.0439551387095}};
constexpr double BES24_LP[2][3] = {{-0.00828350963264, 1.06132067453603, -0.08318610360285},
                                   {-0.0101268360706, 1.04571994367997, -0.08571223267567}};
constexpr double BES24_HP[2][3] = {{0.0055381328669, 0.95150435024576, 0.065298952407},
                                   {0.0065062650029, 0.9671690182342, 0.07423388655123}};

// Indexed like DCX_XO_TYPES: only "Bes 12" (index 3) and "Bes 24" (index 7) carry rows, one per
// stage, matching their stage counts of 1 and 2.
constexpr TBesselRows BESSEL[DCX_XO_TYPE_COUNT] = {
    {}, {}, {}, {BES12_LP, BES12_HP}, {}, {}, {}, {BES24_LP, BES24_HP}, {}, {}, {},
};

// The frequency table as doubles, for the shared nearest search.
const double* freqTable() {
  // Built once, on the first call; the trailing 0 is copied as well, so the double table stays
  // zero-terminated like the integer one.
  static const auto table = [] {
    std::array<double, 312> t{};
    std::copy(std::begin(DCX_FREQ_TABLE), std::end(DCX_FREQ_TABLE), t.begin());
    return t;
  }();
  return table.data();
}

}  // namespace

const TXOEQDevice DCX_DEVICE = {DCX_SAMPLE_RATE, DCX_XO_TYPES, BESSEL, DCX_XO_TYPE_COUNT, true, std::sqrt(2.0)};

// Clamping first keeps the search inside the table, so 25000 gives 20000 and 5 gives 20.
double dcxNearestFreq(double f) { return nearestEntry(freqTable(), std::clamp(f, 20.0, 20000.0), 20); }

// The same as a clamp to 0.1 .. 10: q = 0.05 searches from 0.1, and q = 40 from 10.
double dcxNearestQ(double q) { return nearestEntry(DCX_Q_TABLE, std::max(std::min(q, 10.0), 0.1), 0.1); }

double dcxSnapGain(double g) { return snapTenth(g, -15, 15); }

// Frequency moves by the factor 1 + x, Q by 1 + 2x and gain by 2x dB; with x = 0.05, Q 1.0 probes
// up to 1.1 and gain 3 dB up to 3.1 dB.
double dcxStepFreq(double f, bool up, double x) { return stepRatio(f, up, 1 + x, 20, 20000); }

double dcxStepQ(double q, bool up, double x) { return stepRatio(q, up, 1 + 2 * x, 0.1, 10); }

double dcxStepGain(double g, bool up, double x) { return stepLinear(g, up, 2 * x, -15, 15); }

void TBehringerDCX2496XO::snap() { current().freq = dcxNearestFreq(current().freq); }

void TBehringerDCX2496EQ::snap() {
  TCData& d = current();
  d.freq = dcxNearestFreq(d.freq);
  d.Q = dcxNearestQ(d.Q);
  d.gain = dcxSnapGain(d.gain);
}

// ---------------------------------------------------------------------------
// The block

TBehringerDCX2496Component::TBehringerDCX2496Component(int s, TGenFilter* p)
    : TXOEQBlock(COMP_DCX2496, s, p, {"TDCX2496", DCX_TOP_FREQUENCY, true, true}, DCX_DEVICE, true) {
  makeParts(lp, hp, bands);
  nickName = cformat("DCX2496 %d", num);
  updateCurveNames();
  layout();
}

TBehringerDCX2496Component::~TBehringerDCX2496Component() = default;

// The code argument is ignored, and every block is built at COMPONENT_SCALE.
TComponentBase* makeDCX2496Component(int, TGenFilter* project) {
  return new TBehringerDCX2496Component(COMPONENT_SCALE, project);
}

void TBehringerDCX2496Component::snapToDevice() {
  lp->snap();
  hp->snap();
  for (auto& b : bands) b->snap();
}

// "%2.0f" rounds to whole hertz, so 1234.6 reads "1235Hz".
std::string TBehringerDCX2496Component::freqText(double f) const { return cformat("%2.0fHz", f); }

void registerDCX2496Kind() { registerComponentKind(COMP_DCX2496, makeDCX2496Component, DCX2496_KIND_TRAITS); }

}  // namespace trevum
