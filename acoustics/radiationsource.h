#pragma once
// What a radiation component needs of the source it links to (Thiele/Small
// driver, port, passive radiator, horn): the radiation impedance it stands
// for in the network, the number and radius of the identical units that
// radiate, and where the radiated response is kept.
#include <complex>

namespace trevum {

class TRadiationSource {
 public:
  virtual ~TRadiationSource() = default;
  // Per grid point; stable for the source's lifetime.
  virtual std::complex<double>* radiationImpedance() = 0;
  // Identical units radiating together (at least 1) and the radius of one, in m.
  virtual int radiatingUnits() const = 0;
  virtual double radiatingRadius() const = 0;
  // The radiation component keeps the response in its own arrays (a
  // Thiele/Small driver, whose arrays hold its electrical curves); otherwise
  // the source's response arrays receive it.
  virtual bool responseInRadiation() const { return false; }
  // Corrections of a whole-grid response that belong to the source (a
  // Thiele/Small unit's high-frequency model, acoustic delay, inductance).
  virtual void correctRadiated(std::complex<double>* response) const {}
};

}  // namespace trevum
