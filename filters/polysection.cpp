/*
 * Evaluates a transfer function B/A from two coefficient texts, either as polynomials in S = jω/fo
 * or as polynomials in z^-1 at the sample rate. The texts are the stored state and the parsed
 * arrays are rebuilt from them in parseCoefficients, which restore, compute and report each call
 * first, so the numbers always match the texts being used. compute writes the quotient straight
 * into the owner's response; the owner's gsType, 8 for digital, picks the branch.
 */
#include "filters/polysection.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "filters/biquaddesign.h"
#include "filters/gscomponent.h"
#include "model/constants.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/grammar.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

// The whole-number tokens of text, split at blanks and line ends, at most
// `max` of them; a token that is not wholly one finite number is skipped.
int parseNumbers(const std::string& text, double* out, int max) {
  // Example: "1 2x 3" gives 1 and 3, because "2x" is not wholly consumed by the parser; text past
  // `max` numbers is ignored.
  int n = 0;
  std::size_t k = 0;
  while (n < max) {
    k = text.find_first_not_of(" \r\n", k);
    if (k == std::string::npos) break;
    std::size_t end = text.find_first_of(" \r\n", k);
    if (end == std::string::npos) end = text.size();
    const std::string_view token = std::string_view(text).substr(k, end - k);
    std::size_t used = 0;
    const double v = parseDouble(token, &used);
    if (used == token.size() && std::isfinite(v)) out[n++] = v;
    k = end;
  }
  return n;
}

// A zero of either polynomial leaves the quotient finite.
cplx floored(cplx v) { return std::abs(v) < 1e-12 ? cplx(1e-12, 0.0) : v; }

}  // namespace

// The parsed arrays and counts are not copied; they are rebuilt from the copied texts.
void BAMatlabData::copyFrom(const BAMatlabData& d) {
  _fo = d._fo;
  _fs = d._fs;
  useGlobalFs = d.useGlobalFs;
  aCoeffsS = d.aCoeffsS;
  bCoeffsS = d.bCoeffsS;
}

void BAMatlab::restoreValues(int i) {
  GsRecords::restoreValues(i);
  // The parsed numbers follow the texts of the restored record.
  parseCoefficients();
}

void BAMatlab::parseCoefficients() {
  TCData& d = current();
  d.nB = parseNumbers(d.bCoeffsS, d.bValues, TCData::MAX_COEFFS);
  d.nA = parseNumbers(d.aCoeffsS, d.aValues, TCData::MAX_COEFFS);
}

double BAMatlab::sampleRate() const {
  const TGenSettings* s = grid();
  // Without grid settings the project's rate reads as 0.
  return data[0].useGlobalFs ? (s ? s->_fs : 0.0) : data[0]._fs;
}

void BAMatlab::compute() {
  const TGenSettings* s = grid();
  if (!s) return;
  parseCoefficients();
  const TCData& d = current();
  const bool digital = owner->current().gsType == 8;
  const double fs = sampleRate();
  const int n = std::min(getNumPoints(), MAX_POINTS), step = getPointStep();
  // Without numbers, or with a scale or rate no file should hold, the block passes.
  if (d.nA == 0 || d.nB == 0 || !usableRate(digital ? fs : d._fo)) {
    // Only the stepped indexes are set to 1, the same ones the loop below writes.
    for (int i = 0; i < n; i += step) owner->response[i] = 1.0;
    return;
  }
  for (int i = 0; i < n; i += step) {
    cplx b = 0.0, a = 0.0;
    if (digital) {
      // Example: at f = fs/4, w = π/2 and zi = -j, so B = "1 1" and A = "1" give a response of 1 -
      // j.
      const double w = (s->freq[i] / fs) * 6.28318530718;
      const cplx zi = std::polar(1.0, -w);
      cplx p = 1.0;
      for (int k = 0; k < std::max(d.nB, d.nA); ++k) {
        if (k < d.nB) b += d.bValues[k] * p;
        if (k < d.nA) a += d.aValues[k] * p;
        p *= zi;
      }
    } else {
      // From the last coefficient (S^0) towards the first.
      const cplx S = s->jOmega[i] / d._fo;
      cplx p = 1.0;
      for (int k = d.nB - 1; k >= 0; --k, p *= S) b += d.bValues[k] * p;
      p = 1.0;
      for (int k = d.nA - 1; k >= 0; --k, p *= S) a += d.aValues[k] * p;
    }
    owner->response[i] = floored(b) / floored(a);
  }
}

void BAMatlab::report() {
  // Parsing again makes the listed coefficients match the current texts even before any compute.
  parseCoefficients();
  const TCData& d = current();
  if (owner->current().gsType == 8)
    reportLine(cformat(" fs = %2.0fHz", sampleRate()));
  else
    reportLine(cformat(" fo = %2.1fHz", d._fo));
  if (d.nB > 0) {
    reportLine(" B polynomial coefficients");
    for (int k = 0; k < d.nB; ++k) reportLine(cformat("  %1.9e", d.bValues[k]));
  }
  if (d.nA > 0) {
    reportLine(" A polynomial coefficients");
    for (int k = 0; k < d.nA; ++k) reportLine(cformat("  %1.9e", d.aValues[k]));
  }
}

void BAMatlab::save(TextFile& f) {
  const TCData& d = current();
  f.line("    useGlobalFs=%d", int(d.useGlobalFs));
  f.line("    _fs=%1.9e", d._fs);
  f.line("    _fo=%1.9e", d._fo);
  f.line("    aCoeffsS=");
  writeText(f, d.aCoeffsS);
  f.line("    %s ", END_OF_STRING);
  f.line("    bCoeffsS=");
  writeText(f, d.bCoeffsS);
  f.line("    %s ", END_OF_STRING);
}

// Only the texts are loaded, each limited to MAX_TEXT; the numbers are parsed from them when next
// needed.
void BAMatlab::load(std::string& line, TextFile& f) {
  TCData& d = current();
  if (readBool(line, "useGlobalFs", d.useGlobalFs)) return;
  if (readDouble(line, "_fs", d._fs)) return;
  if (readDouble(line, "_fo", d._fo)) return;
  if (readText(line, f, "aCoeffsS", d.aCoeffsS, TCData::MAX_TEXT)) return;
  readText(line, f, "bCoeffsS", d.bCoeffsS, TCData::MAX_TEXT);
}

}  // namespace trevum
