#include "platform/msgbox_ui.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QMoveEvent>
#include <QPoint>
#include <QRect>
#include <QShowEvent>
#include <QSize>

#include "platform/dialogs_ui.h"
#include "platform/msgbox.h"
#include "platform/prompt.h"
#include "platform/titlefit.h"
#include "platform/windowplace.h"

namespace trevum {

namespace {

// Qt's box sets its own fixed size as it is shown and whenever its layout
// changes, measuring its title in a font of its own: after that it is widened
// to the window manager's title, and placed once its size is final.
class TBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  bool event(QEvent* e) override {
    const bool done = QMessageBox::event(e);
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
      fitTitle(*this);
    return done;
  }
  void showEvent(QShowEvent* e) override {
    const QSize placed = size();
    QMessageBox::showEvent(e);
    fitTitle(*this);
    // Placed as it was shown with the size it had then: placed again, as
    // nobody asked for a place, when its own sizing changed that.
    if (size() != placed) {
      setAttribute(Qt::WA_Moved, false);
      keepOnScreen(*this);
    }
    asked_ = geometry().topLeft();
    shown_.start();
  }
  // Now and then the window manager frames the box where it stood before it
  // was placed (the screen's corner, its title bar off the screen): a move
  // nobody asked for as it comes up, before a user could drag it, is undone
  // once.
  void moveEvent(QMoveEvent* e) override {
    QMessageBox::moveEvent(e);
    if (!e->spontaneous() || !shown_.isValid() || geometry().topLeft() == asked_) return;
    const bool comingUp = shown_.elapsed() < 1500;
    shown_.invalidate();
    if (comingUp) setGeometry(QRect(asked_, size()));
  }

 private:
  QPoint asked_;
  QElapsedTimer shown_;
};

}  // namespace

void installWidgetMessageBoxes(QWidget* owner) {
  QPointer<QWidget> guard(owner);
  setMessageBoxHandler([guard](const MessageBoxCall& c) {
    // A box nobody owns comes up over the window the user worked in last.
    QWidget* parent = dialogParent(guard.data());
    TBox box(parent ? parent : lastActiveWindow());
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
