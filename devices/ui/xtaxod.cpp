/*
 * Holds the XTA settings for the shared crossover-and-EQ window and opens that window on an XTA
 * block, snapping its values once every control is bound.
 */
#include "devices/ui/xtaxod.h"

#include <cmath>

#include "devices/xta.h"

namespace trevum {

namespace {

// Frequency steps are 2^(1/36), about 1.94 %, or 1/36 octave. Delay goes up to 1 s in 2 µs steps.
const TXOEQWindowKind XTA_WINDOW = {
    .objectName = "XTAXOD",
    .caption = "XTA",
    .gainMin = -40,
    .delayMax = 1.0,
    .delayStep = 0.000002,
    .eqGainMin = -25,
    .qMax = 128,
    .freqStep = std::pow(2.0, 1.0 / 36),
    .freqShowsUnit = true,
    .nearestFreq = xtaNearestFreq,
    .nearestQ = xtaNearestQ,
    .snapGain = xtaSnapGain,
    .device = "DP224 / DP226",
    .aboutText = "XTA DP224 and DP226 audio management systems.\n\n"
                  "For additional information about the DP224 and DP226 visit the maker's web site: www.xta.co.uk",
};

}  // namespace

// This must follow the base constructor, because valueChanged returns at once until ready is set.
TXTAXOD::TXTAXOD(QWidget* owner, int top, int left, TXTAXOComponent* b)
    : TXOEQWindow(owner, top, left, XTA_WINDOW, b, b->hp.get(), b->lp.get(), bandList(b->bands)) {
  // Both section frequencies, band 1 and the block gain.
  valueChanged(CHANGE_DEVICE_SNAP_ALL);
}

}  // namespace trevum
