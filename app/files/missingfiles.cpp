/*
 * Builds the tool window that reports the data files a project could not load. Each path appears
 * once, compared without letter case, and is followed by the reason that missingFileReason finds
 * by probing the file system at the moment the window is built. The window deletes itself when
 * closed and centres itself on the primary screen.
 */
#include "app/files/missingfiles.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <cerrno>
#include <unistd.h>

namespace trevum {

std::string missingFileReason(const std::string& path) {
  // A folder on the way that may not be searched hides whether the file is there.
  if (::access(path.c_str(), F_OK) != 0) return errno == EACCES ? "no permission" : "not found";
  // The file exists but this process may not read it. An empty result means the file opens now,
  // and the window then shows the bare path with no bracket.
  if (::access(path.c_str(), R_OK) != 0) return "no permission";
  return {};
}

TMissingFiles::TMissingFiles(QWidget* owner, const std::vector<std::string>& paths)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("MissingFiles");
  setWindowTitle("Missing files");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(624, 281);
  Label1 = new QLabel("The file(s) listed below failed to load when the project was opened", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(8, 8, 608, 18);
  info = new QPlainTextEdit(this);
  info->setObjectName("info");
  info->setReadOnly(true);
  info->setGeometry(8, 32, 608, 241);
  QStringList shown, lines;
  for (const std::string& p : paths) {
    const QString path = QString::fromStdString(p);
    if (shown.contains(path, Qt::CaseInsensitive)) continue;
    shown.append(path);
    const std::string why = missingFileReason(p);
    lines.append(why.empty() ? path : path + "  (" + QString::fromStdString(why) + ")");
  }
  info->setPlainText(lines.join('\n'));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

}  // namespace trevum
