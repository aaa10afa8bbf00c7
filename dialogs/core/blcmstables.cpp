#include "dialogs/core/blcmstables.h"

#include <algorithm>

#include "platform/numtext.h"

namespace trevum {

namespace {

using Model = TTSSpeaker::NonLinModel;

int points(int n) { return std::clamp(n, 0, Model::MAX_TABLE); }

}  // namespace

std::string blTableCaption(const Model& m) { return m.relBl_0 ? "Bl(x) rel. Bl @ 0mm" : "Bl(x) [N/A]"; }

std::string cmsTableCaption(const Model& m) {
  if (m.relCms_0) return m.invCms ? "1/Cms(x) rel. 1/Cms @ 0mm" : "Cms(x) rel. Cms @ 0mm";
  return m.invCms ? "1/Cms(x) [N/mm]" : "Cms(x) [mm/N]";
}

std::string blTableText(const Model& m) {
  std::string text;
  for (int i = 0; i < points(m.n_Bl_user); ++i) {
    const double bl = m.blUser[std::size_t(i)];
    text += cformat("%3.2f \t%3.3f\r\n", m.xBl[std::size_t(i)], m.relBl_0 ? bl / m.blNominal : bl);
  }
  return text;
}

std::string cmsTableText(const Model& m) {
  const char* format = m.relCms_0 ? "%3.2f \t%3.4f\r\n" : "%3.2f \t%3.5f\r\n";
  std::string text;
  for (int i = 0; i < points(m.n_Cms_user); ++i) {
    const double cms = m.cmsUser[std::size_t(i)];
    double v;
    if (m.relCms_0)
      v = m.invCms ? m.cmsNominal / cms : cms / m.cmsNominal;
    else
      v = m.invCms ? 1.0 / (1000 * cms) : 1000 * cms;
    text += cformat(format, m.xCms[std::size_t(i)], v);
  }
  return text;
}

std::vector<std::string> tableLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace trevum
