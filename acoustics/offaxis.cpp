#include "acoustics/offaxis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/componentbase.h"
#include "model/genfilter.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

std::vector<std::string_view> blankFields(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

double number(std::string_view s) { return std::strtod(std::string(s).c_str(), nullptr); }

// A count from a file: 0 when negative or unreadable, clamped to what an int holds.
long long countOf(const std::string& line) {
  const auto f = blankFields(line);
  if (f.empty()) return 0;
  const long long n = std::strtoll(std::string(f[0]).c_str(), nullptr, 10);
  return std::clamp<long long>(n, 0, 0x7fffffff);
}

// Out-of-range doubles have no float; NaN reads as 0.
float toFloat(double x) {
  if (std::isnan(x)) return 0.0f;
  return static_cast<float>(std::clamp(x, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// ---- one frequency ----

TOffAxisFreq::TOffAxisFreq(TComponentBase* owner) : owner(owner) {}

void TOffAxisFreq::readRow(std::string_view line) {
  const bool vertical = startsWith(line, "V:");
  std::int32_t& n = vertical ? nV : nH;
  auto& angles = vertical ? angleV : angleH;
  auto& levels = vertical ? levelV : levelH;
  // A row keeps at most 49 entries.
  auto add = [&](float a, float l) {
    if (n < 0 || n >= OFFAXIS_MAX_ANGLES - 1) return;
    angles[n] = a;
    levels[n] = l;
    ++n;
  };

  const std::size_t blank = line.find_first_of(" \t");
  if (blank == std::string_view::npos) return;
  for (std::string_view pair : blankFields(line.substr(blank))) {
    const std::size_t colon = pair.find(':');
    // A pair without a level is dropped.
    if (colon == std::string_view::npos || colon + 1 == pair.size()) continue;
    const float a = toFloat(number(pair.substr(0, colon)));
    const float l = toFloat(number(pair.substr(colon + 1)));
    // Every row starts at the on-axis reference.
    if (n == 0 && a > 0) add(0, 0);
    add(a, l);
  }
}

double TOffAxisFreq::levelAt(double h, double v) const {
  const std::int32_t n[2] = {std::clamp(nH, 0, OFFAXIS_MAX_ANGLES), std::clamp(nV, 0, OFFAXIS_MAX_ANGLES)};
  const float* angles[2] = {angleH.data(), angleV.data()};
  const float* levels[2] = {levelH.data(), levelV.data()};
  double level[2] = {0, 0};
  bool set[2] = {false, false};
  for (int k = 0; k < 2; ++k) {
    // A single-entry row says nothing about its plane: the other row answers.
    const int p = (n[k] == 1 && n[1 - k] > 0) ? 1 - k : k;
    const int cnt = n[p];
    // An empty row leaves its plane to the other one.
    if (cnt == 0) continue;
    double a = p == 1 ? v : h;
    // A row without negative angles is symmetric.
    if (angles[p][0] >= 0) a = std::fabs(a);
    int idx = 0;
    for (int i = 0; i < cnt; ++i)
      if (a > angles[p][i]) idx = i;
    const int j = std::min(idx + 1, cnt - 1);
    const double a0 = angles[p][idx], a1 = angles[p][j];
    if (j == idx || a1 == a0) {
      level[p] = levels[p][idx];
    } else {
      const double w = (a - a0) / (a1 - a0);
      level[p] = w * levels[p][j] + (1 - w) * levels[p][idx];
    }
    set[p] = true;
  }
  for (int k = 0; k < 2; ++k)
    if (!set[k] && set[1 - k]) level[k] = level[1 - k];
  return level[0] + level[1];
}

// ---- one unit ----

TOffAxis::TOffAxis(TComponentBase* owner) : owner(owner) {}

TOffAxis::~TOffAxis() { clear(); }

void TOffAxis::clear() {
  for (auto*& e : entries) {
    delete e;
    e = nullptr;
  }
  count = 0;
  loaded = 0;
}

TOffAxisFreq* TOffAxis::append() {
  if (count >= OFFAXIS_MAX_FREQS) return nullptr;
  entries[count] = new TOffAxisFreq(owner);
  return entries[count++];
}

void TOffAxis::load(int format) {
  clear();
  std::unique_ptr<TextFile> f = TextFile::openRead(fName);
  if (!f && !fName.empty() && owner && owner->project) {
    const std::string there = joinPath(owner->project->folder, fileNameOf(withSlashes(fName)));
    f = TextFile::openRead(there);
    if (f) fName = there;
  }
  if (f) read(*f, format);
}

void TOffAxis::read(TextFile& f, int format) {
  clear();
  if (format == OFFAXIS_TEXT) readText(f);
  if (format == OFFAXIS_POLAR) readPolar(f);
  loaded = count > 0;
}

void TOffAxis::readText(TextFile& f) {
  TOffAxisFreq* current = nullptr;
  std::string line;
  while (f.readLine(line)) {
    if (startsWith(line, "F:")) {
      const double fr = number(std::string_view(line).substr(2));
      // Rows after a frequency out of range go on filling the previous block;
      // rows of a block past the last one kept are dropped with it.
      if (fr > 1 && fr < 100000) {
        current = append();
        if (current) current->freq = fr;
      }
    } else if ((startsWith(line, "H:") || startsWith(line, "V:")) && current) {
      current->readRow(line);
    }
  }
}

void TOffAxis::readPolar(TextFile& f) {
  std::string line;
  auto skip = [&](int lines) {
    for (int i = 0; i < lines; ++i)
      if (!f.readLine(line)) return false;
    return true;
  };
  auto firstField = [](const std::string& s, std::size_t k) {
    const auto fields = blankFields(s);
    return k < fields.size() ? number(fields[k]) : 0.0;
  };

  if (!skip(3) || !f.readLine(line)) return;
  // Frequencies past the last one kept are read and passed over, so the file stays in step.
  const long long n = countOf(line);
  const int kept = static_cast<int>(std::min<long long>(n, OFFAXIS_MAX_FREQS));
  for (int j = 0; j < kept; ++j) append();

  bool marker = false;
  while (!marker && f.readLine(line)) marker = line.find(OFFAXIS_DATA_MARKER) != std::string::npos;
  if (!marker || !skip(1)) return;

  std::vector<double> reference(kept, 0.0);
  for (long long j = 0; j < n; ++j) {
    if (!f.readLine(line)) return;
    if (j >= kept) continue;
    entries[j]->freq = firstField(line, 0);
    reference[j] = firstField(line, 1);
  }

  if (!f.readLine(line) || countOf(line) != 3 || !skip(32) || !f.readLine(line)) return;
  const long long m = countOf(line);
  if (!skip(3)) return;

  std::array<float, OFFAXIS_MAX_ANGLES> angles{};
  int nAngles = 0;
  for (long long c = 0; c < m; ++c) {
    if (!f.readLine(line)) break;
    if (c < OFFAXIS_MAX_ANGLES) angles[nAngles++] = toFloat(firstField(line, 0));
  }
  // Rows hold the angles actually read.
  for (int j = 0; j < kept; ++j) {
    entries[j]->angleH = entries[j]->angleV = angles;
    entries[j]->nH = entries[j]->nV = nAngles;
  }

  for (int c = 0; c < nAngles; ++c) {
    for (long long j = 0; j < n; ++j) {
      if (!f.readLine(line)) return;
      if (j >= kept) continue;
      const double e = firstField(line, 0);
      // From the 0-degree column on, levels are relative to its magnitudes.
      if (angles[c] == 0) reference[j] = e;
      const float level = toFloat(20 * std::log10(std::fabs(e / (reference[j] + 1e-32)) + 1e-32));
      entries[j]->levelH[c] = entries[j]->levelV[c] = level;
    }
  }
}

std::complex<double> TOffAxis::responseAt(double f, double aH, double aV) const {
  if (!loaded || count <= 0) return {1, 0};
  constexpr double DEG = 57.29577951307855;
  const double h = aH * DEG, v = aV * DEG;

  int i = 0;
  while (i < count - 1 && f > entries[i]->freq) ++i;
  const int g = f > entries[i]->freq ? i : std::max(0, i - 1);
  const TOffAxisFreq& lo = *entries[g];
  const TOffAxisFreq& hi = *entries[i];
  double m;
  if (i != g && f >= lo.freq && hi.freq > lo.freq) {
    const double u = lo.freq <= 0 ? 1.0 : std::log(f / lo.freq) / std::log(hi.freq / lo.freq);
    m = u * hi.levelAt(h, v) + (1 - u) * lo.levelAt(h, v);
  } else {
    // Outside the data, or between equal frequencies: the nearest block.
    m = lo.levelAt(h, v);
  }

  // Estimated minimum-phase lag: 45 degrees at 3 dB, slower beyond.
  const double x = std::fabs(m) / 3;
  const double y = x > 1 ? std::pow(x, 0.4) : x;
  const double lag = y * 45 * (1.0 / 180) * 3.14159265359;
  const double mag = std::pow(10.0, 0.05 * m);
  return {mag * std::cos(lag), -mag * std::sin(lag)};
}

}  // namespace trevum
