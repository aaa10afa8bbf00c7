#pragma once
// The About window: a borderless picture with a Close button, shown modally.
#include <QDialog>

#include "app/settings/modal.h"

class QLabel;
class QPushButton;

namespace trevum {

class TAbout : public QDialog {
 public:
  explicit TAbout(QWidget* owner);
  void CloseBtnClick() { close(); }
  int run() { return TModalRun<TAbout>::run(*this); }

  QLabel* Image1 = nullptr;
  QPushButton* CloseBtn = nullptr;
};

}  // namespace trevum
