#include "platform/imagewidget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>

namespace trevum {

QLabel* addStatusPanels(QStatusBar* bar) {
  bar->setObjectName("StatusBar");
  bar->setSizeGripEnabled(false);
  auto* panel0 = new QLabel(bar);
  panel0->setFixedWidth(150);
  auto* panel1 = new QLabel(bar);
  panel1->setFixedWidth(50);
  bar->addWidget(panel0);
  bar->addWidget(panel1);
  return panel0;
}

TImageWidget::TImageWidget(QWidget* parent)
    : QWidget(parent), canvas_(std::make_unique<TImageCanvas>(std::max(1, width()), std::max(1, height()))) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TImageWidget::~TImageWidget() = default;

int TImageWidget::shiftState(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  int s = 0;
  if (mods & Qt::ShiftModifier) s |= kShiftShift;
  if (mods & Qt::AltModifier) s |= kShiftAlt;
  if (mods & Qt::ControlModifier) s |= kShiftCtrl;
  if (buttons & Qt::LeftButton) s |= kShiftLeft;
  if (buttons & Qt::RightButton) s |= kShiftRight;
  if (buttons & Qt::MiddleButton) s |= kShiftMiddle;
  return s;
}

namespace {
int buttonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return kButtonRight;
    case Qt::MiddleButton: return kButtonMiddle;
    default: return kButtonLeft;
  }
}
}  // namespace

void TImageWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, canvas().image());
}

TImageCanvas& TImageWidget::canvas() {
  TSize s = canvas_->deviceSize();
  if (s.cx != std::max(1, width()) || s.cy != std::max(1, height()))
    canvas_ = std::make_unique<TImageCanvas>(std::max(1, width()), std::max(1, height()));
  return *canvas_;
}

void TImageWidget::resizeEvent(QResizeEvent*) {
  canvas();
  if (onResize) onResize();
}

void TImageWidget::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove) onMouseMove(shiftState(e->modifiers(), e->buttons()), int(e->position().x()), int(e->position().y()));
  update();
}

void TImageWidget::mousePressEvent(QMouseEvent* e) {
  if (onMouseDown)
    onMouseDown(buttonOf(e->button()), shiftState(e->modifiers(), e->buttons()), int(e->position().x()),
                int(e->position().y()));
  update();
}

void TImageWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (onMouseUp)
    onMouseUp(buttonOf(e->button()), shiftState(e->modifiers(), e->buttons()), int(e->position().x()),
              int(e->position().y()));
  update();
}

void TImageWidget::mouseDoubleClickEvent(QMouseEvent*) {
  if (onDblClick) onDblClick();
}

}  // namespace trevum
