#pragma once
// One number field of a window, or one parameter a wizard makes: its name,
// what it shows, its limits and steps, what it is bound to, the code it
// notifies with and where it sits. Tables of them are written with designated
// initialisers, so a row says what each number is; one loop makes and binds a
// window's fields from its table (controls::fields in widgets/placecontrols.h).
#include <cstdint>

namespace trevum {

// Where a field sits: its parent (an index into the parents the window hands
// the loop) and the field's own rectangle. The caption stands at captionX,
// 4 px below the field's top; the unit unitGap px right of the field.
struct TFieldPlace {
  int parent = 0;
  int x = 0, y = 0, width = 0, height = 21;
  int captionX = 0;
  // Room between the field and its unit.
  int unitGap = 4;
};

struct TFieldRecord {
  // The control's object name, or the made parameter's name.
  const char* name = nullptr;
  // Shown left of the field; none when null.
  const char* caption = nullptr;
  // Shown right of the field (none when null or empty) and named when a typed value is refused.
  const char* unit = nullptr;
  const char* hint = nullptr;
  // Print format; null leaves format, limits and steps to the window.
  const char* format = nullptr;
  double min = -1e100, max = 1e100;
  double smallStep = 1, largeStep = 1;
  // Arrow keys: 0 add the step, 1 multiply by it.
  int mode = 0;
  // Display scale: the field shows the value times this.
  double scale = 1;
  // A made parameter's step mode and starting value.
  int stepMode = 0;
  double initial = 0;
  // The value the field is bound to; null: bound later by the window.
  double* value = nullptr;
  // The change code the field notifies its window with.
  std::uint32_t code = 0;
  TFieldPlace place{};
};

}  // namespace trevum
