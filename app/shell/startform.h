#pragma once
// The splash window: borderless, centred, one picture over its whole area;
// its timer closes it.
#include <QDialog>

class QLabel;
class QTimer;

namespace trevum {

class TStartForm : public QDialog {
 public:
  // The picture shipped beside the program ("resources/").
  static constexpr const char* PICTURE = "trevum_splash.png";

  TStartForm(QWidget* owner, int milliseconds = 2000);
  void TimerTimer();
  // Shows the window modally and returns once it has closed itself.
  void showModal();

  QLabel* Image = nullptr;
  QTimer* Timer = nullptr;
};

}  // namespace trevum
