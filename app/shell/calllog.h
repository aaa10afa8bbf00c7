#pragma once
// The main window's call log for tests.
#include <string>
#include <utility>
#include <vector>

namespace trevum {

// Where the main window's change loop and the tests' stand-in windows note what they ran,
// while a test asks for it.
struct TCallLog {
  bool enabled = false;
  std::vector<std::string> calls;
  void note(std::string call) {
    if (enabled) calls.push_back(std::move(call));
  }
};

}  // namespace trevum
