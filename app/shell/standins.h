#pragma once
// Windows and stores of the main window whose own issues come later. Each
// keeps the calls the main window makes of it; those that read a file of
// their own write back the blocks they read unchanged, so no file is lost
// or damaged before the real one lands.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "platform/textfile.h"

namespace trevum {

class TTrevumMainForm;
class TMainFormBase;

// Where the stand-ins and the main window's change loop note what they ran,
// while a test asks for it.
struct TCallLog {
  bool enabled = false;
  std::vector<std::string> calls;
  void note(std::string call) {
    if (enabled) calls.push_back(std::move(call));
  }
};

// The blocks of a file kept as read: the keyword line, then every line up to
// and including the one that closes the block.
class TRawBlock {
 public:
  // Reads from just after the keyword line up to the line beginning with
  // close; with an empty close, to the end of the file.
  void load(const std::string& keyword, TextFile& f, std::string_view close);
  // Nothing when nothing was read.
  void save(TextFile& f) const;
  bool empty() const { return lines_.empty(); }

 private:
  std::vector<std::string> lines_;
};

// A window that stands in for a later one: a caption and a line of text.
class TStandInWindow : public QWidget {
 public:
  TStandInWindow(TTrevumMainForm* mainForm, const char* name, const char* caption, const char* text);
  // The " Height", " Width", " Top", " Left" block the real window writes at exit.
  void writeSettings(TextFile& f, const char* keyword) const;

 protected:
  void note(const char* call) const;
  TTrevumMainForm* mainForm_;
};

// While clear, the emulator window's refresh leaves its audio-interface part alone.
extern bool emulatorIoRefresh;

// The optimizer and tolerance windows: made by the Tools menu,
// absent until then.
class TNetOpt : public TStandInWindow {
 public:
  explicit TNetOpt(TTrevumMainForm* mainForm);
  void updateFromProject(bool reloadPresets) const {
    note(reloadPresets ? "TNetOpt::updateFromProject(true)" : "TNetOpt::updateFromProject(false)");
  }
  int running = 0;  // 1 while the optimizer steps
};
// The emulator window (TEmulatorDialog of the audio tools) as the main
// window drives it; the audio tools build on the shell, not the other way.
class TEmulatorWindow : public QWidget {
 public:
  using QWidget::QWidget;
  virtual void redesignFilters() = 0;
  virtual void updateControls() = 0;
  // Shows the window and its graph window in front, refreshed.
  virtual void showEmulator() = 0;
  // Hides both without stopping anything.
  virtual void hideEmulator() = 0;
};
class TTolAnalysisD : public TStandInWindow {
 public:
  explicit TTolAnalysisD(TTrevumMainForm* mainForm);
  void redraw() const { note("TTolAnalysisD::redraw"); }
};

}  // namespace trevum
