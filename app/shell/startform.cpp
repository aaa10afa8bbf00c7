#include "app/shell/startform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace trevum {

TStartForm::TStartForm(QWidget* owner, int milliseconds)
    : QDialog(owner, Qt::SplashScreen | Qt::FramelessWindowHint), milliseconds_(milliseconds) {
  setObjectName("StartForm");
  setFixedSize(500, 400);
  Image = new QLabel(this);
  Image->setObjectName("Image");
  Image->setGeometry(0, 0, 500, 400);
  Image->setScaledContents(true);
  // Without its picture the window still shows and closes on time.
  const QPixmap picture(QCoreApplication::applicationDirPath() + "/resources/" + PICTURE);
  if (!picture.isNull()) Image->setPixmap(picture);
  if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setSingleShot(true);
  Timer->setInterval(milliseconds);
  connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  clock_.start();
  Timer->start();
}

void TStartForm::TimerTimer() {
  // A coarse timer may fire up to a twentieth of its interval early.
  const qint64 left = milliseconds_ - clock_.elapsed();
  if (left > 0) {
    Timer->start(int(left));
    return;
  }
  accept();
}

void TStartForm::showModal() {
  // A plain exec() waits for ever when the timer fires while the window is
  // being shown, before its loop runs: the loop here starts only while the
  // window is still open.
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  setModal(true);
  show();
  if (isVisible() && Timer->isActive()) loop.exec(QEventLoop::DialogExec);
}

}  // namespace trevum
