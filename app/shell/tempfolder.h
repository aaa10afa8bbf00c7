#pragma once
// The program's temporary folder: a private directory of this process inside
// "TREVUM6TEMP" (when set) or the system's temporary folder. Emptying it
// deletes only the files the program itself puts there, never a user's file,
// a subfolder or another running copy's files.
#include <string>
#include <string_view>

namespace trevum {

class TTempFolder {
 public:
  TTempFolder() = default;
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  ~TTempFolder() { remove(); }

  // The folder of this process ("trevum-<pid>"), reused when a copy that ran
  // under the same process number left it and it is ours; a fresh name
  // otherwise. False when no folder could be made.
  bool create();
  // With a trailing '/'; empty when there is none.
  const std::string& path() const { return path_; }
  // Deletes the program's files in the folder.
  void empty() const;
  // Empties the folder and removes it when nothing else is left in it.
  void remove();

  // The project copies "Trevum_tmp%d.qel", the copy-paste file
  // "Trevum_CopyPaste.qel" and the optimizer's unit copies "%s.%d.unt".
  static bool isProgramFile(std::string_view name);
  // The folder "trevum-<pid>" would take inside base.
  static std::string processFolder(const std::string& base);
  // "TREVUM6TEMP" when set, else the system's temporary folder.
  static std::string baseFolder();

 private:
  std::string path_;
};

}  // namespace trevum
