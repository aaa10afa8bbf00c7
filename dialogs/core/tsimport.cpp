#include "dialogs/core/tsimport.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "acoustics/tsdriver.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/mainformbase.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

using S = TTSSpeaker;

constexpr double PI = 3.14159265359;

constexpr const char* PRAXIS_CAPTION = "TS parameter import";
constexpr const char* PRAXIS_REFUSED = "This is not a valid Praxis TS parameterfile";
constexpr const char* LEGACY_CAPTION = "Import old .unt file";
constexpr const char* LEGACY_REFUSED = "This is not a valid Trevum <= 5.25 file";

// Lower case by ASCII, whatever the locale.
std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The next token from `pos` as strtok finds it: leading separators skipped,
// the separator that ends the token consumed. False when none is left.
bool nextToken(std::string_view line, std::size_t& pos, std::string_view seps, std::string_view& token) {
  pos = std::min(pos, line.size());
  const std::size_t start = line.find_first_not_of(seps, pos);
  if (start == std::string_view::npos) {
    pos = line.size();
    return false;
  }
  std::size_t end = line.find_first_of(seps, start);
  if (end == std::string_view::npos) end = line.size();
  token = line.substr(start, end - start);
  pos = end < line.size() ? end + 1 : end;
  return true;
}

double diameterToArea(double d) { return PI * (d * 0.5) * (d * 0.5); }

// One key of a system's table: the parameter it fills and the factor or
// formula that turns the file's value into the parameter's unit.
struct Key {
  std::string_view name;
  int param;
  double factor = 1;
  double (*convert)(double) = nullptr;
};

constexpr Key PRAXIS_KEYS[] = {
    {"qts", S::QTS}, {"qes", S::QES}, {"qms", S::QMS}, {"fs", S::FS},
    {"re", S::RE},   {"ls", S::LE},   {"lp", S::LEB},  {"rp", S::REB},
    {"dia", S::SD, 1, diameterToArea},  {"vas", S::VAS, 0.001},
    {"mms", S::MMS}, {"cms", S::CMS}, {"bl", S::BL},
};

constexpr Key KLIPPEL_KEYS[] = {
    {"qts", S::QTS},    {"qes", S::QES},    {"q_ms", S::QMS}, {"f_s", S::FS},  {"r_e", S::RE},
    {"l_e_0", S::LE},   {"l_2", S::LEB},    {"r_2", S::REB},  {"mms", S::MMS}, {"mmd", S::MMD},
    {"rms", S::RMS},    {"c_ms_0", S::CMS}, {"b_0", S::BL},   {"sd", S::SD},   {"vas", S::VAS},
    {"lambdas", S::LAMBDAS},
};

constexpr Key CLIO_KEYS[] = {
    {"qts", S::QTS},         {"qes", S::QES},        {"qms", S::QMS},         {"fs", S::FS},
    {"re", S::RE},           {"l1k", S::LE, 0.001},  {"ms", S::MMS, 0.001},   {"mms", S::MMS, 0.001},
    {"vas", S::VAS, 0.001},  {"cms", S::CMS, 0.001}, {"rms", S::RMS},         {"bl", S::BL},
    {"d", S::SD, 1, [](double d) { return diameterToArea(0.001 * d); }},      {"sd", S::SD},
};

// How one system reads its parameter lines.
struct Syntax {
  std::span<const Key> keys;
  std::string_view valueSeps;
  bool praxisScaling = false;  // "u", "m" in the value token, "gram" in the line
  bool clioLeLine = false;     // a line beginning "l 1khz" gives Le
};

const Key* findKey(std::span<const Key> keys, std::string_view token) {
  for (const Key& k : keys)
    if (k.name == token) return &k;
  return nullptr;
}

// Every remaining line of the file: a known first token and the value token
// behind it make one value of the record.
void readValues(TextFile& f, const Syntax& syntax, TTSSpeaker::TRecord& rec) {
  static constexpr Key CLIO_LE{"l 1khz", S::LE, 0.001};
  std::string raw;
  while (f.readLine(raw)) {
    const std::string line = lowered(std::move(raw));
    std::size_t pos = 0;
    std::string_view token;
    if (!nextToken(line, pos, " =\t", token)) continue;
    const Key* key = nullptr;
    if (syntax.clioLeLine && line.starts_with(CLIO_LE.name)) {
      // "l" is passed; "1khz" is passed as well, then comes the value.
      if (!nextToken(line, pos, syntax.valueSeps, token)) continue;
      key = &CLIO_LE;
    } else {
      key = findKey(syntax.keys, token);
    }
    if (!key || !nextToken(line, pos, syntax.valueSeps, token)) continue;
    double v = parseDouble(token);
    if (syntax.praxisScaling) {
      if (token.find('u') != std::string_view::npos) v *= 1e-6;
      if (token.find('m') != std::string_view::npos) v *= 0.001;
      if (line.find("gram") != std::string::npos) v *= 0.001;
    }
    v = key->convert ? key->convert(v) : v * key->factor;
    rec.values.push_back({key->param, v});
  }
}

// The file's folder and base name with `suffix` in place of its extension.
std::string unitNameBeside(const std::string& path, std::string_view suffix) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameAt) dot = path.size();
  return (path.substr(0, dot) + std::string(suffix)).substr(0, S::PATH_CHARS);
}

TTSImport accepted(TTSImport::ESource source, const std::string& path) {
  TTSImport im;
  im.source = source;
  im.accepted = true;
  im.unitFileName = unitNameBeside(path, source == TTSImport::LEGACY ? "_r6.unt" : ".unt");
  return im;
}

