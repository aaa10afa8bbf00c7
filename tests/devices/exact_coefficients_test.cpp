// The device models' stages to the last bit, against values made outside
// the program: the DriveRack's single-precision crossover stages and bands,
// and the DCX2496's and XTA's double-precision ones. An optimiser that drops
// a rounding changes them, in whichever build it happens.
#include <cstdint>
#include <string>
#include <vector>

#include "devices/dcx2496.h"
#include "devices/driverack.h"
#include "devices/xta.h"
#include "platform/numtext.h"
#include "tests/common/exacttable.h"

namespace trevum {
namespace {

using testing::exactRows;
using testing::expectSameBits;

std::vector<double> flat(const std::vector<TBiquad>& stages) {
  std::vector<double> v;
  for (const TBiquad& s : stages) v.insert(v.end(), {s.b0, s.b1, s.b2, s.a0, s.a1, s.a2});
  return v;
}

std::vector<double> after(const std::vector<double>& r, std::size_t keys) {
  return std::vector<double>(r.begin() + std::ptrdiff_t(keys), r.end());
}

TEST(ExactCoefficients, DriveRackStagesToTheLastBit) {
  for (const std::vector<double>& r : exactRows("drxo")) {
    // xoType lowPass fc, then six values per stage
    TDriveRackXO s(nullptr, "LPFilter");
    s.data[0].xoType = std::uint8_t(r[0]);
    s.lowPass = r[1] != 0;
    s.data[0].freq.val = r[2];
    expectSameBits(flat(s.stages()), after(r, 3), cformat("DriveRack type %g lp %g fc %g", r[0], r[1], r[2]));
  }
  for (const std::vector<double>& r : exactRows("dreq")) {
    // eqType eqSlope f0 gain Q, then b0 b1 b2 a0 a1 a2
    TDriveRackEQ b(nullptr, "PEQ1");
    b.data[0].eqType = std::uint8_t(r[0]);
    b.data[0].eqSlope = std::uint8_t(r[1]);
    b.data[0].freq.val = r[2];
    b.data[0].gain.val = r[3];
    b.data[0].Q.val = r[4];
    expectSameBits(flat({b.stage()}), after(r, 5), cformat("DriveRack band type %g f0 %g", r[0], r[2]));
  }
}

TEST(ExactCoefficients, DcxAndXtaStagesToTheLastBit) {
  struct Device {
    std::string name;
    const TXOEQDevice& d;
  };
  for (const Device& dev : {Device{"dcx", DCX_DEVICE}, Device{"xta", XTA_DEVICE}}) {
    for (const std::vector<double>& r : exactRows(dev.name + "xo")) {
      TXOEQSection s(dev.d, nullptr, "LPFilter");
      s.current().xoType = std::int8_t(r[0]);
      s.lowPass = r[1] != 0;
      s.current().freq = r[2];
      expectSameBits(flat(s.stages()), after(r, 3), cformat("%s type %g lp %g fc %g", dev.name, r[0], r[1], r[2]));
    }
    for (const std::vector<double>& r : exactRows(dev.name + "eq")) {
      TXOEQBand b(dev.d, nullptr, "EQ1");
      TXOEQBand::TCData& d = b.current();
      d.eqType = std::uint8_t(r[0]);
      d.eqSlope = std::uint8_t(r[1]);
      d.freq = r[2], d.gain = r[3], d.Q = r[4];
      expectSameBits(flat({b.stage()}), after(r, 5), cformat("%s band type %g f0 %g", dev.name, r[0], r[2]));
    }
  }
}

}  // namespace
}  // namespace trevum
