#pragma once
// The grid indexes a plot of the project's grid shows for the current range set.

namespace trevum {

class TGenSettings;

// From the last point below the range set's lower frequency (0 when none) to
// the last one below its upper one (the point count when none), stepping by
// the point step.
void shownIndexes(const TGenSettings& s, int& from, int& to);

}  // namespace trevum
