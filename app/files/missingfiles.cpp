#include "app/files/missingfiles.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>

namespace trevum {

TMissingFiles::TMissingFiles(QWidget* owner, const std::vector<std::string>& paths)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("MissingFiles");
  setWindowTitle("Missing files");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(624, 281);
  Label1 = new QLabel("The file(s) listed below failed load load when the project was opened", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(8, 8, 608, 18);
  info = new QPlainTextEdit(this);
  info->setObjectName("info");
  info->setReadOnly(true);
  info->setGeometry(8, 32, 608, 241);
  QStringList shown;
  for (const std::string& p : paths) {
    const QString path = QString::fromStdString(p);
    if (shown.contains(path, Qt::CaseInsensitive)) continue;
    shown.append(path);
  }
  info->setPlainText(shown.join('\n'));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

}  // namespace trevum
