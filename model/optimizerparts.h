#pragma once
// The kinds of part the optimizer's step moves, each in a pass of its own.
// A component says which it is (TComponentBase::showTo), so the step never
// asks a component for its class.
#include <type_traits>

namespace trevum {

class TComponentBase;
class TPassiveComponent;
class TDelayComponent;
class TGainComponent;
class TGsComponent;
class TBoxComponentBase;
class TBehringerDCX2496Component;
class TXTAXOComponent;
class TDriveRackXOComponent;
class TDriveRackEQComponent;

class TOptimizerParts {
 public:
  virtual ~TOptimizerParts() = default;
  virtual void passive(TPassiveComponent&) {}
  virtual void delay(TDelayComponent&) {}
  virtual void gain(TGainComponent&) {}
  virtual void transferBlock(TGsComponent&) {}
  virtual void boxSide(TBoxComponentBase&) {}
  virtual void dcx2496(TBehringerDCX2496Component&) {}
  virtual void xta(TXTAXOComponent&) {}
  virtual void driveRackXO(TDriveRackXOComponent&) {}
  virtual void driveRackEQ(TDriveRackEQComponent&) {}
};

namespace detail {
template <class Part>
class TFindPart final : public TOptimizerParts {
 public:
  Part* found = nullptr;
  void passive(TPassiveComponent& c) override { take(c); }
  void delay(TDelayComponent& c) override { take(c); }
  void gain(TGainComponent& c) override { take(c); }
  void transferBlock(TGsComponent& c) override { take(c); }
  void boxSide(TBoxComponentBase& c) override { take(c); }
  void dcx2496(TBehringerDCX2496Component& c) override { take(c); }
  void xta(TXTAXOComponent& c) override { take(c); }
  void driveRackXO(TDriveRackXOComponent& c) override { take(c); }
  void driveRackEQ(TDriveRackEQComponent& c) override { take(c); }

 private:
  template <class T>
  void take(T& c) {
    if constexpr (std::is_same_v<T, Part>) found = &c;
  }
};

class TAnyPart final : public TOptimizerParts {
 public:
  bool found = false;
  void passive(TPassiveComponent&) override { found = true; }
  void delay(TDelayComponent&) override { found = true; }
  void gain(TGainComponent&) override { found = true; }
  void transferBlock(TGsComponent&) override { found = true; }
  void boxSide(TBoxComponentBase&) override { found = true; }
  void dcx2496(TBehringerDCX2496Component&) override { found = true; }
  void xta(TXTAXOComponent&) override { found = true; }
  void driveRackXO(TDriveRackXOComponent&) override { found = true; }
  void driveRackEQ(TDriveRackEQComponent&) override { found = true; }
};
}  // namespace detail

// The component as the kind of part `Part` when it says it is one; null
// otherwise. C is TComponentBase (a template, so this header needs not know it).
template <class Part, class C>
Part* optimizerPart(C* c) {
  detail::TFindPart<Part> find;
  if (c) c->showTo(find);
  return find.found;
}

// Whether the component is of a kind the step moves at all.
template <class C>
bool isOptimizerPart(C* c) {
  detail::TAnyPart any;
  if (c) c->showTo(any);
  return any.found;
}

}  // namespace trevum
