// The driver-unit file: the text form written and read today, and the
// previous version's binary form, still read.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "acoustics/tsspeaker.h"
#include "model/componentbase.h"
#include "model/genfilter.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

// Larger files are no unit of the binary layout, whose text is at most 32767 bytes.
constexpr std::size_t LEGACY_MAX_BYTES = 65536;

// Little-endian fields of a byte string, every read checked against its end.
class ByteReader {
 public:
  explicit ByteReader(const std::string& b) : b_(b) {}
  // The reader keeps a reference to the bytes, so the string must outlive it. The test is written
  // as n <= size - at, after at <= size, so at + n cannot overflow: with size 10, at 8 and n 4 it
  // is 4 <= 2, false.
  bool has(std::size_t at, std::size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  bool u16(std::size_t at, int& v) const {
    if (!has(at, 2)) return false;
    // Low byte first: the bytes 0x34, 0x12 give 0x1234.
    v = int(std::uint8_t(b_[at])) | int(std::uint8_t(b_[at + 1])) << 8;
    return true;
  }
  bool i16(std::size_t at, int& v) const {
    if (!u16(at, v)) return false;
    // Two's complement: 0xFFFF gives -1 and 0x8000 gives -32768.
    if (v >= 0x8000) v -= 0x10000;
    return true;
  }
  template <class T>
  bool number(std::size_t at, T& v) const {
    if (!has(at, sizeof(T))) return false;
    // The bytes are copied as they lie in the buffer, with no byte swap as u16 does, and memcpy
    // needs no alignment of the source.
    std::memcpy(&v, b_.data() + at, sizeof(T));
    return true;
  }
  // A text that ends at its NUL or at the end of its field.
  bool text(std::size_t at, std::size_t field, std::string& v) const {
    if (!has(at, field)) return false;
    const char* p = b_.data() + at;
    const void* z = std::memchr(p, 0, field);
    // With a field of 100 bytes and a NUL at offset 5, the text has 5 chars. Without any NUL it
    // takes all 100 bytes.
    v.assign(p, z ? std::size_t(static_cast<const char*>(z) - p) : field);
    return true;
  }

 private:
  const std::string& b_;
};

// Parameter of each double of the legacy layout; -1 where a double is not used.
constexpr int LEGACY_DOUBLES[19] = {
    TTSSpeaker::SD,  TTSSpeaker::EParam(-1), TTSSpeaker::VAS, TTSSpeaker::CMS, TTSSpeaker::EParam(-1),
    TTSSpeaker::QMS, TTSSpeaker::QES,        TTSSpeaker::QTS, TTSSpeaker::PMAX, TTSSpeaker::XMAX,
    TTSSpeaker::HG,  TTSSpeaker::LVC,        TTSSpeaker::MMD, TTSSpeaker::MMS, TTSSpeaker::RMS,
    TTSSpeaker::FS,  TTSSpeaker::BL,         TTSSpeaker::RE,  TTSSpeaker::LE,
};

// The parameters every unit file holds, of this version's text and of the
// previous version's binary layout alike; the thermal and semi-inductance
// ones may be absent from older files.
constexpr int REQUIRED_PARAMS[] = {
    TTSSpeaker::RE,  TTSSpeaker::LE,  TTSSpeaker::REB, TTSSpeaker::LEB,  TTSSpeaker::FS,   TTSSpeaker::QMS,
    TTSSpeaker::QES, TTSSpeaker::QTS, TTSSpeaker::RMS, TTSSpeaker::MMD,  TTSSpeaker::MMS,  TTSSpeaker::CMS,
    TTSSpeaker::VAS, TTSSpeaker::SD,  TTSSpeaker::BL,  TTSSpeaker::PMAX, TTSSpeaker::XMAX, TTSSpeaker::HG,
    TTSSpeaker::LVC,
};

void writeEndOfString(TextFile& f) { f.line("  %s ", END_OF_STRING); }

// Index of a "x_Bl_user[i]" key line: the key ends at its closing bracket.
bool tableKey(const std::string& line, std::string_view key, int n, int& index) {
  if (!keyMatches(line, key)) return false;
  const std::size_t open = line.find('[');
  std::size_t used = 0;
  const int i = parseInt(std::string_view(line).substr(open + 1), &used);
  // For "x_Bl_user[3]=..." with n 5, the parse reads "3" with used 1, finds ']' right after it and
  // gives index 3. Because i must be below the count read so far, a point line that comes before
  // its count line is refused.
  if (used == 0 || open + 1 + used >= line.size() || line[open + 1 + used] != ']' || i < 0 || i >= n) return false;
  index = i;
  return true;
}

// The two numbers after a table key.
std::pair<double, double> pointValues(const std::string& line) {
  std::vector<std::string_view> vals;
  splitValues(line, vals);
  // A missing number reads as 0.0.
  return {vals.size() > 0 ? parseDouble(vals[0]) : 0.0, vals.size() > 1 ? parseDouble(vals[1]) : 0.0};
}

}  // namespace

