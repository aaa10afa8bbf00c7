#pragma once
// The modal loop of a small window, which a test replaces with its own
// script (tick, press OK, answer) so that nothing waits for a user.
#include <functional>

namespace trevum {

template <class Window>
struct TModalRun {
  static inline std::function<int(Window&)> runner;
  static int run(Window& w) { return runner ? runner(w) : w.exec(); }
};

}  // namespace trevum
