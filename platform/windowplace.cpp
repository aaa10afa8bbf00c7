#include "platform/windowplace.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>

namespace trevum {

namespace {

std::int64_t area(const QRect& r) { return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height(); }

std::int64_t overlap(const QRect& a, const QRect& b) { return area(a.intersected(b)); }

// Manhattan distance from a point to a rectangle (0 inside).
std::int64_t distance(QPoint p, const QRect& r) {
  const std::int64_t dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
  const std::int64_t dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
  return dx + dy;
}

// Windows that the window manager leaves without a frame.
bool frameless(const QWidget& w) {
  const Qt::WindowType type = w.windowType();
  return type == Qt::Popup || type == Qt::SplashScreen || type == Qt::ToolTip ||
         w.windowFlags().testFlag(Qt::FramelessWindowHint);
}

// The frame around a window, once the window manager told it.
bool knownFrame(const QWidget& w, QMargins& margins) {
  const QRect frame = w.frameGeometry(), inside = w.geometry();
  if (frame == inside) return false;
  margins = QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                     frame.bottom() - inside.bottom());
  return true;
}

// The windows activated lately, the last at the back; closed ones drop out.
std::vector<QPointer<QWidget>>& activated() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

void noteActivated(QWidget* w) {
  auto& list = activated();
  std::erase_if(list, [w](const QPointer<QWidget>& p) { return !p || p == w; });
  if (list.size() >= 16) list.erase(list.begin());
  list.emplace_back(w);
}

class WindowPlacer : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    const Qt::WindowType type = w->windowType();
    if (!w->isWindow() || type == Qt::ToolTip || type == Qt::Desktop) return false;
    // Sent before the window is mapped, so it appears where it stays.
    if (e->type() == QEvent::Show) keepOnScreen(*w);
    if (e->type() == QEvent::WindowActivate && type != Qt::Popup) noteActivated(w);
    return false;
  }
};

}  // namespace

QPoint placeOnScreens(QPoint wanted, QSize size, const std::vector<QRect>& screens, QMargins frame) {
  if (screens.empty()) return wanted;
  const QRect asked = QRect(wanted, size).marginsAdded(frame);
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
  const int x = std::clamp(asked.left(), s.left(), std::max(s.left(), s.right() + 1 - asked.width()));
  const int y = std::clamp(asked.top(), s.top(), std::max(s.top(), s.bottom() + 1 - asked.height()));
  return {x + frame.left(), y + frame.top()};
}

std::vector<QRect> tileWindows(const std::vector<QSize>& frames, const std::vector<QSize>& minimums, QRect screen) {
  std::vector<QRect> placed;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const QSize full = frames[i];
    const QSize least = i < minimums.size() ? minimums[i].boundedTo(full) : full;
    std::vector<QPoint> corners;
    if (placed.empty()) corners.push_back(screen.topLeft());
    int lowest = screen.top();
    for (const QRect& p : placed) {
      corners.push_back({p.right() + 1, p.top()});
      corners.push_back({p.left(), p.bottom() + 1});
      lowest = std::max(lowest, p.bottom() + 1);
    }
    if (!placed.empty()) corners.push_back({screen.left(), lowest});
    // The place that keeps most of the window.
    QRect best;
    for (QPoint c : corners) {
      const QRect r(c, full.boundedTo(QSize(screen.right() + 1 - c.x(), screen.bottom() + 1 - c.y())));
      if (r.isEmpty() || r.width() < least.width() || r.height() < least.height()) continue;
      if (std::any_of(placed.begin(), placed.end(), [&r](const QRect& p) { return p.intersects(r); })) continue;
      if (area(r) > area(best)) best = r;
    }
    if (best.isEmpty()) {
      const int step = 2 * TITLE_BAR_ROOM;
      best = QRect(placed.empty() ? screen.topLeft() : placed.back().topLeft() + QPoint(step, step), full);
    }
    placed.push_back(best);
  }
  return placed;
}

std::vector<QRect> screenAreas() {
  std::vector<QRect> screens;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) screens.push_back(primary->availableGeometry());
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) screens.push_back(s->availableGeometry());
  return screens;
}

QMargins frameMargins(const QWidget& window) {
  if (frameless(window)) return {};
  QMargins m;
  if (knownFrame(window, m)) return m;
  // Until this one is framed, the window manager frames it as it framed the others.
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w != &window && w->isVisible() && !frameless(*w) && knownFrame(*w, m)) return m;
  return {FRAME_BORDER, TITLE_BAR_ROOM, FRAME_BORDER, FRAME_BORDER};
}

void keepOnScreen(QWidget& window) {
  const QMargins frame = frameMargins(window);
  QPoint inside = window.geometry().topLeft();
  // Nobody asked for a place (dialogs and boxes): one with an owner comes up
  // centred on it, not where the window manager would put a window of its own;
  // a dialog without one in sight (a box of the start) on the primary screen.
  const std::vector<QRect> screens = screenAreas();
  const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
  const bool ownerShown = owner && owner->isVisible();
  if (!window.testAttribute(Qt::WA_Moved) && !frameless(window) &&
      (ownerShown || (window.windowType() == Qt::Dialog && !screens.empty()))) {
    QRect framed(QPoint(), window.size().grownBy(frame));
    framed.moveCenter(ownerShown ? owner->frameGeometry().center() : screens.front().center());
    inside = framed.topLeft() + QPoint(frame.left(), frame.top());
  }
  const QPoint to = placeOnScreens(inside, window.size(), screens, frame);
  if (to == window.geometry().topLeft() && window.testAttribute(Qt::WA_Mapped)) return;
  // Until the window is mapped, a position given before it existed places its
  // frame, one given since places its inside. Set twice, first a step aside,
  // it is the inside, as `to` means it, wherever it came from.
  const bool sized = window.testAttribute(Qt::WA_Resized);
  if (to == window.geometry().topLeft()) window.setGeometry(QRect(to + QPoint(1, 0), window.size()));
  window.setGeometry(QRect(to, window.size()));
  // Only placed: the window still takes the size its contents ask for.
  window.setAttribute(Qt::WA_Resized, sized);
}

void placeWindowsOnScreen(QApplication& app) {
  static const char* const name = "windowPlacer";
  if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* placer = new WindowPlacer(&app);
  placer->setObjectName(name);
  app.installEventFilter(placer);
}

QWidget* lastActiveWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  // A box the user just closed was active last: the window under it counts.
  const auto& list = activated();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it && (*it)->isVisible()) return it->data();
  return nullptr;
}

}  // namespace trevum