TTSImport refusal(TTSImport::ESource source, const char* caption, const char* text) {
  TTSImport im;
  im.source = source;
  im.warningCaption = caption;
  im.warningText = text;
  return im;
}

void skipLines(TextFile& f, int n) {
  std::string line;
  for (int i = 0; i < n && f.readLine(line); ++i) {
  }
}

// A header text from character `from` on, at most as long as a unit keeps;
// empty when the line is shorter.
std::string headerText(std::string_view line, std::size_t from) {
  if (from >= line.size()) return {};
  return std::string(line.substr(from, S::TEXT_CHARS));
}

}  // namespace

TTSImport parsePraxis(TextFile& f, const std::string& path) {
  std::string first, second;
  if (!f.readLine(first) || !f.readLine(second) || lowered(second).find("praxis") == std::string::npos)
    return refusal(TTSImport::PRAXIS, PRAXIS_CAPTION, PRAXIS_REFUSED);
  TTSImport im = accepted(TTSImport::PRAXIS, path);
  skipLines(f, 4);
  readValues(f, {PRAXIS_KEYS, " =\t", true, false}, im.record);
  return im;
}

TTSImport parseKlippel(TextFile& f, const std::string& path) {
  TTSImport im = accepted(TTSImport::KLIPPEL, path);
  skipLines(f, 1);
  readValues(f, {KLIPPEL_KEYS, " =\t", false, false}, im.record);
  return im;
}

TTSImport parseClio(TextFile& f, const std::string& path) {
  TTSImport im = accepted(TTSImport::CLIO, path);
  auto& rec = im.record;
  rec.hasTexts = true;
  std::string first;
  f.readLine(first);
  const std::size_t model = first.find("MODEL :");
  if (model != std::string::npos) {
    rec.manufacturer = headerText(std::string_view(first).substr(0, model), 15);
    rec.model = headerText(first, model + 8);
  } else {
    std::string second;
    f.readLine(second);
    rec.manufacturer = headerText(first, 16);
    rec.model = headerText(second, 16);
  }
  skipLines(f, 4);
  readValues(f, {CLIO_KEYS, " :\t", false, true}, rec);
  return im;
}

TTSImport parseLegacyUnt(const std::string& bytes, const std::string& path) {
  TTSImport im = accepted(TTSImport::LEGACY, path);
  bool ok = TTSSpeaker::parseLegacy(bytes, im.record);
  for (const auto& v : im.record.values) ok = ok && std::isfinite(v.val);
  return ok ? im : refusal(TTSImport::LEGACY, LEGACY_CAPTION, LEGACY_REFUSED);
}

TTSImport readTSImport(TTSImport::ESource source, const std::string& path) {
  TTSImport unopened;
  unopened.source = source;
  if (source == TTSImport::LEGACY) {
    std::string bytes;
    if (!TTSSpeaker::readFileBytes(path, bytes)) return unopened;
    return parseLegacyUnt(bytes, path);
  }
  auto f = TextFile::openRead(path);
  if (!f) return unopened;
  switch (source) {
    case TTSImport::PRAXIS:
      return parsePraxis(*f, path);
    case TTSImport::KLIPPEL:
      return parseKlippel(*f, path);
    default:
      return parseClio(*f, path);
  }
}

bool applyImport(const TTSImport& im, TTSDriverComponent& c) {
  TTSSpeaker* u = c.current;
  if (!im.accepted || !u) return false;
  const bool legacy = im.source == TTSImport::LEGACY;
  for (auto& p : u->params) p->fixed = legacy;
  if (im.record.hasTexts) {
    u->manufacturer = im.record.manufacturer.substr(0, S::TEXT_CHARS);
    u->model = im.record.model.substr(0, S::TEXT_CHARS);
  }
  for (const auto& [i, v] : im.record.values) {
    if (i < 0 || i >= S::N_PARAMS || !std::isfinite(v)) continue;
    TComp& p = u->param(i);
    if (legacy) {
      // Stored as the file holds it; nothing is derived from it.
      p.val = v;
      continue;
    }
    // A value outside the hard limits (a token that is no number reads 0)
    // would send the derivation through a division by zero.
    if (v < p.hardMin || v > p.hardMax) continue;
    p.val = v;
    if (i == S::QTS) {
      u->param(S::QES).val = std::max(u->value(S::QES), 1.01 * v);
      u->param(S::QMS).val = std::max(u->value(S::QMS), 1.2 * v);
    }
    p.fixed = true;
    c.paramChanged(i);
  }
  if (!legacy) {
    for (int i : {S::PMAX, S::XMAX, S::HG, S::LVC}) u->param(i).val = 0;
    if (im.source == TTSImport::CLIO) {
      u->param(S::LEB).val = 1e-9;
      u->param(S::REB).val = 1e-9;
    }
  }
  u->fileName = im.unitFileName;
  // The unit exists only in memory until it is saved under its new name.
  u->modified = true;
  if (TGenSettings* s = c.settings()) c.compute(s->jOmega);
  setModified();
  TMainFormBase* mf = c.mainForm();
  if (QObject* h = mf ? mf->handle() : nullptr)
    postMessage(h, WM_VALUE_CHANGED, UPDATE_GRAPHS | UPDATE_SOLVE | UPDATE_TOTALS, 0);
  return true;
}

bool importTSFile(TTSImport::ESource source, const std::string& path, TTSDriverComponent& component) {
  const TTSImport im = readTSImport(source, path);
  if (im.refused()) messageBox(im.warningText, im.warningCaption, MB_OK | MB_ICONWARNING);
  return applyImport(im, component);
}

}  // namespace trevum
