/*
 * Computes a per-frequency diffraction response for one radiating unit on a baffle by building an
 * impulse response and transforming it. Impulses are added at their delays after the direct sound
 * for first-order edge paths and for second-order paths: across to the opposite edge, to the
 * adjacent edges, and over the depth and around the back corners when the observer sees past a
 * side. Optionally, six image reflections with decaying tails are added as well. An FFT and linear
 * interpolation then give values on the frequency grid. A small cache of entries keyed by rounded
 * angles returns a stored result when every input of its key still matches.
 */
#include "acoustics/diffraction.h"

#include <algorithm>
#include <cmath>

#include "acoustics/baffle.h"
#include "model/constants.h"
#include "model/fft.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"

namespace trevum {

namespace {

constexpr double ANGLE_CLAMP = 1.5533430342750556;  // 89°
constexpr double NU = 2.0 / 3.0;
constexpr double FIRST_ORDER = 0.05305164769712608;  // ν/(4π)
constexpr double SECOND_ORDER = NU * NU * 0.0031662869888226383;  // ν²/(32π²)
constexpr double KERNEL_K = 1.001;
constexpr double RING_FACTOR = 0.8;
constexpr double CLEARANCE = 0.001;
constexpr int MIN_STEPS = 10;
constexpr int NEAR_DELAY_MAX = 1848;
constexpr int NEAR_TAIL = 200;
constexpr double NEAR_COEFF = 0.0000634;
constexpr int USED_AGE = 250;
constexpr double KEY_TOLERANCE = 1e-9;

// The integration step over [u0, u1]: at least MIN_STEPS steps.
double stepOver(double step, double u0, double u1) {
  // Coarsens the step so the span gets at least MIN_STEPS: a span of 0.5 with step 0.1 gives 5
  // steps, so the step becomes 0.05. A zero or reversed span gives a step of zero or less, which
  // every caller rejects.
  if ((u1 - u0) / step < MIN_STEPS) step = (u1 - u0) * 0.1;
  return step;
}

// A value the geometry can take: within [lo, hi], `fallback` for no number
// at all (the key keeps the value asked for).
double sane(double v, double lo, double hi, double fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
double usableDistance(double d) { return sane(d, 0.01, 1000.0, 10.0); }

}  // namespace

// ---- the cache ----

TDiffraction::TState::TStateW::TStateW() = default;

TDiffraction::cplx* TDiffraction::TState::TStateW::values() {
  // Allocated on first use and filled with 1 + 0j, so an entry never computed still reads as a
  // flat response.
  if (!response) {
    response = std::make_unique<cplx[]>(MAX_POINTS);
    std::fill_n(response.get(), MAX_POINTS, cplx(1.0, 0.0));
  }
  return response.get();
}

bool TDiffraction::TState::TStateW::anglesMatch(double aH, double aV) const {
  // Compares after rounding, so angles that round to the same key step share one entry.
  return std::abs(roundKeyAngle(aH) - angleH) + std::abs(roundKeyAngle(aV) - angleV) <= KEY_TOLERANCE;
}

bool TDiffraction::TState::TStateW::checkKey(const TGenSettings& s, double r, double x_, double y_, double z_,
                                              double dist, double aH, double aV, const TBaffleComponent* b) {
  // The key uses only the grid's end frequencies and its point count, not every point.
  const int N = std::clamp(s.currentRange ? s.currentRange->nPoint : 1, 1, MAX_POINTS);
  const double rH = roundKeyAngle(aH), rV = roundKeyAngle(aV);
  double sum = std::abs(s.freq[0] - fFirst) + std::abs(s.freq[N - 1] - fLast) + std::abs(double(N - nPoints)) +
               std::abs(r - radius) + std::abs(x_ - x) + std::abs(y_ - y) + std::abs(z_ - z) +
               std::abs(dist - distance) + std::abs(rH - angleH) + std::abs(rV - angleV);
  bool flags = true;
  if (b) {
    sum += std::abs(b->W - W) + std::abs(b->H - H) + std::abs(b->D - D) + std::abs(b->xo - xo) +
           std::abs(b->yo - yo) + std::abs(b->posX - posX) + std::abs(b->posY - posY) + std::abs(b->posZ - posZ) +
           std::abs(b->obsY - obsY) + std::abs(b->obsPhiX - obsPhiX) + std::abs(b->nearBoundaryFc - nearBoundaryFc) +
           std::abs(b->reflCoeff - reflCoeff);
    flags = b->enableNearBoundary == enableNearBoundary && b->enableDiffract == enableDiffract;
  }
  // A NaN anywhere in the key never matches.
  const bool match = sum <= KEY_TOLERANCE && valid && flags;

  // The new key is recorded match or not, so after a miss the caller computes for exactly these
  // inputs.
  fFirst = s.freq[0];
  fLast = s.freq[N - 1];
  nPoints = N;
  radius = r;
  x = x_;
  y = y_;
  z = z_;
  distance = dist;
  angleH = rH;
  angleV = rV;
  if (b) {
    W = b->W;
    H = b->H;
    D = b->D;
    xo = b->xo;
    yo = b->yo;
    posX = b->posX;
    posY = b->posY;
    posZ = b->posZ;
    obsY = b->obsY;
    obsPhiX = b->obsPhiX;
    nearBoundaryFc = b->nearBoundaryFc;
    reflCoeff = b->reflCoeff;
    enableNearBoundary = b->enableNearBoundary;
    enableDiffract = b->enableDiffract;
  }
  return match;
}

TDiffraction::TState::TState() {
  for (auto& e : entries) e = std::make_unique<TStateW>();
}

TDiffraction::TState::TStateW* TDiffraction::TState::find(double aH, double aV) {
  // Each lookup ages every entry by one, and a hit or a reuse resets its age to USED_AGE, so the
  // entry with the lowest age is the least recently used.
  for (auto& e : entries) --e->age;
  int oldest = 0, youngest = 1000;
  for (int i = 0; i < CACHE_SIZE; ++i) {
    TStateW& e = *entries[std::size_t(i)];
    // Tracks the lowest age for reuse on a miss; the search stops at the first angle match.
    if (e.age < youngest) {
      youngest = e.age;
      oldest = i;
    }
    if (e.anglesMatch(aH, aV)) {
      e.age = USED_AGE;
      return &e;
    }
  }
  TStateW& e = *entries[std::size_t(oldest)];
  e.age = USED_AGE;
  // A reused entry is marked invalid, so checkKey reports a miss and the caller recomputes.
  e.valid = false;
  return &e;
}

// ---- the model ----

TDiffraction::TDiffraction() : buffer_(std::size_t(2 * FFT_LENGTH)) {}

double TDiffraction::roundKeyAngle(double angle) {
  const double a = std::abs(angle) * 180 * ONE_OVER_PI;
  const double s = angle >= 0 ? 1.0 : -1.0;
  // Between 30° and 150° the key rounds to 4° steps, elsewhere to 2° steps: 34.4° becomes 36° and
  // 20.3° becomes 20°. The sign is restored afterwards.
  const double deg = a > 30 && a < 150 ? std::trunc(a / 4 + 0.5) * 4 : std::trunc(a / 2 + 0.5) * 2;
  return s * deg * PI / 180;
}

double TDiffraction::edgeDirectivity(double theta) {
  const double p = NU * (PI + theta), m = NU * (PI - theta);
  // KERNEL_K above 1 keeps both denominators at least 0.001 and positive, since cos never exceeds
  // 1; the sum is capped at 2.
  return std::min(2.0, 2 * (std::sin(p) / (KERNEL_K - std::cos(p)) + std::sin(m) / (KERNEL_K - std::cos(m))));
}

void TDiffraction::addImpulse(double t0, double t, double amplitude) {
  // p is the arrival's fractional sample index after t0, split linearly over two samples: p =
  // 10.25 adds 0.75 of the amplitude at sample 10 and 0.25 at sample 11.
  const double p = (t - t0) * SAMPLE_RATE;
  // Decided before the sample index becomes an integer.
  if (!(p < FFT_LENGTH - 1)) return;
  // Arrivals earlier than one sample land on sample 1, so sample 0 is never written here.
  const int n = int(std::max(1.0, std::floor(p)));
  if (n >= FFT_LENGTH - 1) return;
  const double f = p - n;
  cplx* x = time();
  x[n] += (1 - f) * amplitude;
  x[n + 1] += f * amplitude;
}

void TDiffraction::firstOrder(const Edge& e, double rR, double theta) {
  // Uses one step per two sample periods of travel, with at least MIN_STEPS along the edge.
  const double step = stepOver(2 * c_ / SAMPLE_RATE, e.u0, e.u1);
  if (!(step > 0)) return;
  const double k = -FIRST_ORDER * edgeDirectivity(theta) * step;
  for (double u = e.u0; u <= e.u1; u += step) {
    // t1 runs from the source to the edge point, and t2 from there to the observer, who sits rR
    // from the edge line and zR along it. The amplitude falls with their product and carries the
    // negative first-order sign.
    const double t1 = std::sqrt(e.rS * e.rS + u * u), t2 = std::sqrt((u - e.zR) * (u - e.zR) + rR * rR);
    addImpulse(t0_, (t1 + t2) / c_, k / (t1 * t2));
  }
}

void TDiffraction::secondOrderOpposite(const Edge& e, double d, double rR, double theta) {
  const double step = stepOver(5 * c_ / SAMPLE_RATE, e.u0, e.u1);
  if (!(step > 0)) return;
  // A double integral: each point u on this edge feeds every point v on the parallel edge d away,
  // so the cost grows with the square of the step count.
  const double k = SECOND_ORDER * edgeDirectivity(0) * edgeDirectivity(theta) * step * step;
  for (double u = e.u0; u <= e.u1; u += step) {
    const double E = std::sqrt(e.rS * e.rS + u * u);
    for (double v = e.u0; v <= e.u1; v += step) {
      const double M = std::sqrt((u - v) * (u - v) + d * d), O = std::sqrt((v - e.zR) * (v - e.zR) + rR * rR);
      addImpulse(t0_, (E + M + O) / c_, k / (E * M * O));
    }
  }
}

void TDiffraction::secondOrderAdjacent(const Edge& e, double uc, double d, double along, double rR, double theta) {
  const double step = stepOver(5 * c_ / SAMPLE_RATE, e.u0, e.u1);
  if (!(step > 0)) return;
  const double k = SECOND_ORDER * edgeDirectivity(0) * edgeDirectivity(theta) * step * step;
  for (double u = e.u0; u <= e.u1; u += step) {
    const double B = std::sqrt(e.rS * e.rS + u * u);
    // C runs along the adjacent edge from its corner at uc, with each end trimmed by one step.
    for (double C = step; C <= d - step; C += step) {
      const double F = std::sqrt((u - uc) * (u - uc) + C * C), I = std::sqrt((C - along) * (C - along) + rR * rR);
      addImpulse(t0_, (B + F + I) / c_, k / (B * F * I));
    }
  }
}

// Around the corner: along the side face from the point u on the first edge
// to depth F on the depth edge (J, straight across that face), then to the
// observer, who stands `beyond` outside the side plane and Cc along the
// first edge from the corner.
void TDiffraction::secondOrderCorner(const Edge& e, bool lowCorner, double depth, double beyond, double oz,
                                     double theta) {
  const double step = stepOver(5 * c_ / SAMPLE_RATE, e.u0, e.u1);
  if (!(step > 0)) return;
  const double k = SECOND_ORDER * edgeDirectivity(0) * edgeDirectivity(theta) * step * step;
  const double Cc = lowCorner ? e.zR - e.u0 : e.u1 - e.zR;
  for (double u = e.u0 + step; u <= e.u1 - step; u += step) {
    const double E = std::sqrt(e.rS * e.rS + u * u);
    const double dc = lowCorner ? u - e.u0 : e.u1 - u;
    for (double F = step; F <= depth - step; F += step) {
      const double J = std::sqrt(dc * dc + F * F);
      // Mc spans from the depth point to the observer across the side plane; P then adds the
      // offset Cc along the edge.
      const double Mc = std::sqrt((oz + F) * (oz + F) + beyond * beyond);
      const double P = std::sqrt(Mc * Mc + Cc * Cc);
      addImpulse(t0_, (E + J + P) / c_, k / (E * J * P));
    }
  }
}

void TDiffraction::nearBoundary(const TBaffleComponent& b, double sx, double sy, double distance, double t0) {
  // Image amplitudes are doubled when diffraction is also on.
  const double k = b.enableDiffract ? 2 : 1;
  // Positions within a kilometre; the tail's decay factor q stays within
  // -1..1, so 199 powers of it never overflow.
  const double rho = sane(b.reflCoeff, -1e3, 1e3, 0.0);
  const double g = NEAR_COEFF * sane(b.nearBoundaryFc, 0.0, 2 / NEAR_COEFF, 0.0);
  const double q = 1 - g;
  const double P = sx + sane(b.posX, -1e3, 1e3, 0.0), Q = sy + sane(b.posY, -1e3, 1e3, 0.0);
  const double R = sane(b.posZ, -1e3, 1e3, 0.0);
  const double alpha = sane(b.obsPhiX, -1e3, 1e3, 0.0) * PI / 180;  // stored in degrees
  // The observer is kept at least 0.1 in front of both boundaries.
  const double Xo = std::max(0.1, distance * std::sin(alpha) + P);
  const double Zo = std::max(0.1, distance * std::cos(alpha) + R);
  const double Y = sane(b.obsY, -1e3, 1e3, 0.0);
  struct Image {
    double a, b, e, amp;
  };
  // Three images are reflected once with amplitude ρ·k·g and three twice with ρ²·k·g, one of the
  // latter doubled.
  const Image images[6] = {
      {Xo - P, Q + Y, R - Zo, rho * k * g},       {Xo + P, Q - Y, R - Zo, rho * k * g},
      {Xo - P, Q - Y, R + Zo, rho * k * g},       {Xo + P, Q - Y, R + Zo, rho * rho * 2 * k * g},
      {Xo - P, Q + Y, R + Zo, rho * rho * k * g}, {Xo + P, Q + Y, R - Zo, rho * rho * k * g},
  };
  cplx* x = time();
  auto put = [&](int n, double v) {
    if (n >= 0 && n < FFT_LENGTH) x[n] += v;
  };
  for (const Image& im : images) {
    const double dist = std::sqrt(im.a * im.a + im.b * im.b + im.e * im.e);
    const double A = im.amp / dist;
    // The delay in samples after the direct arrival t0, rounded by adding 0.5.
    const double at = (dist / c_ - t0) * SAMPLE_RATE + 0.5;
    // Clamped before it becomes an integer.
    const int n = int(std::clamp(std::isnan(at) ? 0.0 : at, 0.0, double(NEAR_DELAY_MAX)));
    // Each image puts half its amplitude at n, then A·q at n+1 and again at n+2, then A·q², A·q³
    // and so on up to n+200. put drops anything past the buffer.
    put(n, 0.5 * A);
    put(n + 1, A * q);
    double v = A;
    for (int j = 0; j < NEAR_TAIL - 1; ++j) {
      v *= q;
      put(n + 2 + j, v);
    }
  }
}

void TDiffraction::compute(TState& state, const TGenSettings& s, cplx* out, double radius, double x, double y,
                           double z, double distance, double angleH, double angleV, const TBaffleComponent* baffle) {
  // Nothing is written without an output or a baffle.
  if (!out || !baffle) return;
  const int N = std::clamp(s.currentRange ? s.currentRange->nPoint : 1, 1, MAX_POINTS);
  const double r = RING_FACTOR * radius;
  const bool diffract = baffle->enableDiffract;

  TState::TStateW& entry = *state.find(angleH, angleV);
  // On a hit the cached values are copied and nothing is recomputed.
  if (entry.checkKey(s, r, x, y, z, distance, angleH, angleV, baffle)) {
    std::copy_n(entry.values(), N, out);
    return;
  }
  TFFT* fft = s.mainForm ? s.mainForm->fft : nullptr;
  cplx* R = entry.values();
  if (!fft) {
    // Without the plans no term: 1 + H of one half, as with both models off.
    std::fill_n(R, N, cplx(-0.5, 0.0));
    std::copy_n(R, N, out);
    // Marked invalid so that a later call recomputes once the plans exist.
    entry.valid = false;
    return;
  }
  ++computations;
  entry.valid = true;
  c_ = getSpeedOfSound();
  const double W = baffle->usedW(), H = baffle->usedH(), D = baffle->usedD();
  const double xo = baffle->usedXo(), yo = baffle->usedYo();
  const double dist = usableDistance(distance);
  // Clears the time half of the buffer. Sample 0 gets a tiny nonzero value that no impulse
  // touches.
  std::fill(buffer_.begin(), buffer_.begin() + FFT_LENGTH, cplx());
  time()[0] = 1e-32;
  // NaN angles count as 0. The clamp keeps cos(aH)·cos(aV) above zero, so oz never vanishes in the
  // divisions below.
  const double aH = std::clamp(std::isnan(angleH) ? 0.0 : angleH, -ANGLE_CLAMP, ANGLE_CLAMP);
  const double aV = std::clamp(std::isnan(angleV) ? 0.0 : angleV, -ANGLE_CLAMP, ANGLE_CLAMP);
  const double px = std::isfinite(x) ? x : 0.0, py = std::isfinite(y) ? y : 0.0;
  const double rr = std::isfinite(r) ? r : 0.0;

  double L = 1;
  // Seven passes add into one buffer: six observer points on a ring of radius RING_FACTOR·radius,
  // then the centre (i = 6).
  for (int i = 0; i <= 6; ++i) {
    const double dx = i < 6 ? rr * std::cos(2 * PI * i / 6) : 0.0;
    const double dy = i < 6 ? rr * std::sin(2 * PI * i / 6) : 0.0;
    const double ox = xo + dx + dist * std::sin(aH);
    const double oy = yo + dy + dist * std::sin(aV);
    const double oz = dist * std::cos(aH) * std::cos(aV);
    // The source is kept CLEARANCE inside the baffle's edges.
    const double sx = std::max(CLEARANCE, std::min(W - CLEARANCE, xo + px));
    const double sy = std::max(CLEARANCE, std::min(H - CLEARANCE, yo + py));
    L = std::sqrt((ox - sx) * (ox - sx) + (oy - sy) * (oy - sy) + oz * oz);
    // Every impulse is timed after this pass's direct sound. L from the last pass, the centre,
    // remains for the scaling below.
    t0_ = L / c_;

    if (diffract) {
      enum { LEFT, RIGHT, BOTTOM, TOP };
      const double rR[4] = {std::sqrt(ox * ox + oz * oz), std::sqrt((W - ox) * (W - ox) + oz * oz),
                            std::sqrt(oy * oy + oz * oz), std::sqrt((H - oy) * (H - oy) + oz * oz)};
      const double th[4] = {std::atan(-ox / oz) + PI / 2, std::atan((ox - W) / oz) + PI / 2,
                            std::atan(-oy / oz) + PI / 2, std::atan((oy - H) / oz) + PI / 2};
      const double beyond[4] = {-ox, ox - W, -oy, oy - H};
      // For each edge: the source's distance to it, the edge's extent relative to the source's
      // foot (u0, u1) and the observer's position along it.
      const Edge edges[4] = {{std::max(CLEARANCE, sx), -sy, H - sy, oy - sy},
                             {std::max(CLEARANCE, W - sx), -sy, H - sy, oy - sy},
                             {std::max(CLEARANCE, sy), -sx, W - sx, ox - sx},
                             {std::max(CLEARANCE, H - sy), -sx, W - sx, ox - sx}};
      const int opposite[4] = {RIGHT, LEFT, TOP, BOTTOM};
      const int lowEnd[4] = {BOTTOM, BOTTOM, LEFT, LEFT};
      const int highEnd[4] = {TOP, TOP, RIGHT, RIGHT};
      // Observer along the adjacent edge from the corner, and that edge's length.
      const double along[4] = {ox, W - ox, oy, H - oy};
      // Left and right are W apart and meet edges W long; bottom and top H.
      const double span[4] = {W, W, H, H};
      for (int e = LEFT; e <= TOP; ++e) {
        const Edge& ed = edges[e];
        firstOrder(ed, rR[e], th[e]);
        secondOrderOpposite(ed, span[e], rR[opposite[e]], th[opposite[e]]);
        secondOrderAdjacent(ed, ed.u0, span[e], along[e], rR[lowEnd[e]], th[lowEnd[e]]);
        secondOrderAdjacent(ed, ed.u1, span[e], along[e], rR[highEnd[e]], th[highEnd[e]]);
        const double b = beyond[e];
        // Paths over the depth D and around the back corners are added only when the observer is
        // outside this side's plane.
        if (b > 0) {
          secondOrderOpposite(ed, D, std::sqrt(b * b + (oz + D) * (oz + D)), std::atan(b / (oz + D)));
          secondOrderCorner(ed, true, D, b, oz, th[lowEnd[e]]);
          secondOrderCorner(ed, false, D, b, oz, th[highEnd[e]]);
        }
      }
    }
    if (baffle->enableNearBoundary) nearBoundary(*baffle, sx, sy, dist, t0_);
  }

  cplx* x0 = time();
  // 7/49 is 1/7, the mean of the seven passes.
  for (int n = 0; n < FFT_LENGTH; ++n) x0[n] *= 7.0 / 49.0;
  fft->transformDirect(x0, spectrum(), FFT_LENGTH, false);

  const cplx* S = spectrum();
  const double binHz = SAMPLE_RATE / FFT_LENGTH;
  int i = 0, j = 0;
  double fp = 0, check = s.freq[0];
  cplx Sp = S[0];
  // Walks bins and grid points together: a grid frequency between bins fp and fb gets their linear
  // mix. For example, bins at 10 Hz and 20 Hz give 12 Hz as 0.8 of the first plus 0.2 of the
  // second. The walk stops at TOP_FREQUENCY.
  while (i < N && check < TOP_FREQUENCY && j < FFT_LENGTH) {
    const double fb = j * binHz;
    if (fb < s.freq[i]) {
      fp = fb;
      Sp = S[j];
      ++j;
    } else {
      const double w = fb > fp ? (s.freq[i] - fp) / (fb - fp) : 1.0;
      R[i] = (1 - w) * Sp + w * S[j];
      ++i;
    }
    check = fb;
  }
  // A grid that starts at or above the top holds the last bin below it.
  if (i == 0) R[i++] = S[int(std::ceil(TOP_FREQUENCY / binHz)) - 1];
  // Grid points beyond the walk hold the last value reached.
  for (; i < N; ++i) R[i] = R[i - 1];

  // Scaled by the centre pass's path length L.
  for (int k = 0; k < N; ++k) R[k] *= L;
  if (diffract) {
    const double m = std::abs(R[0]);
    // With diffraction on, the response is normalised so its first point has magnitude 0.5, and a
    // zero first point gives all zeros. With only the near-boundary model, the L scaling stands.
    const double sc = m > 0 ? 0.5 / m : 0.0;
    for (int k = 0; k < N; ++k) R[k] *= sc;
  } else if (!baffle->enableNearBoundary) {
    std::fill_n(R, N, cplx(-0.5, 0.0));
  }
  std::copy_n(R, N, out);
}

}  // namespace trevum
