#include "app/shell/programfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "audio/emulator.h"
#include "audio/measureengine.h"
#include "model/gensettings.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

// The files other windows keep in the folder: the measurement tool's
// configuration and calibration, and the emulator's filter exports.
constexpr const char* OTHER_FILES[] = {TMeasureEngine::CONFIGURATION_FILE, TMeasureEngine::CALIBRATION_FILE};

// `name` is one that `pattern`, with one "%d", prints for some number.
bool printedBy(std::string_view pattern, std::string_view name) {
  const std::size_t at = pattern.find("%d");
  const std::string_view head = pattern.substr(0, at), tail = pattern.substr(at + 2);
  if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail)) return false;
  const std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}
// The driver editors' pages.
constexpr const char* PAGES_FOLDER = "temp";

// What the exit's box asks the user to do about the files it names.
std::string retryAdvice(bool noSpace, bool noPermission) {
  const char* what = noSpace && noPermission ? "Make room or change the permissions that refused them"
                     : noSpace                ? "Make room"
                     : noPermission           ? "Change the permissions that refused them"
                                              : nullptr;
  if (!what) return "Press Retry to try again, or Cancel to quit anyway.";
  return std::string(what) + " and press Retry to write them again, or Cancel to quit anyway.";
}

}  // namespace

// ---- the folder and its lock ------------------------------------------------

void TProgramFiles::take(const std::string& folder) {
  folder_ = folder;
  lock_ = std::make_unique<FolderLock>(folder);
  if (lock_->busy()) {
    messageBox("The data folder\n" + folder +
                   "\nis in use by another running copy of Trevum.\n\nThis copy will not save its program "
                   "files (the templates, the scratch pad, the optimizer presets, the snapshots, the emulator's "
                   "audio settings, the measurement window's configuration and calibration, the recent files and "
                   "the window settings), so that it does not write over those of the other copy. Close this "
                   "copy and work in the other one to keep such changes.",
               "Data folder in use", MB_OK | MB_ICONWARNING);
  } else if (lock_->state() == FolderLock::State::unavailable) {
    // Such a folder may still be read, and written where it allows; what
    // cannot be written is named at exit.
    messageBox("The data folder\n" + folder + "\ncould not be locked: " + std::strerror(lock_->error()) +
                   ".\n\nThis copy cannot tell whether another running copy of Trevum uses the same folder. If "
                   "one does, the copy that closes last writes its program files (the templates, the scratch "
                   "pad, the optimizer presets, the snapshots and the settings) over those of the other.",
               "Data folder not locked", MB_OK | MB_ICONWARNING);
  }
}

bool TProgramFiles::ownsName(const std::string& name, bool unitCopies) const {
  const auto is = [&](const char* n) { return name == n; };
  const char* own[] = {PRESETS, SNAPSHOT, EMULATOR, SCHEMATIC, GRAPH, DEFAULT_SETTINGS, INIT, FolderLock::FILE_NAME};
  if (std::any_of(FIXED.begin(), FIXED.end(), is) || std::any_of(std::begin(own), std::end(own), is) ||
      std::any_of(std::begin(OTHER_FILES), std::end(OTHER_FILES), is))
    return true;
  if (printedBy(TEmulator::TAPS_EXPORT_NAME, name)) return true;
  // The copies of the shipped unit files, which the templates name.
  return unitCopies && QFileInfo(QString::fromStdString(name)).suffix().compare("unt", Qt::CaseInsensitive) == 0 &&
         QFileInfo::exists(QString::fromStdString(TGenSettings::resourcePath(name)));
}

bool TProgramFiles::owns(const std::string& path, bool unitCopies) const {
  if (path.empty()) return false;
  if (TGenSettings::isProgramFile(path)) return true;
  if (folder_.empty()) return false;
  // Links and ".." resolved; a file or folder not made yet by its name.
  const auto resolved = [](const QString& folder) {
    const QString real = QDir(folder).canonicalPath();
    return real.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : real;
  };
  const QString own = resolved(QString::fromStdString(folder_));
  const QFileInfo file(QString::fromStdString(withSlashes(path)));
  const QString real = file.canonicalFilePath();
  const QFileInfo named = real.isEmpty() ? file : QFileInfo(real);
  const QString folder = resolved(named.absolutePath());
  if (folder == own && ownsName(named.fileName().toStdString(), unitCopies)) return true;
  if (folder == own + "/" + PAGES_FOLDER || folder.startsWith(own + "/" + PAGES_FOLDER + "/")) return true;
  // A hard link to one of them.
  if (real.isEmpty()) return false;
  for (const QFileInfo& f : QDir(own).entryInfoList(QDir::Files))
    if (ownsName(f.fileName().toStdString(), unitCopies) && sameFile(path, f.filePath().toStdString())) return true;
  return false;
}

int TProgramFiles::fixedProjectOf(const std::string& path) const {
  for (std::size_t i = 0; i < FIXED.size(); ++i)
    if (sameFile(path, this->path(FIXED[i])) || sameFile(path, fixedReads[i].path)) return int(i);
  return -1;
}

// ---- reading at start -------------------------------------------------------

