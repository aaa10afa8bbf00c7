#pragma once
// The printer canvas: a page that paints like an image canvas at the
// printer's resolution and goes to the printer, a PDF file or an image page
// when the job ends. Bitmaps are placed with stretchImage, which scales them
// through the canvas mapping (drawImage does not scale).
#include <QImage>
#include <memory>

#include "platform/canvas.h"
#include "platform/dialogs.h"

namespace trevum {

class TPrinterCanvas : public TImageCanvas {
 public:
  static constexpr int kResolution = 300;  // dots per inch of printer and PDF pages

  // Starts a job for the chosen target; ok() tells whether it could start.
  explicit TPrinterCanvas(const PrintSetup& setup);
  ~TPrinterCanvas() override;  // a job never ended prints nothing

  bool ok() const;
  // The physical page in device pixels (the whole canvas).
  TSize pageSize() const { return deviceSize(); }
  // Sends the page; false when the printer or file refused it. Once only.
  bool endDoc();

 private:
  struct Job;
  TPrinterCanvas(std::unique_ptr<Job> job);
  static std::unique_ptr<Job> startJob(const PrintSetup& setup);
  std::unique_ptr<Job> job_;
};

// Tells the user that a job for `setup` could not start or was refused, so a
// failed print never passes for a printed page.
void showPrintFailed(const PrintSetup& setup);

// The world size of the program's frequency plots, in which they print.
constexpr int PLOT_WORLD_WIDTH = 961, PLOT_WORLD_HEIGHT = 691;
// Prints a plot's picture on one page: the limiting dimension's `part`,
// inset by 10 % (a null picture prints a white one of the world size).
void printPlotBitmap(const PrintSetup& setup, QImage bitmap, double part);

}  // namespace trevum
