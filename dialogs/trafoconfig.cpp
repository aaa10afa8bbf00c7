/*
 * Builds the transformer windows: a nickname field, a drawn symbol, and one numeric field per
 * winding whose value is bound straight to the component's turns. TTrafoConfig and TTrafo3Config
 * differ only in the turns pointers and the winding count they pass to the shared constructor.
 * That constructor lays out two or three fields to sit beside the coils that transformerPicture
 * draws. Edits mark the project modified and ask for an edit-mask update, and leaving the window
 * commits any typed text.
 */
#include "dialogs/trafoconfig.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <vector>

#include "model/trafo.h"
#include "widgets/editnum.h"
#include "widgets/placecontrols.h"

namespace trevum {

TTrafoWindow::TTrafoWindow(QWidget* owner, int top, int left, TComponentBase* trafo, std::array<double*, 3> turns,
                           int windings)
    : TComponentDialog(owner, top, left, trafo, "Transformer") {
  makeNickName(this, {8, 8, 200, 22});
  picture = new QLabel(this);
  picture->setObjectName("picture");
  picture->setPixmap(transformerPicture(windings));
  picture->setGeometry(64, 56, 96, 96);
  controls::label(this, "Turns ratio", {80, 34, 90, 18});
  // Two windings: N1 left, N2 right; three: N1 above N2 on the left, N3 right.
  auto winding = [&turns](const char* name, int i, int x, int y) {
    return TFieldRecord{.name = name, .hint = "Turns ratio", .format = "%2.4f", .min = 1e-32, .max = 1e32,
                        .smallStep = 0.01, .largeStep = 0.1, .value = turns[std::size_t(i)],
                        .code = CHANGE_TRAFO_TURNS, .place = {.x = x, .y = y, .width = 56, .height = 22}};
  };
  const TFieldRecord two[] = {winding("N1", 0, 4, 92), winding("N2", 1, 164, 92)};
  const TFieldRecord three[] = {winding("N1", 0, 4, 66), winding("N2", 1, 4, 118), winding("N3", 2, 164, 92)};
  // Only the array that matches windings is built; any count other than 2 takes the three-field
  // layout, which binds the third turns pointer.
  const std::vector<TEditNum*> made =
      windings == 2 ? controls::fields({this}, two, this) : controls::fields({this}, three, this);
  TEditNum** fields[3] = {&N1, &N2, &N3};
  // made holds two or three entries, so N3 stays null in the two-winding window.
  for (std::size_t i = 0; i < made.size(); ++i) *fields[i] = made[i];
  setFixedSize(224, 160);
  // No first fill: the fields show the turns as they are bound.
  finishBuild(false);
}

void TTrafoWindow::onValueChanged(std::uint32_t code) {
  // CHANGE_ALL is a refill rather than a user edit, so it neither marks the project modified nor
  // posts an update.
  if (code == CHANGE_ALL) return;
  markModified();
  if (code & CHANGE_TRAFO_TURNS) post(UPDATE_MASK_EDIT);
}

void TTrafoWindow::FormDeactivate() {
  commitTyped({N1, N2, N3});
}

TTrafoConfig::TTrafoConfig(QWidget* owner, int top, int left, TTrafoComponent* trafo)
    : TTrafoWindow(owner, top, left, trafo, {&trafo->current().N1, &trafo->current().N2, nullptr}, 2) {}

TTrafo3Config::TTrafo3Config(QWidget* owner, int top, int left, TTrafo3Component* trafo)
    : TTrafoWindow(owner, top, left, trafo,
                   {&trafo->current().N1, &trafo->current().N2, &trafo->current().N3}, 3) {}

QPixmap transformerPicture(int windings) {
  QPixmap image(96, 96);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  // The core: two thin plates between the windings.
  p.drawLine(45, 8, 45, 88);
  p.drawLine(51, 8, 51, 88);
  // A coil of four turns as half circles facing the core.
  auto coil = [&p](int x, int y0, int y1, bool facingRight) {
    const int turns = 4;
    // h is the height of one turn: for a coil from 16 to 80, h = 64 / 4 = 16, so each half circle
    // is 16 px across.
    const double h = double(y1 - y0) / turns;
    QPainterPath path;
    path.moveTo(x, y0);
    for (int k = 0; k < turns; ++k) {
      const QRectF box(x - h / 2, y0 + k * h, h, h);
      // A -180 degree sweep from the top bulges each arc to the right, toward the core at x 45..51
      // for the coil at x 32; a +180 sweep bulges left for the coil at x 64.
      path.arcTo(box, 90, facingRight ? -180 : 180);
    }
    p.drawPath(path);
    // The two leads run 22 px from the coil's ends, away from the core.
    p.drawLine(x, y0, facingRight ? x - 22 : x + 22, y0);
    p.drawLine(x, y1, facingRight ? x - 22 : x + 22, y1);
  };
  auto dot = [&p](int x, int y) {
    // The brush is reset after each dot so that the coil paths drawn later stay unfilled.
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(x, y), 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
  };
  if (windings == 2) {
    coil(32, 16, 80, true);
    dot(26, 10);
  } else {
    // Three windings stack two shorter coils on the left, each 36 px high (h = 9), with a 12 px
    // gap between them; the right coil is always the full-height one.
    coil(32, 6, 42, true);
    coil(32, 54, 90, true);
    dot(26, 1 + 3);
    dot(26, 48 + 3);
  }
  coil(64, 16, 80, false);
  dot(70, 10);
  return image;
}

}  // namespace trevum
