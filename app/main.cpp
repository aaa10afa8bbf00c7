#include <QApplication>
#include <QLabel>
#include <cstdlib>
#include <ctime>

#include "acoustics/register.h"
#include "devices/register.h"
#include "filters/register.h"
#include "model/register.h"
#include "platform/msgbox_ui.h"
#include "platform/random.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Trevum");
  trevum::registerModelKinds();
  trevum::registerAcousticKinds();
  trevum::registerFilterKinds();
  trevum::registerDeviceKinds();
  trevum::seedRandom(static_cast<unsigned>(std::time(nullptr)));

  // The main window is not built yet: show what this build holds.
  QLabel label(
      "Trevum\n\nThe simulation core is built and tested.\n"
      "The main window, schematic and graph windows come in a later release.");
  label.setMargin(24);
  label.setWindowTitle("Trevum");
  trevum::installWidgetMessageBoxes(&label);
  trevum::installWidgetPrompts(&label);
  label.show();
  return app.exec();
}
