#pragma once
// The Bl(x) and Cms(x) editor's text forms of a unit's nonlinear tables: one
// "x value" line per point, absolute or relative to the value at 0 mm, Cms
// also as stiffness, with the caption that says which. Typed back through
// NonLinModel::setBlTable / setCmsTable, a printout gives the same table.
#include <string>
#include <string_view>
#include <vector>

#include "acoustics/tsspeaker.h"

namespace trevum {

std::string blTableCaption(const TTSSpeaker::NonLinModel& m);
std::string cmsTableCaption(const TTSSpeaker::NonLinModel& m);
std::string blTableText(const TTSSpeaker::NonLinModel& m);
std::string cmsTableText(const TTSSpeaker::NonLinModel& m);

// A memo's text as the lines the table readers take (CR LF or LF ends).
std::vector<std::string> tableLines(std::string_view text);

}  // namespace trevum
