#include <QApplication>
#include <exception>
#include <memory>

#include "app/registerprogram.h"
#include "app/shell/mainform.h"
#include "platform/dialogs_ui.h"
#include "platform/msgbox.h"
#include "platform/msgbox_ui.h"
#include "platform/titlefit.h"

namespace {

// Once the main window exists, an exception that reaches the event loop is
// dropped and the loop goes on.
class TApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool dropExceptions = false;
  bool notify(QObject* receiver, QEvent* e) override {
    if (!dropExceptions) return QApplication::notify(receiver, e);
    try {
      return QApplication::notify(receiver, e);
    } catch (...) {
      return false;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  QApplication::setApplicationName("Trevum");
  trevum::fitWindowTitles(app);
  trevum::registerProgram();

  // Boxes of the start (the audio warning) have no owner yet.
  trevum::installWidgetMessageBoxes(nullptr);
  trevum::installWidgetPrompts(nullptr);
  trevum::installWidgetDialogs(nullptr);
  std::unique_ptr<trevum::TTrevumMainForm> form;
  try {
    form = std::make_unique<trevum::TTrevumMainForm>();
  } catch (const std::exception& e) {
    trevum::messageBox(e.what(), "Trevum", trevum::MB_OK | trevum::MB_ICONERROR);
    return 0;
  }
  trevum::installWidgetMessageBoxes(form.get());
  trevum::installWidgetPrompts(form.get());
  trevum::installWidgetDialogs(form.get());
  app.dropExceptions = true;
  form->endsProgram = true;
  form->show();
  const int rc = app.exec();
  app.dropExceptions = false;
  form.reset();
  return rc;
}
