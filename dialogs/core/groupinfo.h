#pragma once
// What the group properties window says of a group with a wizard type: the
// filter's corner frequency and Q (types 1 and 2), both notch frequencies
// and Qs (type 3), the box systems' tuning (types 8 to 11); nothing for
// the other types.
#include <string>
#include <vector>

namespace trevum {

class TComponentGroup;

// The lines as the window shows them. A part the type needs that the active
// setting lacks reads 1.0 (a box says so when `warn`); a port or passive
// radiator not linked to a box gives no line. Ports are tuned from their
// present values first.
std::vector<std::string> groupInfoLines(TComponentGroup& g, bool warn);

}  // namespace trevum
