// The block: bypass, quick mode, stride, the solved network, store and
// restore, clicks and the store lists it joins.
#include <cmath>

#include "model/genfilter.h"
#include "model/solver.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

using GsBlock = GsFixture;

// For each type, a bypassed block with gain 3 and stride 5 must give exactly 1 up to getNumPoints
// and leave the 7+7i fill in place just past it.
TEST_F(GsBlock, BypassIsExactlyOneAtEveryIndexWhateverStrideGainAndSection) {
  setLogGrid(settings(), 10, 40000, 600);
  setPointStep(5);
  block->current().gain.val = 3;
  block->current().bypass = true;
  for (int t = 0; t < GS_TYPE_COUNT; ++t) {
    setType(t);
    std::fill(block->response, block->response + MAX_POINTS, cplx(7, 7));
    block->computeResponse();
    for (int i = 0; i < getNumPoints(); ++i) ASSERT_EQ(at(i), cplx(1, 0)) << t << " " << i;
    EXPECT_EQ(at(getNumPoints()), cplx(7, 7));
  }
}

TEST_F(GsBlock, QuickModeKeepsLevelsAndStrideWritesOnlyItsIndexes) {
  setType(2);
  block->computeResponse();
  // The levels of the full computation, kept for comparison with quick mode.
  const std::vector<double> mag(block->magDb, block->magDb + 1000), ph(block->phaseDeg, block->phaseDeg + 1000);
  const cplx before = at(10);
  block->peakNotch().current().K.val = 0.2;
  setQuickMode(true);
  block->computeResponse();
  // Quick mode still updates the response but leaves magDb and phaseDeg as they were.
  EXPECT_NE(at(10), before);
  EXPECT_EQ(std::vector<double>(block->magDb, block->magDb + 1000), mag);
  EXPECT_EQ(std::vector<double>(block->phaseDeg, block->phaseDeg + 1000), ph);

  setQuickMode(false);
  setPointStep(5);
  std::fill(block->response, block->response + MAX_POINTS, cplx(7, 7));
  std::fill(block->magDb, block->magDb + MAX_POINTS, 99.0);
  block->computeResponse();
  // With stride 5 only indexes 0, 5, 10 and so on are written; the 7+7i and 99 fills stay
  // everywhere else.
  for (int i = 0; i < 1000; ++i) {
    const bool visited = i % 5 == 0;
    EXPECT_EQ(at(i) != cplx(7, 7), visited) << i;
    EXPECT_EQ(block->magDb[i] != 99.0, visited) << i;
  }
}

TEST_F(GsBlock, ZeroResponseGivesFiniteLevels) {
  setType(0);
  block->current().gain.val = 0;
  block->computeResponse();
  // A zero response is floored at 1e-32, which is -640 dB rather than minus infinity.
  EXPECT_DOUBLE_EQ(block->magDb[0], 20 * std::log10(1e-32));
  EXPECT_TRUE(std::isfinite(block->phaseDeg[0]));
}

TEST_F(GsBlock, SolvedNetworkCarriesTheBlocksTransferAtEveryPoint) {
  setType(1);
  block->lpHp().current().N = 5;
  block->current().gain.val = 2;
  // Type 1 of order 5 with gain 2: the solved network must carry the block's transfer at every
  // point.
  expectSolvedTransfer(project, *block);
}

TEST_F(GsBlock, StoredValuesComeBackAndTheJointMoveSwitchStays) {
  setType(2);
  block->current().gain.val = 2;
  block->lpHp().current().fc[1]->val = 345;
  block->lpHp().current().N = 6;
  block->peakNotch().current().K.val = 0.5;
  block->allpass1().current().f.val = 77;
  // Stores the type, gain and the values of every section, not just the selected one.
  block->storeValues(1);
  setType(1);
  block->current().gain.val = 9;
  block->lpHp().current().fc[1]->val = 1;
  block->lpHp().current().N = 2;
  block->peakNotch().current().K.val = 8;
  block->allpass1().current().f.val = 5;
  // optFcMult is set only after the store, and the restore must leave it on.
  block->lpHp().optFcMult = true;
  block->restoreValues(1);
  EXPECT_EQ(block->current().gsType, 2);
  // Restoring type 2 also selects its section again.
  EXPECT_EQ(block->section, &block->sectionAt(TGsComponent::SEC_PEAKNOTCH));
  EXPECT_EQ(block->current().gain.val, 2);
  EXPECT_EQ(block->lpHp().current().fc[1]->val, 345);
  EXPECT_EQ(block->lpHp().current().N, 6);
  EXPECT_EQ(block->peakNotch().current().K.val, 0.5);
  EXPECT_EQ(block->allpass1().current().f.val, 77);
  EXPECT_TRUE(block->lpHp().optFcMult);
}

