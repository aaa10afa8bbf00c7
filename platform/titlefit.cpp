#include "platform/titlefit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QVariant>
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

// The minimum width set here, kept on the window: once a window has an
// explicit minimum width its layout no longer applies its own, so the floor
// follows the layout from then on.
constexpr const char* FLOOR_SET = "trevumTitleFloor";

class TitleFit : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!watched->isWidgetType()) return false;
    // Polished before the window manager places it, again when shown or
    // retitled, and whenever a fitted window's layout changes.
    const QEvent::Type t = e->type();
    if (t == QEvent::Polish || t == QEvent::Show || t == QEvent::WindowTitleChange ||
        (t == QEvent::LayoutRequest && watched->property(FLOOR_SET).isValid()))
      fitTitle(*static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

void fitTitle(QWidget& window) {
  if (!framed(window)) return;
  const int title = titleBarWidth(window.windowTitle());
  if (title == 0) return;
  // The layout's own minimum stays in force: the title only raises it.
  const QLayout* layout = window.layout();
  const int need = std::max(title, layout ? layout->totalMinimumSize().width() : 0);
  if (need <= window.minimumWidth()) return;
  window.setProperty(FLOOR_SET, true);
  window.setMaximumWidth(std::max(window.maximumWidth(), need));
  window.setMinimumWidth(need);
  if (window.width() < need) window.resize(need, window.height());
}

void fitWindowTitles(QApplication& app) { app.installEventFilter(new TitleFit(&app)); }

}  // namespace trevum