// ---- writing ----

int TTSSpeaker::saveUnt(const std::string& path) {
  // It returns -1 when the file cannot be opened or closed. Release, fileName and modified change
  // only after close succeeds, so a failed write leaves the unit still marked unsaved.
  auto f = TextFile::openWrite(path);
  if (!f) return -1;
  save(*f);
  if (!f->close()) return -1;
  for (int i = 0; i < 4; ++i) release[i] = FILE_RELEASE.v[i];
  // The stored name is cut to PATH_CHARS chars.
  fileName = path.substr(0, PATH_CHARS);
  modified = false;
  return 0;
}

void TTSSpeaker::save(TextFile& f) const {
  const auto& rel = FILE_RELEASE.v;
  f.line("%s", UNT_HEADER);
  f.line(" {");
  f.line(" release=%d %d %d %d", rel[0], rel[1], rel[2], rel[3]);
  f.line("  manufacturer=");
  writeText(f, manufacturer);
  writeEndOfString(f);
  f.line("  model=");
  writeText(f, model);
  writeEndOfString(f);
  f.line("  dualVc=%d", int(dualVc));
  f.line("  vcHeatIncrement=%1.9e", vcHeatIncrement);
  f.line("  vcHeatCoeff=%1.9e", vcHeatCoeff);
  f.line("  vcHeatKperW=%1.9e", vcHeatKperW);
  f.line("  hf.enable=%d", int(hf.enable));
  f.line("  hf.offset=%1.9e", hf.offset);
  f.line("  hf.delay=%1.9e", hf.delay);
  f.line("  hf.freq=%1.9e", hf.freq);
  f.line("  hf.fName=");
  // A copy is made relative to the project's folder, so hf.fName itself keeps its absolute form.
  // readText makes it absolute again on reading.
  std::string hfName = hf.fName;
  if (owner && owner->project) owner->project->makeRelativePath(hfName);
  writeText(f, hfName);
  writeEndOfString(f);
  f.line("  autoCompute=%d", int(autoCompute));
  f.line("  creepModel=%d", creepModel);
  f.line("  acDelay=%1.9e", acDelay);
  nonLin->save(f);
  for (const auto& p : params) p->save(f, "  ");
  f.line(" }");
}

void TTSSpeaker::NonLinModel::save(TextFile& f) const {
  // Clamping keeps the loops inside the tables, and the written count matches the point lines that
  // follow it. So reading gives back the same points.
  const int nb = std::clamp(n_Bl_user, 0, MAX_TABLE), nc = std::clamp(n_Cms_user, 0, MAX_TABLE);
  f.line("  NonLinModel");
  f.line("  {");
  f.line("   enable=%d", int(enable));
  f.line("   n_Bl_user=%d", nb);
  for (int i = 0; i < nb; ++i) f.line("   x_Bl_user[%d]=%1.9e %1.9e", i, xBl[std::size_t(i)], blUser[std::size_t(i)]);
  f.line("   n_Cms_user=%d", nc);
  for (int i = 0; i < nc; ++i) f.line("   x_Cms_user[%d]=%1.9e %1.9e", i, xCms[std::size_t(i)], cmsUser[std::size_t(i)]);
  f.line("  }");
}

// ---- reading ----

bool TTSSpeaker::readFileBytes(const std::string& path, std::string& out) {
  std::error_code ec;
  // It returns true even for an empty file. parseLegacy then fails at its first u16.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return false;
  // At most LEGACY_MAX_BYTES + 1 bytes are read. Only the binary check uses this buffer, and the
  // text form is read again from the file by name.
  out.assign(LEGACY_MAX_BYTES + 1, '\0');
  const std::size_t n = std::fread(out.data(), 1, out.size(), fp);
  std::fclose(fp);
  out.resize(n);
  return true;
}

