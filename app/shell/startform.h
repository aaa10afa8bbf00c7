#pragma once
// The splash window: borderless, centred, one picture over its whole area;
// its timer closes it.
#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QTimer;

namespace trevum {

class TStartForm : public QDialog {
 public:
  // The picture shipped beside the program ("resources/").
  static constexpr const char* PICTURE = "trevum_splash.png";

  TStartForm(QWidget* owner, int milliseconds = 2000);
  // Closes the window once its time is up, else waits for the rest.
  void TimerTimer();
  // Shows the window modally and returns once it has closed itself.
  void showModal();

  QLabel* Image = nullptr;
  QTimer* Timer = nullptr;

 private:
  int milliseconds_;
  QElapsedTimer clock_;
};

}  // namespace trevum