std::unique_ptr<TextFile> TProgramFiles::openRead(const std::string& path) {
  auto f = TextFile::openRead(path);
  if (!f) noteUnread(path, errno);
  return f;
}

void TProgramFiles::noteUnread(const std::string& path, int error) {
  // Not there: the defaults stand, as for a first start.
  if (error == ENOENT || error == ENOTDIR) return;
  if (!wasUnread(path)) unread.push_back({path, error});
}

bool TProgramFiles::wasUnread(const std::string& path) const {
  return std::any_of(unread.begin(), unread.end(), [&](const TUnreadFile& u) { return u.path == path; });
}

bool TProgramFiles::startReportDue() const {
  return !unread.empty() ||
         !std::all_of(fixedReads.begin(), fixedReads.end(), [](const TFixedRead& r) { return r.whole(); });
}

std::string TProgramFiles::unitProblems(const std::vector<std::string>& missing,
                                        const std::vector<std::string>& damaged) {
  std::string text;
  if (!missing.empty()) text += "\nUnit files missing or unreadable (their units have default values):";
  for (const std::string& m : missing) text += "\n  " + m;
  if (!damaged.empty())
    text += "\nUnit files not read whole (their units hold what was read, the rest are default values):";
  for (const std::string& d : damaged) text += "\n  " + d;
  return text;
}

std::string TProgramFiles::startReport(bool& cut) const {
  std::string text = "These program files were not read whole at start:";
  cut = false;
  for (const TFixedRead& r : fixedReads) {
    if (r.whole()) continue;
    text += "\n\n" + r.path;
    if (r.cutAtLine != 0) {
      text += "\nThe file is damaged: reading stopped at line " + std::to_string(r.cutAtLine) + ".";
      cut = true;
    }
    text += unitProblems(r.missingUnits, r.damagedUnits);
  }
  for (const TUnreadFile& u : unread)
    text += "\n\n" + u.path + "\nThe file could not be read: " + std::strerror(u.error) + ".";
  if (cut)
    text +=
        "\n\nA damaged file is not written back at exit unless you change its project; then it is first kept "
        "beside it as \"<name>.damaged\".";
  if (!unread.empty())
    text +=
        "\n\nA file that could not be read is written at exit only after a copy of it was kept beside it as "
        "\"<name>.damaged\", so it must be readable by then; the file of Templates, User defined templates or "
        "Scratch pad only when you change that project.";
  return text;
}

// ---- writing at exit --------------------------------------------------------

std::string TProgramFiles::damagedCopyName(const std::string& path) {
  // A dangling link counts as taken: writing through it would make its target.
  auto taken = [](const std::string& name) {
    const QFileInfo f(QString::fromStdString(name));
    return f.exists() || f.isSymLink();
  };
  std::string name = path + ".damaged";
  for (unsigned long i = 2; taken(name); ++i) name = path + ".damaged." + std::to_string(i);
  return name;
}

bool TProgramFiles::keepDamagedCopy(const std::string& path, std::string& failed) {
  const std::string kept = damagedCopyName(path);
  if (!QFileInfo::exists(QString::fromStdString(path))) return true;
  std::string bytes;
  failed = path;
  if (!TextFile::loadBytes(path, bytes)) return false;
  failed = kept;
  return TextFile::saveBytes(kept, bytes);
}

TProgramFiles::TFile TProgramFiles::text(std::string_view name, std::function<void(TextFile&)> body) const {
  const std::string at = path(name);
  return {at, wasUnread(at), [at, body = std::move(body)](std::string&) {
            auto f = TextFile::openWrite(at);
            if (!f) return false;
            body(*f);
            return f->close();
          }};
}

void TProgramFiles::writeAll(std::vector<TFile> files) const {
  // Another running copy owns them: it told the user at start.
  if (!writes()) return;
  // The run's edits of the fixed projects, presets and settings live only
  // in these files: what could not be written is named with its reason,
  // and the user may set that right and try again.
  std::vector<TFile*> pending;
  for (TFile& f : files) pending.push_back(&f);
  while (!pending.empty()) {
    std::vector<TFile*> failed;
    std::string list;
    bool noSpace = false, noPermission = false;
    for (TFile* f : pending) {
      std::string path = f->path;
      // The copy is kept once: a Retry writes over the file, not over its copy.
      bool done = !f->keep || keepDamagedCopy(f->path, path);
      if (done) {
        f->keep = false;
        done = f->write(path);
      }
      if (done) continue;
      const int err = errno;
      list += "\n" + path + ": " + std::strerror(err);
      noSpace = noSpace || err == ENOSPC || err == EDQUOT || err == EFBIG;
      noPermission = noPermission || err == EACCES || err == EPERM;
      failed.push_back(f);
    }
    if (failed.empty()) return;
    // Quitting is the default, so a program nobody answers still ends.
    if (messageBox("Could not write these files:" + list + "\n\nThe old files are kept as they were. " +
                       retryAdvice(noSpace, noPermission),
                   "Closing...", MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDRETRY)
      return;
    pending = std::move(failed);
  }
}

}  // namespace trevum
