/*
 * Creates this process's private temporary folder and clears out only the program's own files.
 * create first removes any folder made earlier, then reuses the pid-named folder when it is this
 * user's and private, and otherwise takes a random mkdtemp name. remove empties the folder before
 * rmdir, so the folder stays whenever anything else is left in it.
 */
#include "app/shell/tempfolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"

namespace trevum {

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A directory (not a link to one) of this user that nobody else may write to.
bool isOwnPrivateFolder(const std::string& p) {
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool TTempFolder::isProgramFile(std::string_view name) {
  if (name == "Trevum_CopyPaste.qel") return true;
  // For "Trevum_tmp12.qel" (16 characters), the 2 characters "12" sit between prefix and suffix,
  // so it matches; "Trevum_tmp.qel" leaves none and is refused.
  if (name.substr(0, 10) == "Trevum_tmp" && endsWith(name, ".qel"))
    return allDigits(name.substr(10, name.size() - 14));
  if (endsWith(name, ".unt")) {
    std::string_view stem = name.substr(0, name.size() - 4);
    // For "drv.3.unt" the stem is "drv.3", its last dot is at 3, and "3" is all digits; ".3.unt"
    // fails because its dot is at 0.
    const std::size_t dot = stem.rfind('.');
    return dot != std::string_view::npos && dot > 0 && allDigits(stem.substr(dot + 1));
  }
  return false;
}

std::string TTempFolder::baseFolder() {
  // An empty TREVUM6TEMP counts as unset.
  const char* env = std::getenv("TREVUM6TEMP");
  if (env && *env) return withTrailingSeparator(env);
  return withTrailingSeparator(QDir::tempPath().toStdString());
}

std::string TTempFolder::processFolder(const std::string& base) {
  return withTrailingSeparator(base) + "trevum-" + std::to_string(getpid());
}

bool TTempFolder::create() {
  remove();
  const std::string base = baseFolder();
  QDir().mkpath(QString::fromStdString(base));
  std::string p = processFolder(base);
  // When mkdir fails because the folder exists, it is still reused if it is this user's real
  // directory that nobody else can write to; mode 0700 keeps a new one private.
  if (mkdir(p.c_str(), 0700) != 0 && !isOwnPrivateFolder(p)) {
    // Taken by someone else: a fresh name.
    std::string pattern = base + "trevum-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    p = pattern;
  }
  path_ = withTrailingSeparator(p);
  return true;
}

void TTempFolder::empty() const {
  if (path_.empty()) return;
  DIR* d = opendir(path_.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Hidden files stay, as do folders and anything not a plain file.
    if (name.empty() || name[0] == '.' || !isProgramFile(name)) continue;
    const std::string full = path_ + name;
    struct stat st {};
    // lstat does not follow links, so a link named like a program file stays.
    if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
  }
  closedir(d);
}

void TTempFolder::remove() {
  if (path_.empty()) return;
  empty();
  ::rmdir(path_.c_str());  // fails, and keeps the folder, while anything else is in it
  path_.clear();
}

}  // namespace trevum
