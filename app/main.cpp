#include <QApplication>
#include <exception>
#include <memory>

#include "acoustics/register.h"
#include "app/shell/mainform.h"
#include "audio/ui/register.h"
#include "devices/register.h"
#include "devices/ui/register.h"
#include "dialogs/register.h"
#include "filters/register.h"
#include "filters/ui/gsconfig.h"
#include "model/register.h"
#include "optimizer/ui/register.h"
#include "platform/dialogs_ui.h"
#include "platform/msgbox.h"
#include "platform/msgbox_ui.h"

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
  trevum::registerModelKinds();
  trevum::registerAcousticKinds();
  trevum::registerFilterKinds();
  trevum::registerDeviceKinds();
  trevum::registerFilterWindows();
  trevum::registerDeviceWindows();
  trevum::registerDialogWindows();
  trevum::registerAudioWindows();
  trevum::registerOptimizerWindows();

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
  form->show();
  const int rc = app.exec();
  app.dropExceptions = false;
  form.reset();
  return rc;
}
