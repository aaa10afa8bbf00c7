/*
 * Routes print, color and file dialog requests through replaceable process-wide handlers; each
 * choose function copies the current handler and gives no answer when none is set. The set
 * functions swap in a new handler and return the old one so callers can restore it.
 * ScriptedDialogs installs handlers that answer from its queues and log every call with its
 * answer, then reinstates the earlier handlers when destroyed, so nested instances must be
 * destroyed in reverse order of creation.
 */
#include "platform/dialogs.h"

#include <QImage>
#include <cstdlib>

#include "platform/paths.h"

namespace trevum {
namespace {
// Function-local statics are created on first use, so a handler can be set before or during other
// static initialization.
PrintDialogHandler& printHandler() {
  static PrintDialogHandler h;
  return h;
}
ColorDialogHandler& colorHandler() {
  static ColorDialogHandler h;
  return h;
}
FileDialogHandler& fileHandler() {
  static FileDialogHandler h;
  return h;
}

// Pops the next queued answer, or none.
template <class T>
std::optional<T> next(std::deque<std::optional<T>>& q) {
  // An exhausted queue makes the dialog answer with no value.
  if (q.empty()) return std::nullopt;
  std::optional<T> a = std::move(q.front());
  q.pop_front();
  return a;
}
}  // namespace

std::optional<PrintSetup> choosePrinter() {
  // A copy, so a handler that installs another one while it runs stays alive.
  PrintDialogHandler h = printHandler();
  if (!h) return std::nullopt;
  return h(PrintDialogCall{});
}

std::optional<TColor> chooseColor(TColor initial) {
  ColorDialogHandler h = colorHandler();
  if (!h) return std::nullopt;
  return h(ColorDialogCall{initial, std::nullopt});
}

// For example, with fileName "report.txt" and no initialDir, the start folder becomes the
// TREVUM6WORKINGDIR value plus a trailing separator; an unset or empty variable leaves initialDir
// empty.
FileDialogCall withStartFolder(FileDialogCall call) {
  // A dialog that starts at a file keeps that file's folder.
  if (!call.initialDir.empty() || !folderOf(call.fileName).empty()) return call;
  const char* working = std::getenv("TREVUM6WORKINGDIR");
  if (working && *working) call.initialDir = withTrailingSeparator(working);
  return call;
}

std::optional<std::string> chooseFile(const FileDialogCall& call) {
  FileDialogHandler h = fileHandler();
  if (!h) return std::nullopt;
  return h(withStartFolder(call));
}

PrintDialogHandler setPrintDialogHandler(PrintDialogHandler h) {
  PrintDialogHandler old = std::move(printHandler());
  printHandler() = std::move(h);
  return old;
}

ColorDialogHandler setColorDialogHandler(ColorDialogHandler h) {
  ColorDialogHandler old = std::move(colorHandler());
  colorHandler() = std::move(h);
  return old;
}

FileDialogHandler setFileDialogHandler(FileDialogHandler h) {
  FileDialogHandler old = std::move(fileHandler());
  fileHandler() = std::move(h);
  return old;
}

ScriptedDialogs::ScriptedDialogs() {
  // The lambdas capture this, so the object must not move while installed; each logged call keeps
  // the answer it returned.
  previousPrint_ = setPrintDialogHandler([this](const PrintDialogCall& c) {
    PrintDialogCall rec = c;
    rec.answer = next(printers_);
    printCalls_.push_back(rec);
    return rec.answer;
  });
  previousColor_ = setColorDialogHandler([this](const ColorDialogCall& c) {
    ColorDialogCall rec = c;
    rec.answer = next(colors_);
    colorCalls_.push_back(rec);
    return rec.answer;
  });
  previousFile_ = setFileDialogHandler([this](const FileDialogCall& c) {
    FileDialogCall rec = c;
    rec.answer = next(files_);
    fileCalls_.push_back(rec);
    return rec.answer;
  });
}

ScriptedDialogs::~ScriptedDialogs() {
  setPrintDialogHandler(std::move(previousPrint_));
  setColorDialogHandler(std::move(previousColor_));
  setFileDialogHandler(std::move(previousFile_));
}

PrintSetup ScriptedDialogs::imagePage(int width, int height) {
  PrintSetup s;
  s.target = PrintSetup::ImagePage;
  // Widths or heights of zero or less become one pixel, so the page image is never empty.
  s.page = std::make_shared<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  s.page->fill(Qt::white);
  return s;
}

PrintSetup ScriptedDialogs::pdfFile(const std::string& file) {
  PrintSetup s;
  s.target = PrintSetup::PdfFile;
  s.file = file;
  return s;
}

}  // namespace trevum
