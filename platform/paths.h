#pragma once
// Path strings as project files hold them: either separator, drive letters
// and UNC names from files made on Windows, '/' on Linux.
#include <string>
#include <string_view>

namespace trevum {

inline bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Absolute when it begins with '/', "\\\\" or a drive letter ("C:").
bool isAbsolutePath(std::string_view p);
// The part after the last separator (name and extension).
std::string fileNameOf(std::string_view p);
// Everything up to and including the last separator ("" when there is none).
std::string folderOf(std::string_view p);
// The extension with its dot (".txt"), "" when the name has none.
std::string extensionOf(std::string_view p);
// Every '\' turned into '/'.
std::string withSlashes(std::string_view p);
// Folder (with or without a trailing separator) joined with a relative name.
std::string joinPath(std::string_view folder, std::string_view name);
// Adds a trailing '/' when the text does not end with a separator (not to "").
std::string withTrailingSeparator(std::string_view folder);
// Whether both name one existing file, however reached: a symbolic link, a
// relative path, another hard link. False when either is not there.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace trevum
