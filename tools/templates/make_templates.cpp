// Makes the program's templates project and its driver's unit file:
//   make_templates FOLDER [--pictures FOLDER]
// writes Trevum_templates.qel and the unit file into the first folder and,
// when asked, each schematic page the templates use as a picture, drawn as
// the schematic draws it in simulate mode.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "acoustics/register.h"
#include "model/register.h"
#include "tools/templates/templates.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  trevum::registerModelKinds();
  trevum::registerAcousticKinds();
  std::string folder, pictures;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pictures" && i + 1 < argc)
      pictures = argv[++i];
    else
      folder = a;
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: make_templates FOLDER [--pictures FOLDER]\n");
    return 2;
  }
  std::string error;
  if (!trevum::writeTemplates(folder, error, pictures)) {
    std::fprintf(stderr, "make_templates: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
