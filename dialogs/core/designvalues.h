#pragma once
// The check the wizards make before they set a part: a value that is not a
// finite positive number would reach the project file as "nan" or "inf", so
// such a design is refused whole with the "Bad values" warning and nothing
// is changed.
#include <cmath>
#include <string>
#include <vector>

namespace trevum {

class TComp;

inline bool usablePartValue(double v) { return std::isfinite(v) && v > 0; }

// The warning "Set other values for any of <names> and try again".
void warnBadValues(const std::string& names);

// The values a design sets on its components, each one's old value kept
// until the whole design has been found usable.
class TDesignValues {
 public:
  // Sets a value; a filling may be 0.
  void set(TComp& c, double v, bool mayBeZero = false);
  // Keeps the old value of one that a component's own sizing changes.
  void remember(TComp& c);
  // True when every value set or remembered is usable now; otherwise every
  // old value is put back and the warning names `names`.
  bool keep(const std::string& names);

 private:
  struct Entry {
    TComp* comp;
    double old;
    bool mayBeZero;
  };
  std::vector<Entry> entries_;
};

}  // namespace trevum
