/*
 * Builds a fixed-size frameless About dialog: a picture scaled over the whole area inside a
 * 2-pixel gray border, with a teal Close button in its lower-right corner. The picture file is the
 * one TStartForm names, looked up in the resources folder beside the executable. The dialog is
 * centered on the primary screen's available area.
 */
#include "app/settings/about.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "app/shell/startform.h"

namespace trevum {

namespace {
constexpr int CLIENT_WIDTH = 479;
constexpr int CLIENT_HEIGHT = 391;
constexpr int BORDER = 2;
}  // namespace

TAbout::TAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("About");
  // The border is counted on both sides, so the window is 483 by 395 pixels and the picture's 479
  // by 391 fits exactly inside it.
  setFixedSize(CLIENT_WIDTH + 2 * BORDER, CLIENT_HEIGHT + 2 * BORDER);
  setStyleSheet("QDialog#About { border: 2px solid gray; }");
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(BORDER, BORDER, CLIENT_WIDTH, CLIENT_HEIGHT);
  Image1->setScaledContents(true);
  // Our own picture, the splash's; without it the window still shows.
  const QPixmap picture(QCoreApplication::applicationDirPath() + "/resources/" + TStartForm::PICTURE);
  if (!picture.isNull()) Image1->setPixmap(picture);
  CloseBtn = new QPushButton("Close", this);
  CloseBtn->setObjectName("CloseBtn");
  QFont font("Arial Black");
  font.setPixelSize(19);
  font.setBold(true);
  CloseBtn->setFont(font);
  CloseBtn->setStyleSheet("color: teal");
  // The 100 by 34 button ends 10 pixels short of the picture's right and bottom edges: x = 2 + 479
  // − 110 = 371, so its right edge is at 471.
  CloseBtn->setGeometry(BORDER + CLIENT_WIDTH - 110, BORDER + CLIENT_HEIGHT - 44, 100, 34);
  connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
  if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

}  // namespace trevum