TEST_F(GsBlock, SelectSectionFollowsTheTypeAndKeepsItOutsideTheTable) {
  // Types 0 and 1 share the LpHp section, 3 and 4 the boost, 7 and 8 another section.
  const TGsComponent::ESection want[GS_TYPE_COUNT] = {
      TGsComponent::SEC_LPHP,     TGsComponent::SEC_LPHP,       TGsComponent::SEC_PEAKNOTCH,
      TGsComponent::SEC_BOOST,    TGsComponent::SEC_BOOST,      TGsComponent::SEC_HPLPEQ,
      TGsComponent::SEC_ALLPASS1, TGsComponent::SEC_BAMATLAB,   TGsComponent::SEC_BAMATLAB,
      TGsComponent::SEC_TFUNC_IMPORTED, TGsComponent::SEC_POLEZERO_D, TGsComponent::SEC_BIQUAD_D,
      TGsComponent::SEC_FIR};
  for (int t = 0; t < GS_TYPE_COUNT; ++t) {
    setType(t);
    EXPECT_EQ(block->section, &block->sectionAt(want[t])) << t;
  }
  setType(1);
  // Type 1 sets highPass; type 4 leaves treble off.
  EXPECT_TRUE(block->lpHp().highPass);
  setType(4);
  EXPECT_FALSE(block->boost().treble);
  // Types 13 and -1 lie outside the table and keep the boost section that type 4 selected.
  setType(13);
  EXPECT_EQ(block->section, &block->sectionAt(TGsComponent::SEC_BOOST));
  setType(-1);
  EXPECT_EQ(block->section, &block->sectionAt(TGsComponent::SEC_BOOST));
  // gsTypeName counts from 1: 1 is the low pass, 13 the FIR, 18 a window name; 0 and 19 give empty
  // text.
  EXPECT_EQ(gsTypeName(1), "LP filter");
  EXPECT_EQ(gsTypeName(13), "Digital FIR");
  EXPECT_EQ(gsTypeName(18), "Blackman-Harris 92dB");
  EXPECT_EQ(gsTypeName(0), "");
  EXPECT_EQ(gsTypeName(19), "");
}

TEST_F(GsBlock, ANewBlockIsALowPassNamedByItsNumberInItsStoreLists) {
  EXPECT_EQ(block->nickName, "TF 1");
  EXPECT_EQ(block->current().gsType, 0);
  EXPECT_FALSE(block->lpHp().highPass);
  EXPECT_EQ(block->lpHp().current().N, 3);
  // The traits say which store lists a block of this kind joins.
  const TKindTraits& t = kindTraits(COMP_GS);
  EXPECT_EQ(t.lists, unsigned(LIST_BLOCKS | LIST_GS_BLOCKS));
  EXPECT_EQ(t.computeCount, 1);
  EXPECT_TRUE(t.equationOutput);
  EXPECT_FALSE(t.takesSolution || t.passive || t.radiating);
  TComponentArray& s = project.store();
  // Of the first 16 lists, the block is in lists 0 and 1 and in each one whose bit is set in the
  // mask.
  for (int i = 0; i < 16; ++i) {
    const bool member = s.list(i).indexOf(block) >= 0;
    EXPECT_EQ(member, i < 2 || (t.lists & (1u << i)) != 0) << "list " << i;
  }
}

TEST_F(GsBlock, AClickOnTheFrameOfTheCurrentPageOpensTheWindow) {
  WindowLog log({"TGsConfig"});
  const TRect b = block->bounds;
  // The frame is 12 by 10 grid units.
  EXPECT_EQ(b.width(), 12 * COMPONENT_SCALE);
  EXPECT_EQ(b.height(), 10 * COMPONENT_SCALE);
  // A left click one pixel right of the frame is refused.
  EXPECT_FALSE(block->leftClick(CONTROL, b.right + 1, b.top));
  // A right click inside asks for exactly one TGsConfig window at the click point and closes once.
  EXPECT_TRUE(block->rightClick(CONTROL, b.left + 3, b.top + 4));
  ASSERT_EQ(log.requests.size(), 1u);
  EXPECT_EQ(log.requests[0].component, block);
  EXPECT_EQ(log.requests[0].control, CONTROL);
  EXPECT_EQ(log.requests[0].at, (TPoint{b.left + 3, b.top + 4}));
  EXPECT_EQ(form().closes, 1);
  block->page = 2;
  // After the page is set to 2 the same click is refused and no request follows.
  EXPECT_FALSE(block->leftClick(CONTROL, b.left + 3, b.top + 4));
  EXPECT_EQ(log.requests.size(), 1u);
}

}  // namespace
}  // namespace trevum::testing
