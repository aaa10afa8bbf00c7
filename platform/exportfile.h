#pragma once
// Writing a data export the user asked for: the old file stays unless the new
// one was written whole; a failure is said in a box naming the file.
#include <functional>
#include <string>

namespace trevum {

class TextFile;

// False (after the box) when the file could not be written.
bool writeExportFile(const std::string& path, const std::function<void(TextFile&)>& write);

}  // namespace trevum
