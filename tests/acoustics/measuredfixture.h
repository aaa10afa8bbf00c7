#pragma once
// A measured-data loudspeaker on a project with 1000 logarithmic points from
// 20 Hz to 20 kHz, and setups written to and read from memory.
#include <memory>
#include <string>

#include "acoustics/driver.h"
#include "acoustics/drivercomponent.h"
#include "platform/textfile.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/gridfixture.h"

namespace trevum::testing {

struct MeasuredProject {
  GlobalsGuard guard;
  TestProject<> tp;
  std::unique_ptr<TDriverComponent> comp;

  MeasuredProject() {
    setLogGrid(tp.settings(), 20, 20000, 1000);
    comp = std::make_unique<TDriverComponent>(COMPONENT_SCALE, tp.p.get());
  }
  const double* freq() { return tp.settings().freq; }
  std::unique_ptr<TDriver> setup() { return std::make_unique<TDriver>(comp.get()); }
};

inline std::string savedText(const TDriver& d) {
  auto f = TextFile::memoryWriter();
  d.save(*f);
  return f->contents();
}

// Reads a "Driver" block as the component does: its first line is taken first.
inline void loadText(TDriver& d, const std::string& text) {
  auto f = TextFile::memoryReader(text);
  std::string first;
  f->readLine(first);
  d.load(*f);
}

}  // namespace trevum::testing
