#include "platform/exportfile.h"

#include "platform/msgbox.h"
#include "platform/textfile.h"

namespace trevum {

bool writeExportFile(const std::string& path, const std::function<void(TextFile&)>& write) {
  auto f = TextFile::openWrite(path);
  if (f) write(*f);
  if (f && f->close()) return true;
  messageBox("Could not write the export file\n" + path, "Export data", MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace trevum
