/*
 * Builds the DCX2496 channel window from the shared crossover/equaliser window, given one table of
 * limits, steps and snapping functions.
 */
#include "devices/ui/dcx2496.h"

#include "devices/dcx2496.h"

namespace trevum {

namespace {

const TXOEQWindowKind DCX_WINDOW = {
    .objectName = "DCX2496",
    .caption = "Behringer DCX2496",
    .gainMin = -15,
    .delayMax = 0.01167,
    .delayStep = 0.00001,
    .eqGainMin = -15,
    .qMax = 10,
    .freqStep = 1.1,
    .freqShowsUnit = false,
    .nearestFreq = dcxNearestFreq,
    .nearestQ = dcxNearestQ,
    .snapGain = dcxSnapGain,
    .device = "DCX2496",
    .aboutText = "Behringer DCX2496 digital loudspeaker management system.\n\n"
                  "For additional information about the DCX2496 visit the maker's web site: www.behringer.com",
};

}  // namespace

// The block's high-pass section, low-pass section and band list go to the base window. b is
// dereferenced at once, so it must not be null.
TDCX2496::TDCX2496(QWidget* owner, int top, int left, TBehringerDCX2496Component* b)
    : TXOEQWindow(owner, top, left, DCX_WINDOW, b, b->hp.get(), b->lp.get(), bandList(b->bands)) {}

}  // namespace trevum
