#pragma once
// Passive Butterworth ladders fed from a source of zero impedance into a
// resistive load: the element values of the group wizard's HP/LP type and
// of the passive filter wizard. A low-pass ladder is L1, C2, L3, C4 from the
// source, a high-pass ladder C1, L2, C3, L4; odd positions are series
// elements, even positions shunt elements.
#include <array>

namespace trevum {

constexpr int LADDER_MAX_ORDER = 4;

// The normalised element values g1..g4 of the orders 1 to 4 (unused
// positions 0).
extern const std::array<std::array<double, LADDER_MAX_ORDER>, LADDER_MAX_ORDER> BUTTERWORTH_LADDER_COEFFICIENTS;

// g of the element at `position` (1 to 4) of a ladder of `order`; 1 for
// order 0 and for a position the order does not have, so a value computed
// for a part that is never set stays finite.
double ladderCoefficient(int order, int position);

// The value of the element at `position` of a ladder of `order` with cutoff
// fc (Hz) into the load z (ohm): henry for L1, L3 (low-pass) and L2, L4
// (high-pass), farad for the others.
double ladderElement(int order, int position, double fc, double z, bool lowPass);

// The group-individual name of that element: "L1", "C2", ... or "C1", "L2", ...
const char* ladderPartName(int position, bool lowPass);

}  // namespace trevum
