/*
 * Reads the group's present part values and turns them into the window's lines by wizard type: a
 * corner frequency and Q from two resistors and two capacitors, both notches from three of each,
 * or the fb a linked port or passive radiator reports. frequencyLine and qualityLine put a value
 * that means nothing into words instead of a number.
 */
#include "dialogs/core/groupinfo.h"

#include <cmath>
#include <string>

#include "acoustics/abr.h"
#include "acoustics/port.h"
#include "model/constants.h"
#include "model/grammar.h"
#include "model/group.h"
#include "model/passive.h"

namespace trevum {

namespace {

constexpr double ONE_OVER_TWO_PI = 0.15915494309188485;

double passiveValue(const TComponentGroup& g, const char* name, bool warn) {
  // Without warn, a missing part, or one that is not passive, reads 1.0 with no message.
  if (warn) return g.getPassiveValue(name);
  auto* c = dynamic_cast<TPassiveComponent*>(g.findPassive(name));
  return c ? c->current().val : 1.0;
}

// A port of the setting linked to a box, tuned from its present values.
TPortComponent* tunedPort(const TComponentGroup& g, const char* name, bool warn) {
  auto* port = dynamic_cast<TPortComponent*>(g.findPort(name, warn));
  if (!port || !port->linkedComponent()) return nullptr;
  // The port is retuned first so the fb read below follows its present values.
  port->updateTuning();
  return port;
}

// "fo = 123.45Hz"; a frequency that is no positive number, or a Q that is
// no number (a part of zero or negative value), is said in words.
std::string frequencyLine(const char* name, double f) {
  // A part of value zero makes root 0 and f infinite, which gets the words line rather than "inf".
  if (std::isfinite(f) && f > 0) return cformat("%s = %2.2fHz", name, f);
  return cformat("%s cannot be reckoned from these part values", name);
}

std::string qualityLine(const char* name, double q) {
  if (std::isfinite(q)) return cformat("%s = %2.3f", name, q);
  return cformat("%s cannot be reckoned from these part values", name);
}

}  // namespace

std::vector<std::string> groupInfoLines(TComponentGroup& g, bool warn) {
  std::vector<std::string> lines;
  auto v = [&](const char* name) { return passiveValue(g, name, warn); };
  switch (g.wizardType) {
    case 1:
    case 2: {
      const double r1 = v("R1"), r2 = v("R2"), c1 = v("C1"), c2 = v("C2");
      // For example, R1 = R2 = 10 kΩ and C1 = C2 = 10 nF give root 1e-4 s, so fo ≈ 1591.55 Hz and,
      // for either type, Q = 0.5.
      const double root = std::sqrt(r1 * r2 * c1 * c2);
      lines.push_back(frequencyLine("fo", ONE_OVER_TWO_PI / root));
      // The low-pass Q puts C2 over both resistors, and the high-pass Q puts R1 over both
      // capacitors.
      lines.push_back(qualityLine("Q", g.wizardType == 1 ? root / (c2 * (r1 + r2)) : root / (r1 * (c1 + c2))));
      break;
    }
    case 3: {
      const double r1 = v("R1"), r2 = v("R2"), r3 = v("R3"), c1 = v("C1"), c2 = v("C2"), c3 = v("C3");
      // Both notches share C2: fo uses R1 with C1, and fp uses R3 with C3.
      lines.push_back(frequencyLine("fo", 1 / (TWO_PI * r1 * std::sqrt(c1 * c2))));
      lines.push_back(qualityLine("Qo", std::sqrt(c1 / c2) * r1 / (2 * r1 + r2)));
      lines.push_back(frequencyLine("fp", 1 / (TWO_PI * r3 * std::sqrt(c2 * c3))));
      lines.push_back(qualityLine("Qp", std::sqrt(c3 / c2) * r3 / (2 * r3 + r2)));
      break;
    }
    case 8:
    case 10:
      if (TPortComponent* port = tunedPort(g, "Port", warn)) lines.push_back(frequencyLine("fb", port->data.Fb.val));
      break;
    case 9:
      if (auto* abr = dynamic_cast<TABRComponent*>(g.findABR("ABR", warn)); abr && abr->linkedComponent())
        lines.push_back(frequencyLine("fb", abr->data.fb.val));
      break;
    case 11: {
      TPortComponent* rear = tunedPort(g, "Rear port", warn);
      TPortComponent* front = tunedPort(g, "Front port", warn);
      // Both ports must be found and linked to a box, or neither line appears.
      if (rear && front) {
        lines.push_back(frequencyLine("Front port fb", front->data.Fb.val));
        lines.push_back(frequencyLine("Rear port fb ", rear->data.Fb.val));
      }
      break;
    }
    default:
      break;
  }
  return lines;
}

}  // namespace trevum
