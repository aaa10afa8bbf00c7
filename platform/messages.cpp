#include "platform/messages.h"

#include <QCoreApplication>

namespace trevum {

QEvent::Type MessageEvent::eventType() {
  static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
  return t;
}

bool dispatchMessageEvent(QEvent* e, MessageReceiver* r) {
  if (e->type() != MessageEvent::eventType() || !r) return false;
  auto* m = static_cast<MessageEvent*>(e);
  m->result = r->handleMessage(m->msg, m->wParam, m->lParam);
  return true;
}

bool postMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!target) return false;
  // Qt discards events still queued for an object when it is deleted.
  QCoreApplication::postEvent(target, new MessageEvent(msg, wParam, lParam));
  return true;
}

std::intptr_t sendMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!target) return 0;
  MessageEvent e(msg, wParam, lParam);
  QCoreApplication::sendEvent(target, &e);
  return e.result;
}

bool MessageTarget::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  return QObject::event(e);
}

std::intptr_t MessageTarget::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  received.push_back({msg, wParam, lParam});
  return 0;
}

}  // namespace trevum
