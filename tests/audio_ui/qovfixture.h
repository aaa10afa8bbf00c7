#pragma once
// The data-merge tool's window on a plain main window, with scripted boxes,
// prompts and file dialogs, response files in a private folder, and the
// user's ways in: typing into an edit and dropping files on the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/ui/qovform.h"
#include "model/fft.h"
#include "model/mainformbase.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/prompt.h"
#include "tests/common/globalsguard.h"
#include "tests/common/windowdriver.h"
#include "widgets/editnum.h"

namespace trevum::testing {

inline TFFT& sharedFft() {
  static TFFT fft;
  return fft;
}

struct QovWindow : ::testing::Test {
  GlobalsGuard guard;
  TMainFormBase mf;
  ScriptedMessageBoxes boxes;
  ScriptedPrompts prompts;
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
  std::unique_ptr<TQovForm> form;

  QovWindow() {
    mf.fft = &sharedFft();
    form = std::make_unique<TQovForm>(nullptr, &mf);
  }

  int n() const { return form->settings->points(); }
  double g(int i) const { return form->settings->freq()[i]; }
  std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
  // A response file of lines "f level phase" from 5 Hz to 40 kHz; level and
  // phase follow the given shapes of log-frequency.
  template <class Level, class Phase>
  std::string response(const std::string& name, Level level, Phase phase) {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary);
    out << "Freq Mag Phase\n";
    for (int k = 0; k < 300; ++k) {
      const double f = 5 * std::pow(8000.0, k / 299.0);
      char line[100];
      std::snprintf(line, sizeof line, "%.6f %.4f %.4f\n", f, level(std::log10(f)), phase(std::log10(f)));
      out << line;
    }
    return p;
  }
  std::string flat(const std::string& name, double level, double phase) {
    return response(
        name, [level](double) { return level; }, [phase](double) { return phase; });
  }

  // The centre of a control in the window's coordinates.
  QPoint centreOf(const QWidget* w) const { return w->mapTo(form.get(), w->rect().center()); }
  // Drops URLs at a point of the window, as the desktop does; true when the window took them.
  bool drop(QPoint at, const std::vector<std::string>& files, bool local = true) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& f : files)
      urls << (local ? QUrl::fromLocalFile(QString::fromStdString(f)) : QUrl(QString::fromStdString(f)));
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    return drop.isAccepted();
  }
  void showPage(int page) { form->PageCntrl->setCurrentIndex(page); }
};

}  // namespace trevum::testing
