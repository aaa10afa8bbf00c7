#pragma once
// Driving a window's controls in a test as its user does: a value typed into
// a number box and committed with Return, an entry chosen from a list box, a
// list row's check mark set or the row picked; the update codes the window
// sent a recording target; and waits for a state the display reaches later.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/messages.h"
#include "widgets/editnum.h"

namespace trevum::testing {

// Typed text committed with Return, handed to the box's key handler as the
// key reaches it (also where a disabled group would keep the key away).
inline void typeInto(TEditNum* e, const QString& text) {
  e->setText(text);
  e->KeyDown(Qt::Key_Return, Qt::NoModifier);
}

// The user's choice of entry i (the box's current entry, and its activation).
inline void choose(QComboBox* box, int i) {
  box->setCurrentIndex(i);
  emit box->activated(i);
}

// The user sets or clears a row's check mark.
inline void tick(QListWidget* list, int row, bool on) {
  list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The user picks a row.
inline void pickRow(QListWidget* list, int row) { list->setCurrentRow(row); }

// Delivers what was posted and hands back the WM_VALUE_CHANGED codes the
// target received since the last call.
inline std::vector<std::uintptr_t> postedCodes(MessageTarget& target) {
  QCoreApplication::sendPostedEvents();
  std::vector<std::uintptr_t> codes;
  for (const auto& m : target.received)
    if (m.msg == WM_VALUE_CHANGED) codes.push_back(m.wParam);
  target.received.clear();
  return codes;
}

// The newest popup of type T that `window` owns, null when none (the popups
// have no meta-object of their own, so findChild cannot tell them).
template <class T>
T* popupOf(QWidget* window) {
  T* found = nullptr;
  for (QWidget* c : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* p = dynamic_cast<T*>(c)) found = p;
  return found;
}

// Lets the event loop run for `ms` milliseconds, so a real display draws.
inline void letEventsRun(int ms = 300) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents();
}

// Lets the event loop run until `done()` holds or `ms` milliseconds have
// passed; whether it holds. Screen tests wait for the state they check, as a
// loaded machine may need many passes of the loop to reach it.
template <class Done>
bool waitUntil(Done done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// waitUntil for a check: a deadline that passes is a failure that names what
// was awaited, e.g. ASSERT_TRUE(waitFor("the popup to close", [&] { ... })).
template <class Done>
::testing::AssertionResult waitFor(const char* what, Done done, int ms = 30000) {
  if (waitUntil(done, ms)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "gave up after " << ms / 1000.0 << " s waiting for " << what;
}

// For waitFor: holds once everything posted before the call was delivered (a
// marker posted behind it has run; posted events arrive in order), e.g. a
// change a popup posted, or a close that must leave its window in place.
inline std::function<bool()> postedSoFarHandled() {
  auto done = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [done] { *done = true; }, Qt::QueuedConnection);
  return [done] { return *done; };
}

// Runs `act` once `ready` answers a window, polling from inside whatever
// event loop runs then (a menu's, a modal window's); a window that never
// comes up is a failure, and the popup or modal window then open is closed.
inline void whenReady(std::function<QWidget*()> ready, std::function<void(QWidget*)> act, int tries = 1500) {
  QTimer::singleShot(20, [=] {
    if (QWidget* w = ready()) {
      act(w);
    } else if (tries > 0) {
      whenReady(ready, act, tries - 1);
    } else {
      ADD_FAILURE() << "a window did not come up";
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Popup) w->close();
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }
  });
}

// The widget as the display shows it, saved to `path`; false when it could not be.
inline bool photograph(QWidget* w, const QString& path) {
  letEventsRun();
  const QImage shot = w->grab().toImage();
  return !shot.isNull() && shot.save(path);
}

}  // namespace trevum::testing
