#include "platform/dialogs_ui.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

#include "platform/dialogs.h"
#include "platform/paths.h"

namespace trevum {

namespace {
// "Text (*.txt)|*.txt|All (*.*)|*.*" as the toolkit's filters: each pair's
// pattern in brackets after its description, unless the description shows it.
QStringList nameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  for (int k = 0; k + 1 < parts.size(); k += 2) {
    QString pattern = parts[k + 1];
    pattern.replace(';', ' ');
    out << (parts[k].contains('(') ? parts[k] : parts[k] + " (" + pattern + ")");
  }
  return out;
}
}  // namespace

std::string saveSuffix(const std::string& nameFilter, const std::string& defaultExt) {
  // The patterns are the filter's last bracketed words: "Data (*.tol *.txt)".
  const std::size_t open = nameFilter.rfind('(');
  const std::size_t close = nameFilter.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return defaultExt;
  const QStringList patterns =
      QString::fromStdString(nameFilter.substr(open + 1, close - open - 1)).split(' ', Qt::SkipEmptyParts);
  for (const QString& p : patterns) {
    if (!p.startsWith("*.")) continue;
    const QString ext = p.mid(2);
    if (!ext.isEmpty() && !ext.contains('*') && !ext.contains('?') && !ext.contains('.')) return ext.toStdString();
  }
  return defaultExt;
}

namespace {
bool staysOnTop(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
}  // namespace

QWidget* dialogParent(QWidget* owner) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  QWidget* active = QApplication::activeWindow();
  // A window of ours that stays on top (Settings) would cover a dialog asked
  // for from a plain window; over that one, the dialog stays in sight.
  if (!active || !staysOnTop(active))
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && staysOnTop(w) && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
          w->windowType() != Qt::SplashScreen)
        return w;
  return active ? active : owner;
}

void installWidgetDialogs(QWidget* owner) {
  QPointer<QWidget> guard(owner);
  setPrintDialogHandler([guard](const PrintDialogCall&) -> std::optional<PrintSetup> {
    QPrinter printer;
    QPrintDialog dlg(&printer, dialogParent(guard.data()));
    // Print to file stays: without a printer it is the only way to a page.
    dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    PrintSetup s;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
      s.target = PrintSetup::PdfFile;
      s.file = printer.outputFileName().toStdString();
    } else {
      s.printerName = printer.printerName().toStdString();
    }
    return s;
  });
  setColorDialogHandler([guard](const ColorDialogCall& c) -> std::optional<TColor> {
    QColor q = QColorDialog::getColor(QColor(colorR(c.initial), colorG(c.initial), colorB(c.initial)),
                                       dialogParent(guard.data()));
    if (!q.isValid()) return std::nullopt;
    return rgb(q.red(), q.green(), q.blue());
  });
  setFileDialogHandler([guard](const FileDialogCall& c) -> std::optional<std::string> {
    const bool save = c.kind == FileDialogCall::Save;
    QFileDialog dlg(dialogParent(guard.data()));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (const QStringList filters = nameFilters(c.filter); !filters.isEmpty()) dlg.setNameFilters(filters);
    // A name typed without an extension takes the chosen filter's, as the
    // save dialogs of the system the files come from do.
    const QString fallback = QString::fromStdString(c.defaultExt);
    auto follow = [&dlg, fallback](const QString& filter) {
      dlg.setDefaultSuffix(QString::fromStdString(saveSuffix(filter.toStdString(), fallback.toStdString())));
    };
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, follow);
    // The folder of a given name ("/projects/*.snp") is where the dialog starts.
    const std::string folder = c.initialDir.empty() ? folderOf(c.fileName) : c.initialDir;
    if (!folder.empty()) dlg.setDirectory(QString::fromStdString(withSlashes(folder)));
    // A pattern is the filter's business, not a name to preselect.
    const std::string name = fileNameOf(c.fileName);
    if (!name.empty() && name.find_first_of("*?") == std::string::npos)
      dlg.selectFile(QString::fromStdString(folderOf(c.fileName).empty() ? name : withSlashes(c.fileName)));
    follow(dlg.selectedNameFilter());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first().toStdString();
  });
}

}  // namespace trevum
