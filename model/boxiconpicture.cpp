#include "model/boxiconpicture.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace trevum {

namespace {

constexpr int W = BOX_ICON_PICTURE_WIDTH;
constexpr int H = BOX_ICON_PICTURE_HEIGHT;
// The enclosure's outline; the front (the listener's side) is the left wall.
constexpr int LEFT = 4, TOP = 1, RIGHT = W - 2, BOTTOM = H - 2;

enum class Opening { port, radiator };

struct Painter {
  QImage img{W, H, QImage::Format_ARGB32_Premultiplied};
  QPainter p;

  Painter() {
    img.fill(Qt::transparent);
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
  }
  QImage done() {
    p.end();
    return img;
  }

  void walls(int top, int bottom) {
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(250, 246, 232));
    p.drawRect(QRect(LEFT, top, RIGHT - LEFT, bottom - top));
  }
  // An inner wall across the box at height y.
  void divider(int y) {
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(LEFT, y, RIGHT, y);
  }
  // A driver in the front wall, centred at height y: the cone opening to the
  // front, the magnet behind it.
  void frontDriver(int y) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRect(LEFT + 8, y - 2, 4, 5));
    p.setBrush(QColor(200, 200, 200));
    const std::array<QPoint, 4> cone{QPoint(LEFT - 1, y - 8), QPoint(LEFT + 7, y - 3), QPoint(LEFT + 7, y + 3),
                                     QPoint(LEFT - 1, y + 8)};
    p.drawPolygon(cone.data(), int(cone.size()));
  }
  // A driver in the inner wall at height y, the cone opening downwards.
  void innerDriver(int y) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRect(W / 2 - 2, y - 6, 5, 4));
    p.setBrush(QColor(200, 200, 200));
    const std::array<QPoint, 4> cone{QPoint(W / 2 - 3, y - 2), QPoint(W / 2 + 3, y - 2), QPoint(W / 2 + 8, y + 5),
                                     QPoint(W / 2 - 8, y + 5)};
    p.drawPolygon(cone.data(), int(cone.size()));
  }
  // A vent through the front wall at height y, reaching into the box.
  void frontPort(int y) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRect(LEFT - 1, y - 3, 13, 6));
  }
  // A vent through the inner wall at height y.
  void innerPort(int y) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRect(RIGHT - 9, y - 6, 6, 12));
  }
  // A passive radiator in the front wall: a membrane without a magnet.
  void frontRadiator(int y) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(170, 190, 220));
    p.drawRect(QRect(LEFT - 1, y - 8, 4, 17));
  }
  // The damping of a closed chamber.
  void filling(int top, int bottom) {
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
    for (int y = top + 4; y < bottom - 2; y += 4) p.drawLine(LEFT + 14, y, RIGHT - 3, y);
  }
};

QImage closedBox() {
  Painter d;
  d.walls(TOP, BOTTOM);
  d.filling(TOP, BOTTOM);
  d.frontDriver(H / 3);
  return d.done();
}

QImage vented(Opening opening) {
  Painter d;
  d.walls(TOP, BOTTOM);
  d.frontDriver(H / 4);
  if (opening == Opening::port)
    d.frontPort(H * 3 / 4);
  else
    d.frontRadiator(H * 3 / 4);
  return d.done();
}

// Two chambers one above the other, the driver in the wall between them; the
// upper (rear) chamber closed, vented out or vented into the lower one.
enum class Rear { closed, ventedOut, ventedIn };

QImage bandpass(Rear rear) {
  Painter d;
  const int mid = H / 2;
  d.walls(TOP, BOTTOM);
  d.divider(mid);
  if (rear == Rear::closed) d.filling(TOP, mid);
  if (rear == Rear::ventedOut) d.frontPort(mid / 2);
  if (rear == Rear::ventedIn) d.innerPort(mid);
  d.innerDriver(mid);
  d.frontPort(mid + (BOTTOM - mid) * 2 / 3);
  return d.done();
}

}  // namespace

const QImage& boxIconPicture(int wizardType) {
  static const std::array<QImage, 7> pictures{QImage(),
                                              closedBox(),
                                              vented(Opening::port),
                                              vented(Opening::radiator),
                                              bandpass(Rear::closed),
                                              bandpass(Rear::ventedOut),
                                              bandpass(Rear::ventedIn)};
  const int k = wizardType >= 7 && wizardType <= 12 ? wizardType - 6 : 0;
  return pictures[std::size_t(k)];
}

}  // namespace trevum
