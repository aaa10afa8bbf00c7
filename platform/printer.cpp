/*
 * Prints a page by painting it into an in-memory image the size of the target page, then copying
 * that image out once when endDoc is called. startJob works out the target and page size before
 * the TImageCanvas base is built, because the base takes the size in its constructor; the Job it
 * returns then stays with the canvas. For an image page the size is that image's and endDoc paints
 * onto it; for a printer or PDF file a QPrinter at kResolution gives the full page rectangle and
 * receives the image scaled to it.
 */
#include "platform/printer.h"

#include <QImage>
#include <algorithm>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/msgbox.h"

namespace trevum {

struct TPrinterCanvas::Job {
  PrintSetup setup;
  std::unique_ptr<QPrinter> printer;  // none for an image page
  int width = 1, height = 1;
  bool ok = false;
  bool ended = false;
};

std::unique_ptr<TPrinterCanvas::Job> TPrinterCanvas::startJob(const PrintSetup& setup) {
  auto job = std::make_unique<TPrinterCanvas::Job>();
  job->setup = setup;
  // An image page without a usable image leaves ok false and the canvas 1 × 1.
  if (setup.target == PrintSetup::ImagePage) {
    if (setup.page && !setup.page->isNull()) {
      job->width = setup.page->width();
      job->height = setup.page->height();
      job->ok = true;
    }
    return job;
  }
  job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrinter& p = *job->printer;
  if (setup.target == PrintSetup::PdfFile) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(setup.file));
    // Only a file name is checked here; whether the file can be written shows when endDoc's
    // painter begins.
    job->ok = !setup.file.empty();
  } else {
    if (!setup.printerName.empty()) p.setPrinterName(QString::fromStdString(setup.printerName));
    job->ok = p.isValid();
  }
  // Resolution and full page are set before the rectangle is read, so the size is in 300 dpi
  // pixels of the whole sheet, margins included.
  p.setResolution(TPrinterCanvas::kResolution);
  p.setFullPage(true);
  QRect r = p.pageLayout().fullRectPixels(p.resolution());
  job->width = std::max(1, r.width());
  job->height = std::max(1, r.height());
  return job;
}

TPrinterCanvas::TPrinterCanvas(const PrintSetup& setup) : TPrinterCanvas(startJob(setup)) {}

TPrinterCanvas::TPrinterCanvas(std::unique_ptr<Job> job)
    : TImageCanvas(job->width, job->height), job_(std::move(job)) {}

TPrinterCanvas::~TPrinterCanvas() = default;

bool TPrinterCanvas::ok() const { return job_->ok; }

bool TPrinterCanvas::endDoc() {
  // ended makes a second call return false without sending the page again.
  if (!job_->ok || job_->ended) return false;
  job_->ended = true;
  if (job_->setup.target == PrintSetup::ImagePage) {
    QPainter p(job_->setup.page.get());
    p.drawImage(0, 0, image());
    return true;
  }
  QPainter p;
  if (!p.begin(job_->printer.get())) return false;
  p.drawImage(QRect(0, 0, job_->width, job_->height), image());
  return p.end();
}

void showPrintFailed(const PrintSetup& setup) {
  const std::string text = setup.target == PrintSetup::PdfFile ? "Cannot write the PDF file \"" + setup.file + "\"."
                                                               : "Printing failed: the printer did not take the page.";
  messageBox(text, "Print", MB_OK | MB_ICONERROR);
}

void printPlotBitmap(const PrintSetup& setup, QImage bitmap, double part) {
  TPrinterCanvas printer(setup);
  if (!printer.ok()) return showPrintFailed(setup);
  printer.bkMode = TRANSPARENT;
  printer.setMapMode(MM_ANISOTROPIC);
  const TSize page = printer.pageSize();
  if (bitmap.isNull()) bitmap = TImageCanvas(PLOT_WORLD_WIDTH, PLOT_WORLD_HEIGHT).image();
  const int w = bitmap.width(), h = bitmap.height();
  // s fits the whole bitmap on the page: a 961 × 691 bitmap on a 2480 × 3508 page gives s =
  // min(2.58, 5.08) ≈ 2.58.
  const double s = std::min(double(page.cx) / w, double(page.cy) / h);
  printer.setWindowExt(w, h);
  // The viewport is part of that fitted size and starts a tenth in, so part = 0.8 leaves equal 10
  // % margins along the limiting dimension.
  printer.setViewportExt(int(part * s * w), int(part * s * h));
  printer.setViewportOrg(int(0.1 * s * w), int(0.1 * s * h));
  printer.brush = {clWhite, bsSolid};
  printer.fillRect({0, 0, w, h});
  printer.stretchImage({0, 0, w, h}, bitmap);
  if (!printer.endDoc()) showPrintFailed(setup);
}

}  // namespace trevum
