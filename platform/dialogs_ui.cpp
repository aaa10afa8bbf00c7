#include "platform/dialogs_ui.h"

#include <QColorDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/dialogs.h"

namespace trevum {

void installWidgetDialogs(QWidget* owner) {
  QPointer<QWidget> guard(owner);
  setPrintDialogHandler([guard](const PrintDialogCall&) -> std::optional<PrintSetup> {
    QPrinter printer;
    QPrintDialog dlg(&printer, guard.data());
    dlg.setOptions(QAbstractPrintDialog::PrintDialogOptions());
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
    QColor q = QColorDialog::getColor(QColor(colorR(c.initial), colorG(c.initial), colorB(c.initial)), guard.data());
    if (!q.isValid()) return std::nullopt;
    return rgb(q.red(), q.green(), q.blue());
  });
}

}  // namespace trevum
