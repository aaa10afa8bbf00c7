#pragma once
// The window that lists the data files a project file named but that could
// not be opened while it was read.
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace trevum {

class TMissingFiles : public QWidget {
 public:
  // Lists each path once; paths differing only in letter case count as one.
  TMissingFiles(QWidget* owner, const std::vector<std::string>& paths);

  QLabel* Label1 = nullptr;
  QPlainTextEdit* info = nullptr;
};

}  // namespace trevum
