#pragma once
// The Thiele/Small editor's "Compute": what the current unit's parameters
// imply for one another, fixed parameters kept.
namespace trevum {

class TTSDriverComponent;

// Derives from every parameter in turn, twice over (a value derived late in
// the first pass feeds the early ones in the second), then recomputes the
// component on its project's grid. The window then solves and redraws.
//
// Values the user typed since the last Compute (the unit's typedRows) are
// kept as fixed ones are, and derived from first: the moving mass, compliance
// and area ones among themselves, then the Q, Re, Rms and Bl ones on that
// mass. So a typed fs moves Mms before Bl or Qes is derived from it, and no
// typed value is overwritten from values it replaces.
void computeMissing(TTSDriverComponent& c);

}  // namespace trevum