void TTSSpeaker::loadUnt(const std::string& path) {
  // The name is stored before any read, so a missing or damaged file is reported under it.
  fileName = path.substr(0, PATH_CHARS);
  loaded = false;
  damage.clear();
  std::string bytes;
  bool open = readFileBytes(fileName, bytes);
  if (!open && !path.empty() && owner && owner->project) {
    // If the path fails, a file of the same name is looked for in the project's folder, e.g.
    // "woofer.unt" there. fileName then takes that path.
    const std::string there = joinPath(owner->project->folder, fileNameOf(withSlashes(path)));
    if (readFileBytes(there, bytes)) {
      open = true;
      fileName = there.substr(0, PATH_CHARS);
    }
  }

  // The binary layout is tried first. Only when the bytes are not that layout is the file reopened
  // as text.
  if (open && !readLegacy(bytes)) {
    if (auto f = TextFile::openRead(fileName)) {
      bool any = false;
      damage = readText(*f, &any);
      // Nothing read: the defaults would pass for the file's unit.
      loaded = any;
      if (!any) damage = "empty, not a unit file";
    }
  }

  TMainFormBase* mf = owner ? owner->mainForm() : nullptr;
  if (mf && !damage.empty()) mf->addDamagedFile(fileName, damage);
  // A missing file is reported only when nothing was loaded and no damage was noted. Names holding
  // '*' and "test.unt" are never reported. A file that opened but failed as text also ends up
  // here.
  if (!loaded && damage.empty() && fileName.find('*') == std::string::npos &&
      fileName.find("test.unt") == std::string::npos && mf)
    mf->addMissingFile(fileName);

  if (hf.data) {
    hf.data->fName = hf.fName;
    // The hf data is reloaded from hf.fName even when nothing was read, so it follows the name
    // that is now held.
    hf.data->load("");
  }
  modified = false;
}

void TTSSpeaker::load(TextFile& f) {
  // Unlike loadUnt, this marks the unit loaded whatever damage readText reports.
  damage = readText(f);
  loaded = true;
  if (hf.data) {
    hf.data->fName = hf.fName;
    hf.data->load("");
  }
}

bool TTSSpeaker::parseLegacy(const std::string& bytes, TRecord& out) {
  const ByteReader r(bytes);
  int version = 0;
  // Only a first word equal to UNT_LEGACY_VERSION counts as the binary layout. Any other file
  // falls through to the text reader.
  if (!r.u16(0, version) || version != UNT_LEGACY_VERSION) return false;
  TRecord rec;
  float reb = 0, leb = 0;
  double d[19];
  int n = 0, check = 0;
  // Offsets: REB is a float at 10 and LEB a float at 14. The manufacturer is 100 bytes at 18 and
  // the model 100 bytes at 118. Nineteen doubles fill 220 to 371.
  bool ok = r.number(10, reb) && r.number(14, leb) && r.text(18, 100, rec.manufacturer) &&
            r.text(118, 100, rec.model);
  for (int i = 0; i < 19 && ok; ++i) ok = r.number(220 + std::size_t(i) * 8, d[i]);
  // The i16 at 374 is a length n that places the check word at 378 + n. With n 0 it is at 378, and
  // with n 100 at 478. A negative n is refused.
  ok = ok && r.i16(374, n) && n >= 0 && r.u16(378 + std::size_t(n), check) && check == UNT_LEGACY_CHECK;
  if (!ok) return false;
  rec.hasTexts = true;
  rec.values.push_back({REB, double(reb)});
  rec.values.push_back({LEB, double(leb)});
  for (int i = 0; i < 19; ++i)
    if (LEGACY_DOUBLES[i] >= 0) rec.values.push_back({LEGACY_DOUBLES[i], d[i]});
  out = std::move(rec);
  return true;
}

bool TTSSpeaker::readLegacy(const std::string& bytes) {
  TRecord rec;
  if (!parseLegacy(bytes, rec)) return false;
  manufacturer = rec.manufacturer.substr(0, TEXT_CHARS);
  model = rec.model.substr(0, TEXT_CHARS);
  // Every parameter is marked fixed. A value that is not finite is skipped, so that parameter
  // keeps what it held before.
  for (auto& p : params) p->fixed = true;
  for (const auto& [i, v] : rec.values)
    if (std::isfinite(v)) params[std::size_t(i)]->val = v;
  loaded = true;
  modified = false;
  // This warning box is shown each time a binary file is read.
  messageBox(
      "The opened file was a Trevum 5.25 or older .unt file.\nIf you save this file later in Trevum 6\nit "
      "cannot be opened in older versions of Trevum",
      "Trevum 5.25 or older .unt file", MB_OK | MB_ICONWARNING);
  return true;
}

