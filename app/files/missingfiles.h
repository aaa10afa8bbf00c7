#pragma once
// The window that lists the data files a project file named but that could
// not be opened while it was read.
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace trevum {

// Why a listed file cannot be read, told as the user can mend it: "not found"
// or "no permission"; empty when it reads now.
std::string missingFileReason(const std::string& path);

class TMissingFiles : public QWidget {
 public:
  // Lists each path once (paths differing only in letter case count as one),
  // each with its reason in brackets.
  TMissingFiles(QWidget* owner, const std::vector<std::string>& paths);

  QLabel* Label1 = nullptr;
  QPlainTextEdit* info = nullptr;
};

}  // namespace trevum
