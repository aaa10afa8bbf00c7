#include "platform/msgbox_ui.h"

#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <algorithm>

#include "platform/dialogs_ui.h"
#include "platform/msgbox.h"
#include "platform/prompt.h"
#include "platform/titlefit.h"
#include "platform/windowplace.h"

namespace trevum {

void installWidgetMessageBoxes(QWidget* owner) {
  QPointer<QWidget> guard(owner);
  setMessageBoxHandler([guard](const MessageBoxCall& c) {
    // A box nobody owns comes up over the window the user worked in last.
    QWidget* parent = dialogParent(guard.data());
    QMessageBox box(parent ? parent : lastActiveWindow());
    box.setWindowTitle(QString::fromStdString(c.caption));
    box.setText(QString::fromStdString(c.text));
    switch (c.flags & 0xf0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    switch (c.flags & 0xf) {
      case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
      case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      case MB_RETRYCANCEL: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
      default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    if (c.flags & MB_DEFBUTTON2) {
      switch (c.flags & 0xf) {
        case MB_YESNO:
        case MB_YESNOCANCEL: box.setDefaultButton(QMessageBox::No); break;
        case MB_OKCANCEL:
        case MB_RETRYCANCEL: box.setDefaultButton(QMessageBox::Cancel); break;
        default: break;
      }
    }
    // The box sizes itself to its text when shown; a strut as wide as the
    // title bar needs keeps a short text's box from cutting its title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      const QMargins m = grid->contentsMargins();
      const int strut = titleBarWidth(box.windowTitle()) - m.left() - m.right();
      grid->addItem(new QSpacerItem(std::max(0, strut), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
    switch (box.exec()) {
      case QMessageBox::Retry: return int(IDRETRY);
      case QMessageBox::Yes: return int(IDYES);
      case QMessageBox::No: return int(IDNO);
      case QMessageBox::Cancel: return int(IDCANCEL);
      default: return int(IDOK);
    }
  });
}

void installWidgetPrompts(QWidget* owner) {
  QPointer<QWidget> guard(owner);
  setPromptHandler([guard](const PromptCall& c) -> std::optional<std::string> {
    bool ok = false;
    QString text = QInputDialog::getText(dialogParent(guard.data()), QString::fromStdString(c.caption),
                                         QString::fromStdString(c.prompt), QLineEdit::Normal,
                                         QString::fromStdString(c.defaultText), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
  });
}

}  // namespace trevum
