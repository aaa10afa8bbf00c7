#pragma once
// The emulator's graph window: target and achieved magnitude and phase of
// every active emulated driver filter on two pages. The emulator window owns
// it, fills its curves and ranges and shows and hides it with itself; the
// user cannot close it.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "model/curve.h"
#include "platform/canvas.h"

class QLabel;
class QTabWidget;

namespace trevum {

class TPlotXY;
class TMainFormBase;

// An image a plot draws into: it keeps a canvas of its own size and hands
// mouse events to its window.
class TPlotImage : public QWidget {
 public:
  TPlotImage(QWidget* owner, const char* name);
  TImageCanvas& canvas() { return *canvas_; }
  // What the user last saw: the canvas as painted.
  const QImage& image();

  std::function<void(int button, int shift, int x, int y)> onMouseDown;
  std::function<void(int shift, int x, int y)> onMouseMove;
  std::function<void()> onMouseUp;
  std::function<void()> onResize;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::unique_ptr<TImageCanvas> canvas_;
};

class TEmulatorGraph : public QWidget {
 public:
  // dialog: the emulator window, owner of this window and of the dialogs its
  // plots open.
  TEmulatorGraph(QWidget* dialog, TMainFormBase* mainForm);
  ~TEmulatorGraph() override;

  void redraw();

  std::unique_ptr<TPlotXY> magPlot;
  std::unique_ptr<TPlotXY> phasePlot;
  TCurves magCurves;
  TCurves phaseCurves;
  bool canClose = false;
  bool ready = false;

  QTabWidget* GraphPage = nullptr;
  QWidget* SPL = nullptr;
  QWidget* Phase = nullptr;
  TPlotImage* Mag_Image = nullptr;
  TPlotImage* Phase_Image = nullptr;
  QLabel* statusPanels[2] = {};

  // ---- event handlers ----
  void FormResize();
  void GraphPageChange();
  void ImageMouseDown(TPlotImage* image, int button, int shift, int x, int y);
  void ImageMouseMove(TPlotImage* image, int shift, int x, int y);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  TPlotXY& plotOf(const TPlotImage* image) { return image == Mag_Image ? *magPlot : *phasePlot; }
  QWidget* dialog_;
  TMainFormBase* mainForm_;
};

}  // namespace trevum
