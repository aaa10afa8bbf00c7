#pragma once
// The note editor: a borderless window laid over a user note on the
// schematic, editing a copy of the note's lines. Leaving it (a click
// elsewhere, another window activated) writes the lines back and closes it;
// from then on it never touches the note again.
#include <QWidget>
#include <string>
#include <vector>

#include "platform/canvas.h"

class QPlainTextEdit;

namespace trevum {

class TMainFormBase;

class TMemoForm : public QWidget {
 public:
  static constexpr int MAX_CHARS = 1000;

  // `rect` in client pixels of `owner` (screen pixels without one); the main
  // window, when given, forgets the editor as its open component window when it closes.
  TMemoForm(QWidget* owner, std::vector<std::string>& lines, const TRect& rect, TMainFormBase* mainForm = nullptr);

  // Writes the lines back and lets go of them; runs once; closing runs it.
  void deactivate();

  QPlainTextEdit* memo = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void limitLength();

  std::vector<std::string>* lines_;
  TMainFormBase* mainForm_;
  int shownLength_ = 0;
};

}  // namespace trevum
