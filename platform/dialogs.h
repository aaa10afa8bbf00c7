#pragma once
// Printer and colour choice. The program installs handlers that show the real
// modal dialogs (installWidgetDialogs); tests install ScriptedDialogs, which
// records every dialog and returns queued answers. Without a handler every
// dialog is cancelled, so nothing prints and no colour changes.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"

class QImage;

namespace trevum {

// Where a print job goes.
struct PrintSetup {
  enum Target { Printer, PdfFile, ImagePage };
  Target target = Printer;
  std::string printerName;  // Printer: the chosen printer; empty: the default one
  std::string file;         // PdfFile: the file written
  // ImagePage: the page, sized by whoever asks for it; the job paints it when it ends.
  std::shared_ptr<QImage> page;
};

struct PrintDialogCall {
  std::optional<PrintSetup> answer;  // none: cancelled
};
struct ColorDialogCall {
  TColor initial = clBlack;
  std::optional<TColor> answer;  // none: cancelled
};

using PrintDialogHandler = std::function<std::optional<PrintSetup>(const PrintDialogCall&)>;
using ColorDialogHandler = std::function<std::optional<TColor>(const ColorDialogCall&)>;

// The print dialog; none when cancelled.
std::optional<PrintSetup> choosePrinter();
// The colour dialog opened on `initial`; none when cancelled.
std::optional<TColor> chooseColor(TColor initial);

// Each installs a handler and returns the previous one; an empty one cancels.
PrintDialogHandler setPrintDialogHandler(PrintDialogHandler h);
ColorDialogHandler setColorDialogHandler(ColorDialogHandler h);

// Test handler: records every dialog, answers from its queue, then cancels.
// Installs itself on construction and restores the previous handlers on destruction.
class ScriptedDialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;  // the handlers hold `this`
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  void queuePrinter(std::optional<PrintSetup> answer) { printers_.push_back(std::move(answer)); }
  void queueColor(std::optional<TColor> answer) { colors_.push_back(answer); }
  // A print setup onto an image page of width x height pixels, which the test keeps.
  static PrintSetup imagePage(int width, int height);
  static PrintSetup pdfFile(const std::string& file);

  const std::vector<PrintDialogCall>& printCalls() const { return printCalls_; }
  const std::vector<ColorDialogCall>& colorCalls() const { return colorCalls_; }

 private:
  std::deque<std::optional<PrintSetup>> printers_;
  std::deque<std::optional<TColor>> colors_;
  std::vector<PrintDialogCall> printCalls_;
  std::vector<ColorDialogCall> colorCalls_;
  PrintDialogHandler previousPrint_;
  ColorDialogHandler previousColor_;
};

}  // namespace trevum
