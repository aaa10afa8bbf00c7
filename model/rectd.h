#pragma once
// A rectangle of four doubles, each a fraction of a plot's world size (left
// and right of its width, top and bottom of its height). Projects keep the
// legend and call-out boxes of their graphs in it; the plots point at them.
namespace trevum {

struct TRectD {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TRectD&) const = default;
};

}  // namespace trevum
