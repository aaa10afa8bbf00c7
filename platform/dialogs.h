#pragma once
// Printer, colour and file choice. The program installs handlers that show the real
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

// A file open or save dialog.
struct FileDialogCall {
  enum EKind { Open, Save };
  EKind kind = Open;
  // "Text files (*.txt)|*.txt|All files (*.*)|*.*": description and pattern pairs.
  std::string filter;
  std::string defaultExt;  // added to a chosen name without an extension
  std::string fileName;    // the name shown at first ("*.txt": only a pattern)
  std::string initialDir;
  std::optional<std::string> answer;  // the chosen path; none: cancelled
};

using PrintDialogHandler = std::function<std::optional<PrintSetup>(const PrintDialogCall&)>;
using ColorDialogHandler = std::function<std::optional<TColor>(const ColorDialogCall&)>;
using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogCall&)>;

// The print dialog; none when cancelled.
std::optional<PrintSetup> choosePrinter();
// The colour dialog opened on `initial`; none when cancelled.
std::optional<TColor> chooseColor(TColor initial);
// The call as the dialog gets it: one that names neither a folder nor a file
// in one starts in "TREVUM6WORKINGDIR" when that is set.
FileDialogCall withStartFolder(FileDialogCall call);
// The open or save dialog set up as withStartFolder(`call`) says; the chosen
// path, none when cancelled.
std::optional<std::string> chooseFile(const FileDialogCall& call);

// Each installs a handler and returns the previous one; an empty one cancels.
PrintDialogHandler setPrintDialogHandler(PrintDialogHandler h);
ColorDialogHandler setColorDialogHandler(ColorDialogHandler h);
FileDialogHandler setFileDialogHandler(FileDialogHandler h);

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
  void queueFile(std::optional<std::string> answer) { files_.push_back(std::move(answer)); }
  // A print setup onto an image page of width x height pixels, which the test keeps.
  static PrintSetup imagePage(int width, int height);
  static PrintSetup pdfFile(const std::string& file);

  const std::vector<PrintDialogCall>& printCalls() const { return printCalls_; }
  const std::vector<ColorDialogCall>& colorCalls() const { return colorCalls_; }
  const std::vector<FileDialogCall>& fileCalls() const { return fileCalls_; }

 private:
  std::deque<std::optional<PrintSetup>> printers_;
  std::deque<std::optional<TColor>> colors_;
  std::vector<PrintDialogCall> printCalls_;
  std::vector<ColorDialogCall> colorCalls_;
  PrintDialogHandler previousPrint_;
  ColorDialogHandler previousColor_;
  std::deque<std::optional<std::string>> files_;
  std::vector<FileDialogCall> fileCalls_;
  FileDialogHandler previousFile_;
};

}  // namespace trevum
