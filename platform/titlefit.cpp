#include "platform/titlefit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace trevum {

QFont titleBarFont() {
  QFont f("Sans");
  // 8 pt at 96 dpi, rounded up: the same on every display and in tests.
  f.setPixelSize(11);
  f.setBold(true);
  return f;
}

int titleBarWidth(const QString& title) {
  if (title.isEmpty()) return 0;
  // The window manager draws the text a 26th wider than Qt measures it at
  // 11 px (measured on the test display with openbox's default theme).
  const double text = QFontMetricsF(titleBarFont()).horizontalAdvance(title) * 27 / 26;
  return int(std::ceil(text)) + TITLE_BUTTONS_ROOM;
}

namespace {

// Windows the window manager frames with a title bar.
bool framed(const QWidget& w) {
  if (!w.isWindow() || w.windowFlags().testFlag(Qt::FramelessWindowHint)) return false;
  const Qt::WindowType type = w.windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

class TitleFit : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Polished before the window manager places it, again when shown or retitled.
    if (e->type() == QEvent::Polish || e->type() == QEvent::Show || e->type() == QEvent::WindowTitleChange)
      if (watched->isWidgetType()) fitTitle(*static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

void fitTitle(QWidget& window) {
  if (!framed(window)) return;
  const int need = titleBarWidth(window.windowTitle());
  if (need <= window.minimumWidth()) return;
  window.setMaximumWidth(std::max(window.maximumWidth(), need));
  window.setMinimumWidth(std::max(window.minimumWidth(), need));
  if (window.width() < need) window.resize(need, window.height());
}

void fitWindowTitles(QApplication& app) { app.installEventFilter(new TitleFit(&app)); }

}  // namespace trevum
