// The biquad section's and the biquad block's coefficients to the last bit,
// against values made outside the program (single precision where the
// designs round, the section's word lengths): an optimiser that drops a
// rounding changes them, in whichever build it happens.
#include <vector>

#include "filters/biquadblock.h"
#include "filters/digitalsections.h"
#include "platform/numtext.h"
#include "tests/common/exacttable.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

using ExactCoefficients = GsFixture;

TEST_F(ExactCoefficients, SectionDesignsToTheLastBit) {
  setType(11);
  BiQuadD& bq = block->biQuadD();
  for (const std::vector<double>& r : exactRows("bq")) {
    // type Nf fo Q K S fs gain nBits, then g b1 b2 a1 a2
    ASSERT_EQ(r.size(), 14u);
    BiQuadD::TCData& d = bq.current();
    d.biQuadType = static_cast<signed char>(r[0]);
    d.Nf = int(r[1]);
    d.fo.val = r[2], d.Q.val = r[3], d.K.val = r[4], d.S.val = r[5];
    d._fs = r[6];
    d.useGlobalFs = false;
    block->current().gain.val = r[7];
    d.nBits = int(r[8]);
    block->computeResponse();
    expectSameBits({bq.g, bq.b[1], bq.b[2], bq.a[1], bq.a[2]}, std::vector<double>(r.begin() + 9, r.end()),
                   cformat("section type %g order %g fo %g bits %g", r[0], r[1], r[2], r[8]));
  }
}

TEST_F(ExactCoefficients, BlockDesignsToTheLastBit) {
  auto* b = project.add<TZephDSPBiQuadComponent>(COMP_DSP_BIQUAD);
  for (const std::vector<double>& r : exactRows("blk")) {
    // type Nf fo Q K S fs gain, then g b1 b2 a1 a2
    ASSERT_EQ(r.size(), 13u);
    b->biQuadType = static_cast<signed char>(r[0]);
    b->Nf = int(r[1]);
    b->fo.val = r[2], b->Q.val = r[3], b->K.val = r[4], b->S.val = r[5];
    b->_fs = r[6];
    b->useGlobalFs = false;
    b->gain.val = r[7];
    b->compute(settings().jOmega);
    expectSameBits({b->g, b->b[1], b->b[2], b->a[1], b->a[2]}, std::vector<double>(r.begin() + 8, r.end()),
                   cformat("block type %g order %g fo %g", r[0], r[1], r[2]));
  }
}

}  // namespace
}  // namespace trevum::testing
