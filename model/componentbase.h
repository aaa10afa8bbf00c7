#pragma once
// Base of every schematic component (grows with the component kinds).
namespace trevum {

class TMainFormBase;

class TComponentBase {
 public:
  virtual ~TComponentBase() = default;

  // The main window the component reaches (through its project once projects exist).
  TMainFormBase* mainForm = nullptr;

  // True while the optimizer window exists and is visible.
  bool isOptimizing() const;
};

}  // namespace trevum
