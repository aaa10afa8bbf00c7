#pragma once
// An image on a window: an image canvas that owners draw into, a paint that
// only copies it to the screen, and the mouse events handed on in the image's
// pixels. The canvas follows the widget's size (cleared white when it changes).
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/canvas.h"

class QLabel;
class QStatusBar;

namespace trevum {

// The two status panels (150 and 50 pixels) of a plot window's status bar,
// named "StatusBar"; answers panel 0, the plot's cursor read-out.
QLabel* addStatusPanels(QStatusBar* bar);

// Shift-state bits of a mouse event, the toolkit's (and the plot library's) values.
enum : int { kShiftShift = 1, kShiftAlt = 2, kShiftCtrl = 4, kShiftLeft = 8, kShiftRight = 16, kShiftMiddle = 32 };
// Mouse buttons.
enum : int { kButtonLeft = 0, kButtonRight = 1, kButtonMiddle = 2 };

class TImageWidget : public QWidget {
 public:
  explicit TImageWidget(QWidget* parent = nullptr);
  ~TImageWidget() override;

  // Sized like the widget at every call, also while the widget is hidden.
  TImageCanvas& canvas();
  // Shows the canvas again after a drawing (a repaint is queued).
  void refresh() { update(); }

  std::function<void(int shift, int x, int y)> onMouseMove;
  std::function<void(int button, int shift, int x, int y)> onMouseDown;
  std::function<void(int button, int shift, int x, int y)> onMouseUp;
  std::function<void()> onDblClick;
  // After the widget changed size: the canvas is new and white, to be drawn again.
  std::function<void()> onResize;

  // The shift state of a Qt mouse event in the bits above.
  static int shiftState(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  std::unique_ptr<TImageCanvas> canvas_;
};

}  // namespace trevum
