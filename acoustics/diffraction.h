#pragma once
// What a finite rectangular baffle and, optionally, the room boundaries near
// it add to the direct sound of one radiating unit at a listening point: an
// impulse response at 24 kHz built from every diffraction path around the
// edges and every boundary image, transformed with a 2048-point FFT and
// interpolated onto the project's grid. Results are cached per unit by
// direction (2° near the axes, 4° elsewhere), least recently used first.
#include <array>
#include <complex>
#include <memory>
#include <vector>

#include "model/globals.h"

namespace trevum {

class TGenSettings;
class TBaffleComponent;

class TDiffraction {
 public:
  using cplx = std::complex<double>;
  static constexpr int FFT_LENGTH = 2048;
  static constexpr double SAMPLE_RATE = 24000;
  static constexpr double TOP_FREQUENCY = 12000;
  static constexpr int CACHE_SIZE = 85;

  // One unit's cache.
  class TState {
   public:
    class TStateW {
     public:
      TStateW();
      // Both rounded angles equal the stored ones.
      bool anglesMatch(double angleH, double angleV) const;
      // Whether the whole key matches a valid result; stores the new key in any case.
      bool checkKey(const TGenSettings& s, double radius, double x, double y, double z, double distance,
                    double angleH, double angleV, const TBaffleComponent* baffle);

      // The stored response (MAX_POINTS values), made on first use: most
      // entries of most caches never hold one.
      cplx* values();

      double W = -1, H = -1, D = -1, xo = -1, yo = -1;
      double radius = -1, x = -1, y = -1, z = -1, fFirst = -1, fLast = -1, distance = -1, angleH = -1, angleV = -1;
      int nPoints = -1;
      bool valid = false;
      double posX = -1, posY = -1, posZ = -1, obsY = -1, obsPhiX = -1;
      bool enableNearBoundary = false;
      double nearBoundaryFc = -1;
      bool enableDiffract = false;
      double reflCoeff = -1;
      std::unique_ptr<cplx[]> response;
      int age = 0;
    };

    TState();
    // The entry for a direction: the one holding it, else the one used longest ago, cleared.
    TStateW* find(double angleH, double angleV);

    std::array<std::unique_ptr<TStateW>, CACHE_SIZE> entries;
    int count = CACHE_SIZE;
  };

  TDiffraction();

  // H over the grid of s into out (N values): radius in m, (x, y) the unit's
  // offset from the baffle origin, z its depth (key only), the listening
  // distance in m and angles in radians. The baffle must not be null.
  void compute(TState& state, const TGenSettings& s, cplx* out, double radius, double x, double y, double z,
               double distance, double angleH, double angleV, const TBaffleComponent* baffle);

  static double roundKeyAngle(double angle);
  static double edgeDirectivity(double theta);
  void addImpulse(double t0, double t, double amplitude);

  // One edge, and the three double paths of the edge passes.
  struct Edge {
    double rS;          // source to edge
    double u0, u1;      // along range from the source's foot point
    double zR;          // observer along the edge
  };
  void firstOrder(const Edge& e, double rR, double theta);
  void secondOrderOpposite(const Edge& e, double d, double rR, double theta);
  void secondOrderAdjacent(const Edge& e, double uc, double d, double along, double rR, double theta);
  void secondOrderCorner(const Edge& e, bool lowCorner, double depth, double beyond, double oz, double theta);

  cplx* time() { return buffer_.data(); }
  cplx* spectrum() { return buffer_.data() + FFT_LENGTH; }
  // Full computations run (cache misses), for tests and benchmarks.
  long computations = 0;

 private:
  void nearBoundary(const TBaffleComponent& b, double sx, double sy, double distance, double t0);
  // The speed of sound of the current call.
  double c_ = 343;
  double t0_ = 0;
  // Time buffer followed by the spectrum.
  std::vector<cplx> buffer_;
};

}  // namespace trevum