std::string TTSSpeaker::readText(TextFile& f, bool* any) {
  std::string line;
  bool closed = false;
  // A parameter counts as read only when its ".val" key appeared. Other keys of the same parameter
  // do not mark it.
  std::array<bool, N_PARAMS> read{};
  while (f.readLine(line)) {
    // Any non-blank line sets it, the closing " }" too, so a file holding only that line is not
    // called empty.
    if (any && line.find_first_not_of(" \t\r") != std::string::npos) *any = true;
    if (isBlockEnd(line, " }")) {
      closed = true;
      break;
    }
    if (readInts(line, "release", std::span<int>(release, 4))) continue;
    if (trevum::readText(line, f, "manufacturer", manufacturer, TEXT_CHARS)) continue;
    if (trevum::readText(line, f, "model", model, TEXT_CHARS)) continue;
    if (readBool(line, "dualVc", dualVc)) continue;
    if (readDouble(line, "vcHeatIncrement", vcHeatIncrement)) continue;
    if (readDouble(line, "vcHeatCoeff", vcHeatCoeff)) continue;
    if (readDouble(line, "vcHeatKperW", vcHeatKperW)) continue;
    if (readBool(line, "hf.enable", hf.enable)) continue;
    if (readDouble(line, "hf.offset", hf.offset)) continue;
    if (readDouble(line, "hf.delay", hf.delay)) continue;
    if (readDouble(line, "hf.freq", hf.freq)) continue;
    if (trevum::readText(line, f, "hf.fName", hf.fName, PATH_CHARS)) {
      if (owner && owner->project) owner->project->makeAbsolutePath(hf.fName);
      continue;
    }
    bool param = false;
    // The first parameter whose name plus "." starts the line takes it, and the search stops
    // there.
    for (std::size_t i = 0; i < params.size(); ++i)
      if (TComp& p = *params[i]; keyMatches(line, p.name + ".")) {
        if (keyMatches(line, p.name + ".val")) read[i] = true;
        p.load(line, f);
        param = true;
        break;
      }
    if (param) continue;
    if (readBool(line, "autoCompute", autoCompute)) continue;
    if (readInt(line, "creepModel", creepModel)) continue;
    if (readDouble(line, "acDelay", acDelay)) continue;
    // Every line no key above matched ends here. NonLinModel::load returns at once for a line
    // without "NonLinModel", so unknown keys are passed over silently.
    nonLin->load(line, f);
  }

  std::string missing;
  for (int i : REQUIRED_PARAMS)
    if (!read[std::size_t(i)]) missing += (missing.empty() ? "" : ", ") + params[std::size_t(i)]->name;
  std::string lacks;
  if (!closed) lacks = "cut short (no closing \" }\")";
  if (!missing.empty()) lacks += (lacks.empty() ? "" : "; ") + std::string("no value for ") + missing;
  return lacks;
}

// `line` is reused for the block's own lines, so on return it holds the last line read, normally "
// }".
bool TTSSpeaker::NonLinModel::load(std::string& line, TextFile& f) {
  if (line.find("NonLinModel") == std::string::npos) return false;
  // Both flags are cleared first, so a block with no valid point leaves them false.
  blValid = false;
  cmsValid = false;
  // Only the point lines read take part; counts above the tables' size are cut.
  std::vector<std::pair<double, double>> bl, cms;
  std::vector<char> blRead(MAX_TABLE), cmsRead(MAX_TABLE);
  // There is one slot per index. A repeated index overwrites the earlier point, so the last one
  // wins.
  std::vector<std::pair<double, double>> blAt(MAX_TABLE), cmsAt(MAX_TABLE);
  int nb = 0, nc = 0;
  while (f.readLine(line)) {
    if (isBlockEnd(line, "  }")) break;
    int i = 0;
    if (readBool(line, "enable", enable)) continue;
    if (readInt(line, "n_Bl_user", nb)) {
      nb = std::clamp(nb, 0, MAX_TABLE);
      continue;
    }
    if (readInt(line, "n_Cms_user", nc)) {
      nc = std::clamp(nc, 0, MAX_TABLE);
      continue;
    }
    if (tableKey(line, "x_Bl_user[", nb, i)) {
      blAt[std::size_t(i)] = pointValues(line);
      blRead[std::size_t(i)] = 1;
      continue;
    }
    if (tableKey(line, "x_Cms_user[", nc, i)) {
      cmsAt[std::size_t(i)] = pointValues(line);
      cmsRead[std::size_t(i)] = 1;
    }
  }
  // A point counts when it was read below the final count; a compliance
  // must be a positive number.
  for (int i = 0; i < nb; ++i)
    if (blRead[std::size_t(i)] && std::isfinite(blAt[std::size_t(i)].first) && std::isfinite(blAt[std::size_t(i)].second))
      bl.push_back(blAt[std::size_t(i)]);
  for (int i = 0; i < nc; ++i) {
    const auto& [x, c] = cmsAt[std::size_t(i)];
    // The reciprocal test also refuses a positive compliance too small to invert. For 1e-320, 1/c
    // overflows to infinity.
    if (cmsRead[std::size_t(i)] && std::isfinite(x) && std::isfinite(c) && c > 0 && std::isfinite(1.0 / c))
      cms.push_back(cmsAt[std::size_t(i)]);
  }
  // Each count comes from storeTable's result, not from the count in the file.
  n_Bl_user = storeTable(bl, xBl, blUser);
  n_Cms_user = storeTable(cms, xCms, cmsUser);
  blValid = n_Bl_user > 0;
  cmsValid = n_Cms_user > 0;
  // The fits run on the stored tables, so they come after storeTable. averageCurves comes after
  // both fits.
  fitBl();
  fitCms();
  averageCurves();
  return true;
}

}  // namespace trevum
