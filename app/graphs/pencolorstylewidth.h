#pragma once
// The pen dialog: a modal tool window that edits one curve's pen in place
// (width, style, colour) and tells the notify window to redraw the graphs
// after each change. It closes when another window becomes active, but not
// under its own colour dialog.
#include <QDialog>
#include <QImage>

#include "platform/canvas.h"
#include "platform/messages.h"

class QComboBox;
class QPushButton;
class QLabel;

namespace trevum {

class TEditNum;

class TPenColorStyleWidth : public QDialog, public MessageReceiver {
 public:
  TPenColorStyleWidth(QWidget* owner, HWND notifyWindow, TPen* pen);

  // The width field's report.
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;
  void penColorBtnClick();
  void penStyleComboChange(int index);
  // Commits a typed width, then closes.
  void FormDeactivate();
  // The colour button's glyph: a silver frame and a line in the pen.
  void paintSample();

  QLabel* widthLabel;
  TEditNum* penWidth;
  QComboBox* penStyleCombo;
  QPushButton* penColorBtn;
  TPen* pen;
  HWND notifyWindow;
  int width;
  QImage glyph;

 protected:
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void showStyle();
  void changed();
  bool choosingColor_ = false;
};

}  // namespace trevum
