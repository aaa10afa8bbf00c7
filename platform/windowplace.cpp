#include "platform/windowplace.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>

namespace trevum {

namespace {

std::int64_t overlap(const QRect& a, const QRect& b) {
  const QRect c = a.intersected(b);
  return c.isEmpty() ? 0 : std::int64_t(c.width()) * c.height();
}

// Manhattan distance from a point to a rectangle (0 inside).
std::int64_t distance(QPoint p, const QRect& r) {
  const std::int64_t dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
  const std::int64_t dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
  return dx + dy;
}

class WindowPlacer : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    // Sent before the window is mapped, so it appears where it stays.
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      const Qt::WindowType type = w->windowType();
      if (w->isWindow() && type != Qt::ToolTip && type != Qt::Desktop) keepOnScreen(*w);
    }
    return false;
  }
};

}  // namespace

QPoint placeOnScreens(QPoint wanted, QSize size, const std::vector<QRect>& screens, int titleRoom) {
  if (screens.empty()) return wanted;
  const QRect asked(QPoint(wanted.x(), wanted.y() - titleRoom), QSize(size.width(), size.height() + titleRoom));
  const QRect* best = &screens.front();
  std::int64_t most = -1;
  for (const QRect& s : screens)
    if (const std::int64_t a = overlap(asked, s); a > most) most = a, best = &s;
  if (most == 0) {
    std::int64_t nearest = distance(asked.center(), *best);
    for (const QRect& s : screens)
      if (const std::int64_t d = distance(asked.center(), s); d < nearest) nearest = d, best = &s;
  }
  const QRect& s = *best;
  const int x = std::clamp(wanted.x(), s.left(), std::max(s.left(), s.right() + 1 - size.width()));
  const int top = s.top() + titleRoom;
  const int y = std::clamp(wanted.y(), top, std::max(top, s.bottom() + 1 - size.height()));
  return {x, y};
}

void keepOnScreen(QWidget& window) {
  std::vector<QRect> screens;
  if (QScreen* primary = QGuiApplication::primaryScreen()) screens.push_back(primary->availableGeometry());
  for (QScreen* s : QGuiApplication::screens())
    if (s != QGuiApplication::primaryScreen()) screens.push_back(s->availableGeometry());
  // A frame already known is part of the position; otherwise the title bar
  // will sit above it. Popups and frameless windows have none.
  const bool frameless =
      window.windowType() == Qt::Popup || window.windowType() == Qt::SplashScreen ||
      window.windowFlags().testFlag(Qt::FramelessWindowHint);
  const QRect frame = window.frameGeometry();
  const bool frameKnown = frame.top() < window.geometry().top();
  const int room = frameless || frameKnown ? 0 : TITLE_BAR_ROOM;
  const QPoint to = placeOnScreens(window.pos(), frame.size(), screens, room);
  if (to != window.pos()) window.move(to);
}

void placeWindowsOnScreen(QApplication& app) {
  static const char* const name = "windowPlacer";
  if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* placer = new WindowPlacer(&app);
  placer->setObjectName(name);
  app.installEventFilter(placer);
}

}  // namespace trevum
