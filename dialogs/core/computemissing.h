#pragma once
// The Thiele/Small editor's "Compute": what the current unit's parameters
// imply for one another, fixed parameters kept.
namespace trevum {

class TTSDriverComponent;

// Derives from every parameter in turn, twice over (a value derived late in
// the first pass feeds the early ones in the second), then recomputes the
// component on its project's grid. The window then solves and redraws.
void computeMissing(TTSDriverComponent& c);

}  // namespace trevum
