#pragma once
// The three-way crossover of circuits.h feeding three Thiele/Small drivers:
// the woofer in a vented box, the mid-range in a closed box, the tweeter in
// free air, with radiation components on every driver and on the port.
#include "acoustics/baffle.h"
#include "acoustics/box.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "acoustics/register.h"
#include "acoustics/tsdriver.h"
#include "bench/circuits.h"

namespace trevum::bench {

class ThreeWaySystem : public ThreeWay {
 public:
  // With three generators, one per way (see ThreeWay).
  explicit ThreeWaySystem(bool threeGenerators = false) : ThreeWay(false, threeGenerators) {
    static const bool registered = (registerAcousticKinds(), true);
    (void)registered;
    wire({48, -40}, {56, -40});
    wire({40, -80}, {48, -80});
    woofer = system({40, 0}, 0.05, true);
    mid = system({56, -40}, 0.008, false);
    tweeter = system({48, -80}, 0, false);
    finish();
    p->components->head->resolveLinks(true);
    p->components->rebuild();
  }
  bool valid() {
    if (!woofer || !mid || !tweeter || !port || unknowns() == 0) return false;
    p->computeAll();
    if (p->singular || port->refComponent != box) return false;
    double top = -1e9;
    for (int i = 0; i < getNumPoints(); ++i) top = std::max(top, p->hMag[std::size_t(i)]);
    return std::isfinite(top) && top > 60 && top < 130;
  }

  // Puts every radiator on one new baffle, its diffraction added.
  void onBaffle() {
    auto* baffle = dynamic_cast<TBaffleComponent*>(createComponent(COMP_BAFFLE, p.get()));
    if (!baffle) return;
    p->components->append(baffle);
    p->components->rebuild();
    for (TComponentBase* c : p->components->all)
      if (auto* r = dynamic_cast<TRadiationComponent*>(c)) {
        r->baffleRef = baffle->num;
        r->dType = 1;
      }
  }

  TTSDriverComponent* woofer = nullptr;
  TTSDriverComponent* mid = nullptr;
  TTSDriverComponent* tweeter = nullptr;
  TBoxComponent* box = nullptr;
  TPortComponent* port = nullptr;

 private:
  // A driver whose coil's pin 1 stands at `at`, the radiation component on
  // its front, a box of `volume` m³ on its rear (none for 0) and a port.
  TTSDriverComponent* system(TPoint at, double volume, bool vented) {
    auto* d = make<TTSDriverComponent>(COMP_TS_DRIVER);
    if (!d) return nullptr;
    d->pt[0] = {at.x + 7, at.y + 6};
    d->layout();
    ground({at.x, at.y + 4});
    auto* front = radiation({at.x + 17, at.y + 1});
    ground({at.x + 21, at.y + 1});
    wire({at.x + 13, at.y + 5}, {at.x + 19, at.y + 5});
    ground({at.x + 19, at.y + 5});
    ground({at.x + 13, at.y + 11});
    if (front) front->refNum = d->num;
    if (volume <= 0) {
      ground({at.x + 13, at.y + 7});
      return d;
    }
    wire({at.x + 13, at.y + 7}, {at.x + 27, at.y + 7});
    auto* b = make<TBoxComponent>(COMP_BOX);
    if (!b) return d;
    b->data.V.val = volume;
    placeTwoPin(b, {at.x + 31, at.y + 7});
    ground({at.x + 35, at.y + 7});
    if (!vented) return d;
    box = b;
    wire({at.x + 27, at.y - 3}, {at.x + 27, at.y + 7});
    port = make<TPortComponent>(COMP_PORT);
    if (!port) return d;
    port->data.length.val = 0.12;
    placeTwoPin(port, {at.x + 31, at.y - 3});
    port->refNum = b->num;
    if (auto* r = radiation({at.x + 39, at.y - 3})) r->refNum = port->num;
    ground({at.x + 43, at.y - 3});
    return d;
  }
  TRadiationComponent* radiation(TPoint origin) {
    auto* r = make<TRadiationComponent>(COMP_RADIATION);
    if (r) placeTwoPin(r, origin);
    return r;
  }
  static void placeTwoPin(TComponentBase* c, TPoint origin) {
    c->rot = 0;
    c->pt[0] = origin;
    c->layout();
  }
};

}  // namespace trevum::bench
