#include "audio/datak.h"

#include <cmath>
#include <optional>

#include "audio/qovsettings.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/prompt.h"
#include "platform/textfile.h"

namespace trevum {

namespace {
std::complex<double> fromDbRad(double m, double p) {
  return std::pow(10.0, m / 20.0) * std::complex<double>(std::cos(p), std::sin(p));
}
}  // namespace

TDataK::TDataK(TQovSettings* settings, const std::string& name, HWND ownerWindow)
    : ownerWindow(ownerWindow), settings(settings) {
  TDataK::reset();
  curve = std::make_unique<TCurve>(settings->points());
  curve->values = mag;
  curve->pen = TPen{clGray, psSolid, 1};
  curve->layer = 5;
  curve->name.clear();
  if (!name.empty()) {
    this->name = name.substr(0, MAX_NAME);
    TDataK::load();
    return;
  }
  std::optional<std::string> nick = promptLine("Paste graph", "Enter a nickname for this graph", "Nameless graph");
  this->name = nick ? nick->substr(0, MAX_NAME) : std::string("Nameless graph");
  const int n = settings->points();
  for (int i = 0; i < n; ++i) {
    mag[i] = settings->clipMag[i];
    phase[i] = settings->clipPhase[i];
    data[i] = settings->clipData[i];
  }
}

TDataK::~TDataK() = default;

void TDataK::reset() {
  for (int i = 0; i < MAX_POINTS; ++i) {
    mag[i] = 0;
    phase[i] = 0;
    data[i] = {1.0, 0.0};
  }
  name.clear();
}

void TDataK::toDbDeg() {
  const int n = settings->points();
  for (int i = 0; i < n; ++i) {
    mag[i] = levelDb(std::abs(data[i]));
    phase[i] = phaseDeg(data[i].real(), data[i].imag());
  }
}

bool TDataK::readLine(TextFile& f, double& F, double& M, double& P) {
  F = 0;
  if (rawPos_ >= raw_.size()) {
    rawPos_ = 0;
    if (!f.readLine(raw_)) {
      raw_.clear();
      return false;
    }
  }
  const std::string_view line = std::string_view(raw_).substr(rawPos_, MAX_LINE);
  // An empty line still counts as one read; it moves past the line end.
  rawPos_ += line.empty() ? 1 : line.size();

  double field[3] = {0, 0, 0};
  bool present[3] = {false, false, false};
  std::size_t k = 0;
  for (int j = 0; j < 3; ++j) {
    k = line.find_first_not_of(" \t", k);
    if (k == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t", k);
    if (end == std::string_view::npos) end = line.size();
    field[j] = parseDouble(line.substr(k, end - k));
    present[j] = true;
    k = end;
  }
  const double p = present[2] ? field[2] * (1.0 / 180.0) * 3.14159265359 : P;
  // No data point: it changes nothing, so a later line's missing field keeps
  // the last data point's value.
  if (!(field[0] > 0) || !std::isfinite(field[0]) || !std::isfinite(p)) return true;
  F = field[0];
  if (present[1]) {
    M = field[1];
    if (M > 200) M = 200;
    if (!(M >= -200)) M = -200;
  }
  P = p;
  return true;
}

void TDataK::load() {
  raw_.clear();
  rawPos_ = 0;
  std::unique_ptr<TextFile> f = TextFile::openRead(name);
  if (!f) {
    messageBox("Could not open file.\nCheck if path and filename is correct.", "Browse file",
               MB_OKCANCEL | MB_ICONWARNING);
    return;
  }
  const int n = settings->points();
  const double* g = settings->freq();

  double F = 0, M = 0, P = 0;  // a missing magnitude or phase on the first point reads 0
  do {
    if (!readLine(*f, F, M, P)) return;
  } while (F == 0);

  double Fc = F, Mc = M, Pc = P;
  int i = 0;
  // Below the first data point the grid takes its value.
  for (; i < n && Fc > g[i]; ++i) data[i] = fromDbRad(Mc, Pc);
  if (i == n) return;

  double Lc = std::log(Fc), Lp = Lc, Mp = Mc, Pp = Pc;
  for (; i < n; ++i) {
    if (Fc <= g[i]) {
      Lp = Lc;
      Mp = Mc;
      Pp = Pc;
      // Points between two grid frequencies are passed over, and so are lines that do not ascend.
      bool more;
      while ((more = readLine(*f, F, M, P)) && !(F > g[i])) {
      }
      if (!more) break;
      Fc = F;
      Mc = M;
      Pc = unwrapAgainst(P, Pp);
      Lc = std::log(Fc);
    }
    // Two frequencies that share one logarithm leave no span: take the current point.
    const double span = Lc - Lp;
    const double t = span > 0 ? (std::log(g[i]) - Lp) / span : 1.0;
    const double m = (1 - t) * Mp + t * Mc;
    const double phi = Pp * Pc > 0 ? (1 - t) * Pp + t * Pc : (t >= 0.5 ? Pc : Pp);
    data[i] = fromDbRad(m, phi);
  }
  // Above the last data point the grid keeps the last value.
  if (i >= 1)
    for (int k = i; k < n; ++k) data[k] = data[i - 1];
}

void TDataK::setVisible(bool visible) { curve->visible = visible; }

}  // namespace trevum
