// Feeds arbitrary bytes as the init file's recent-project list: at most ten
// paths, none longer than the menu keeps, each one a file that opens.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/mainform.h"
#include "platform/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevum;
  auto f = TextFile::memoryReader(std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> list = TTrevumMainForm::readRecentFileList(*f);
  if (list.size() > std::size_t(TTrevumMainForm::RECENT_MAX)) __builtin_trap();
  for (const std::string& p : list)
    if (p.size() > TTrevumMainForm::RECENT_PATH_MAX || !TextFile::openRead(p)) __builtin_trap();
  return 0;
}
