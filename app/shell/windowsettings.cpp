/*
 * Writes the keyword line, then braces around one-space-indented lines holding the four release
 * numbers and the window's height, width, y and x.
 */
#include "app/shell/windowsettings.h"

#include <QWidget>

#include "platform/textfile.h"

namespace trevum {

void writeWindowSettings(TextFile& f, const char* keyword, const int release[4], const QWidget& window) {
  f.line("%s", keyword);
  f.line("{");
  f.line(" release=%d %d %d %d", release[0], release[1], release[2], release[3]);
  f.line(" Height=%d", window.height());
  f.line(" Width=%d", window.width());
  f.line(" Top=%d", window.y());
  f.line(" Left=%d", window.x());
  f.line("}");
}

}  // namespace trevum
