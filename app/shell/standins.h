#pragma once
// Windows and stores of the main window whose own issues come later. Each
// keeps the calls the main window makes of it; those that read a file of
// their own write back the blocks they read unchanged, so no file is lost
// or damaged before the real one lands.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "app/shell/windowsettings.h"
#include "model/grammar.h"
#include "platform/textfile.h"
#include "widgets/optimizerwindow.h"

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

// The look of a window that stands in for a later one: its name, a caption and a line of text.
void buildStandIn(QWidget& w, const char* name, const char* caption, const char* text);
void noteStandInCall(TTrevumMainForm* mainForm, const char* call);

// A window that stands in for a later one, on the interface the main window
// drives the real one through.
template <class Window>
class TStandInWindow : public Window {
 public:
  // Made where the main window's class is known (its owner is the main window).
  TStandInWindow(TTrevumMainForm* mainForm, const char* name, const char* caption, const char* text)
      : Window(mainForm, Qt::Window), mainForm_(mainForm) {
    buildStandIn(*this, name, caption, text);
  }
  // The " Height", " Width", " Top", " Left" block the real window writes at exit.
  void writeSettings(TextFile& f, const char* keyword) const { writeWindowSettings(f, keyword, FILE_RELEASE.v, *this); }

 protected:
  void note(const char* call) const { noteStandInCall(mainForm_, call); }
  TTrevumMainForm* mainForm_;
};

// The optimizer window: made by the Tools menu, absent until then.
class TNetOpt : public TStandInWindow<TOptimizerWindow> {
 public:
  explicit TNetOpt(TTrevumMainForm* mainForm);
  void updateFromProject(bool reloadPresets) override {
    note(reloadPresets ? "TNetOpt::updateFromProject(true)" : "TNetOpt::updateFromProject(false)");
  }
};

}  // namespace trevum
