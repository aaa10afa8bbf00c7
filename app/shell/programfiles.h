#pragma once
// The files the program keeps between runs in its data folder: which they
// are, whether this copy may write them (the folder's lock), which of them
// could not be read at start, and the one writer that puts them back at
// exit. File > Open and the project saves ask it, so a user's project is
// never saved over one of them, where the exit would write over it again.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folderlock.h"

namespace trevum {

class TextFile;

class TProgramFiles {
 public:
  static constexpr const char* TEMPLATES = "Trevum_templates.qel";
  static constexpr const char* USER_TEMPLATES = "Trevum_user_templates.qel";
  static constexpr const char* SCRATCH_PAD = "Trevum_scratch_pad.qel";
  static constexpr const char* PRESETS = "Trevum_netoptsettings.qel";
  static constexpr const char* SNAPSHOT = "Trevum_snapshot.qel";
  static constexpr const char* EMULATOR = "Trevum_emulatorIOsettings.qel";
  static constexpr const char* SCHEMATIC = "Trevum_schematicsettings.qel";
  static constexpr const char* GRAPH = "Trevum_graphsettings.qel";
  static constexpr const char* DEFAULT_SETTINGS = "Trevum_gensettings_default.qel";
  static constexpr const char* INIT = "Trevum_init.qel";
  // "Templates", "User defined templates", "Scratch pad", in list order.
  static constexpr std::array<const char*, 3> FIXED = {TEMPLATES, USER_TEMPLATES, SCRATCH_PAD};
  static constexpr const char* CAPTION = "Program files";

  TProgramFiles() = default;
  TProgramFiles(const TProgramFiles&) = delete;
  TProgramFiles& operator=(const TProgramFiles&) = delete;

  // Takes `folder` (with its trailing separator) for this copy. A box says
  // so when another running copy holds it, or when it cannot be locked.
  void take(const std::string& folder);
  const std::string& folder() const { return folder_; }
  std::string path(std::string_view name) const { return folder_ + std::string(name); }
  // False while another running copy holds the folder: that one writes the files.
  bool writes() const { return !lock_ || !lock_->busy(); }

  // `path`, by whatever name (a link, "..", a hard link, a file not written
  // yet), is one the program writes in its folder or one it ships; the
  // copies of the shipped unit files only with `unitCopies`.
  bool owns(const std::string& path, bool unitCopies = true) const;
  // The fixed project (0 to 2) whose file `path` is, -1 when none: the data
  // folder's file, or the one it was read from at start.
  int fixedProjectOf(const std::string& path) const;

  // ---- reading at start ----
  // What reading a fixed project's file found wrong.
  struct TFixedRead {
    std::string path;           // the file read; "" when there was none
    std::size_t cutAtLine = 0;  // where reading stopped short; 0 when whole
    std::vector<std::string> missingUnits, damagedUnits;
    bool whole() const { return cutAtLine == 0 && missingUnits.empty() && damagedUnits.empty(); }
  };
  // One cut short is written back at exit only when changed, its file kept
  // beside it first.
  std::array<TFixedRead, 3> fixedReads;
  // A file that was there at start but could not be read (errno's reason):
  // named in the start's box, and written at exit only after a copy of it
  // was kept beside it.
  struct TUnreadFile {
    std::string path;
    int error = 0;
  };
  std::vector<TUnreadFile> unread;
  // A file for reading; null when it is not there or could not be read, the
  // latter noted.
  std::unique_ptr<TextFile> openRead(const std::string& path);
  void noteUnread(const std::string& path, int error);
  bool wasUnread(const std::string& path) const;
  // Something to tell at start: a fixed project not read whole or a file not read.
  bool startReportDue() const;
  // The start box's text; `cut` tells whether a fixed project's file was cut short.
  std::string startReport(bool& cut) const;
  // The unit files named while a project file was read that are missing or
  // not whole, as a box's lines; "" when none.
  static std::string unitProblems(const std::vector<std::string>& missing, const std::vector<std::string>& damaged);

  // ---- writing at exit ----
  // A file kept between runs; write answers false with the path not written
  // in `failed` and errno telling why.
  struct TFile {
    std::string path;
    bool keep = false;  // what the file holds is first kept beside it, once
    std::function<bool(std::string& failed)> write;
  };
  // A text file of the folder written through `body`; one that could not be
  // read at start is kept first, never taken for empty.
  TFile text(std::string_view name, std::function<void(TextFile&)> body) const;
  // Writes `files`, unless another copy holds the folder. One box names
  // those not written with their reasons, with Retry and Cancel (quit
  // without them); a failed write leaves the old file as it was.
  void writeAll(std::vector<TFile> files) const;

  // Where a damaged file is kept before its place is written:
  // "<path>.damaged", or numbered past every earlier copy.
  static std::string damagedCopyName(const std::string& path);
  // Keeps the file at `path` under its damaged name; true when there is
  // none. Otherwise false, errno telling why and `failed` naming the file
  // that failed (`path` unreadable, or the copy unwritable).
  static bool keepDamagedCopy(const std::string& path, std::string& failed);

 private:
  bool ownsName(const std::string& name, bool unitCopies) const;

  std::string folder_;
  std::unique_ptr<FolderLock> lock_;
};

}  // namespace trevum
