#pragma once
// The program's own window messages. A window handle is a guarded pointer:
// postMessage queues the message (delivered by the event loop, first in first
// out, dropped when the target is gone); sendMessage delivers it at once.
// Receivers derive from MessageReceiver and call dispatchMessageEvent from
// their QObject::event (or customEvent).
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <vector>

namespace trevum {

constexpr unsigned WM_USER = 0x400;
constexpr unsigned WM_VALUE_CHANGED = WM_USER + 100;  // 1124
constexpr unsigned WM_SELF_NOTIFY = WM_USER + 101;    // 1125
constexpr unsigned WM_TOOL_NOTIFY = WM_USER + 201;    // 1225

using HWND = QPointer<QObject>;

class MessageEvent : public QEvent {
 public:
  MessageEvent(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
      : QEvent(eventType()), msg(msg), wParam(wParam), lParam(lParam) {}
  static QEvent::Type eventType();
  unsigned msg;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  std::intptr_t result = 0;
};

class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  virtual std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// True when the event was a message and went to the receiver.
bool dispatchMessageEvent(QEvent* e, MessageReceiver* r);

// False when the target is gone.
bool postMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t sendMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

// A plain QObject that forwards messages to a function: the stand-in window
// for tests and for owners that are not widgets.
class MessageTarget : public QObject, public MessageReceiver {
 public:
  explicit MessageTarget(QObject* parent = nullptr) : QObject(parent) {}
  bool event(QEvent* e) override;
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  struct Received {
    unsigned msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  std::vector<Received> received;  // every message that arrived, in order
};

}  // namespace trevum
