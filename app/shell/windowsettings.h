#pragma once
// The block a window writes at exit: its keyword, the release that wrote it
// and where the window stood (" Height", " Width", " Top", " Left").
class QWidget;

namespace trevum {

class TextFile;

void writeWindowSettings(TextFile& f, const char* keyword, const int release[4], const QWidget& window);

}  // namespace trevum
