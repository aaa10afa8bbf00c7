/*
 * Splits and joins path strings by their text alone, taking '/' and '\' both as separators and a
 * leading letter with ':' as a drive; only sameFile asks the file system. fileNameOf and folderOf
 * cut at the same last separator, so folder plus name gives the path back, and extensionOf looks
 * only at fileNameOf's result.
 */
#include "platform/paths.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace trevum {

bool isAbsolutePath(std::string_view p) {
  if (p.empty()) return false;
  if (p[0] == '/') return true;
  // Two backslashes begin a UNC name such as a network share path.
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return true;
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') return true;
  return false;
}

static std::size_t lastSeparator(std::string_view p) { return p.find_last_of("/\\"); }

std::string fileNameOf(std::string_view p) {
  auto s = lastSeparator(p);
  if (s == std::string_view::npos) {
    // "C:name" has no separator but a drive.
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) return std::string(p.substr(2));
    return std::string(p);
  }
  return std::string(p.substr(s + 1));
}

std::string folderOf(std::string_view p) {
  auto s = lastSeparator(p);
  if (s == std::string_view::npos) {
    // "C:name": the drive is the folder, so folder + name gives the path back.
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) return std::string(p.substr(0, 2));
    return std::string();
  }
  return std::string(p.substr(0, s + 1));
}

std::string extensionOf(std::string_view p) {
  std::string n = fileNameOf(p);
  // A dot in a folder is never taken: "dir.v2/notes" gives "", and "a.tar.gz" gives ".gz".
  auto d = n.find_last_of('.');
  return d == std::string::npos ? std::string() : n.substr(d);
}

std::string withSlashes(std::string_view p) {
  std::string r(p);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

std::string withTrailingSeparator(std::string_view folder) {
  std::string r(folder);
  // A folder already ending in '\' keeps it rather than getting a mixed "\/".
  if (!r.empty() && !isSeparator(r.back())) r += '/';
  return r;
}

std::string joinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return withTrailingSeparator(folder) + std::string(name);
}

bool sameFile(const std::string& a, const std::string& b) {
  // Empty paths are refused first; with ec, equivalent reports a missing file as an error instead
  // of throwing, and that counts as not the same.
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace trevum
