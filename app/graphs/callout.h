#pragma once
// The call-out editor: a modal tool window with one memo that edits the text
// of a plot's call-out box in place. It has no buttons; closing it writes the
// text back and tells the notify window to redraw the graphs.
#include <QDialog>
#include <string>

#include "platform/messages.h"

class QPlainTextEdit;

namespace trevum {

class TCallOut : public QDialog {
 public:
  static constexpr int MAX_TEXT = 999;  // characters the memo and the buffer take

  // `text` is the call-out buffer of `size` bytes (terminator included), not owned.
  TCallOut(QWidget* owner, HWND notifyWindow, char* text, int size = MAX_TEXT + 1);

  // Writes the memo back into the buffer and posts UPDATE_GRAPHS; once.
  void FormClose();
  // Drops trailing blanks, CR and LF.
  static void trimTrailing(char* text);

  QPlainTextEdit* memo;
  HWND notifyWindow;
  char* text;

 protected:
  void done(int result) override;

 private:
  int size_;
  bool closed_ = false;
};

// Installs the call-out editor and the pen dialog as the plots' dialogs.
void registerPlotDialogs();

}  // namespace trevum
