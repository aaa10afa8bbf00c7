#pragma once
// Standard alignments of the LP/HP section: Butterworth, Linkwitz-Riley and
// two Chebyshev alignments of order 1 to 8 as lines of (relative frequency,
// Q) pairs, an odd order ending with the first-order stage's frequency, and
// their application to a section's record.
#include <string>
#include <vector>

namespace trevum {

struct LpHpData;

enum THpLpAlignment : int {
  ALIGN_BUTTERWORTH = 0,
  ALIGN_LINKWITZ = 1,
  ALIGN_CHEBYSHEV_050 = 2,
  ALIGN_CHEBYSHEV_125 = 3,
  ALIGN_COUNT = 4,
};

// Entry 0: the alignment's long name; entries 1 to 8: the line of each order
// ("1 " for the Linkwitz alignments of odd order, which are never offered).
extern const char* const HPLP_ALIGNMENT_TABLE[ALIGN_COUNT][9];

// The orders the wizard offers for an alignment, in list order.
std::vector<int> alignmentOrders(int alignment);
// The table line's numbers; empty for an alignment or order outside the table.
std::vector<double> alignmentLine(int alignment, int order);
// Writes the order, the multiplier fc and the stages' frequencies and Qs
// (r·fc for a low-pass, fc/r otherwise); other frequencies and Qs stay.
// False, with nothing written, for an order the alignment does not offer.
bool applyAlignment(LpHpData& d, int alignment, int order, double fc, bool lowPass);

}  // namespace trevum
