#include "dialogs/core/computemissing.h"

#include <array>
#include <cstdint>

#include "acoustics/tsdriver.h"
#include "acoustics/tsspeaker.h"
#include "model/comp.h"
#include "model/gensettings.h"

namespace trevum {

namespace {

using S = TTSSpeaker;

// The rows that settle the moving system's mass and compliance, then those
// that follow from that mass (quality factors, resistances, force factor).
constexpr std::array<int, 6> MECHANICAL = {S::FS, S::MMD, S::MMS, S::CMS, S::VAS, S::SD};
constexpr std::array<int, 6> ELECTRICAL = {S::RE, S::RMS, S::QMS, S::BL, S::QES, S::QTS};

constexpr std::uint32_t bit(int row) { return std::uint32_t(1) << row; }

std::uint32_t maskOf(const std::array<int, 6>& rows) {
  std::uint32_t m = 0;
  for (int r : rows) m |= bit(r);
  return m;
}

// Typed rows are held as fixed ones while derivations run; the user's own
// fixed marks come back afterwards.
class THold {
 public:
  explicit THold(S& u) : u_(u) {
    for (int i = 0; i < S::N_PARAMS; ++i) fixed_[std::size_t(i)] = u.param(i).fixed;
  }
  ~THold() {
    for (int i = 0; i < S::N_PARAMS; ++i) u_.param(i).fixed = fixed_[std::size_t(i)];
  }
  THold(const THold&) = delete;
  THold& operator=(const THold&) = delete;
  void hold(std::uint32_t rows) {
    for (int i = 0; i < S::N_PARAMS; ++i)
      if (rows & bit(i)) u_.param(i).fixed = true;
  }

 private:
  S& u_;
  std::array<bool, S::N_PARAMS> fixed_{};
};

// Derives from the typed rows first, in an order where each derivation reads
// values already brought in line with what was typed.
void deriveFromTyped(S& u, std::uint32_t typed, THold& hold) {
  std::array<double, S::N_PARAMS> given{};
  for (int i = 0; i < S::N_PARAMS; ++i) given[std::size_t(i)] = u.value(i);
  // Mass and compliance: each typed one kept while the others follow; twice,
  // as a pair typed together (fs and Mms) settles only in the second round.
  hold.hold(typed & maskOf(MECHANICAL));
  for (int round = 0; round < 2; ++round)
    for (int r : MECHANICAL)
      if (typed & bit(r)) u.updateParams(r);
  // Those rows also derive the Q values from the old force factor and
  // resistance; a typed one goes back to what was typed, then leads.
  for (int i = 0; i < S::N_PARAMS; ++i)
    if (typed & bit(i)) u.param(i).val = given[std::size_t(i)];
  hold.hold(typed);
  for (int r : ELECTRICAL)
    if (typed & bit(r)) u.updateParams(r);
}

}  // namespace

void computeMissing(TTSDriverComponent& c) {
  if (S* u = c.current) {
    THold hold(*u);
    if (const std::uint32_t typed = u->typedRows & (bit(S::N_PARAMS) - 1)) deriveFromTyped(*u, typed, hold);
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < S::N_PARAMS; ++i) c.paramChanged(i);
    u->typedRows = 0;
  }
  if (TGenSettings* s = c.settings()) c.compute(s->jOmega);
}

}  // namespace trevum
