/*
 * Tests postMessage and sendMessage on MessageTarget objects, addressed through HWND handles over
 * the Qt event loop. Posted messages wait until QCoreApplication::processEvents runs and then
 * arrive in posting order, even when posted from another thread, while sent messages are handled
 * at once and their result returned. A handle turns null when its target is deleted, and messages
 * still queued for that target are dropped. LoggingTarget records each message both through the
 * base handler and in a log kept outside the object.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>
#include <vector>

#include "platform/messages.h"

using namespace trevum;

namespace {

// Logs into a list that outlives it, so a delivery to a deleted target would
// show (and trip the address sanitizer).
class LoggingTarget : public MessageTarget {
 public:
  // Holds a reference, so the log must outlive the target; each test declares the log first.
  explicit LoggingTarget(std::vector<unsigned>& log) : log_(log) {}
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override {
    // The received list the tests read belongs to the base class, so the override calls the base
    // handler before adding to its own log.
    MessageTarget::handleMessage(msg, wParam, lParam);
    log_.push_back(msg);
    // Only the WM_SELF_NOTIFY with wParam 1 reposts, with wParam 2, so the chain stops after one
    // extra message.
    if (msg == WM_SELF_NOTIFY && wParam == 1) postMessage(this, WM_SELF_NOTIFY, 2, 0);  // posts again
    // Returns wParam plus lParam so that sendMessage's result can be checked: 40 and 2 give 42.
    return std::intptr_t(wParam + std::uintptr_t(lParam));
  }

 private:
  std::vector<unsigned>& log_;
};

}  // namespace

TEST(Messages, PostedMessagesArriveInOrderAfterTheEventLoopRan) {
  std::vector<unsigned> log;
  LoggingTarget t(log);
  EXPECT_TRUE(postMessage(&t, WM_VALUE_CHANGED, 7, -3));
  EXPECT_TRUE(postMessage(&t, WM_SELF_NOTIFY, 1, 0));
  // Extreme values check that both parameters pass through unchanged: wParam with every bit set
  // and the most negative lParam.
  EXPECT_TRUE(postMessage(&t, WM_TOOL_NOTIFY, ~std::uintptr_t(0), INTPTR_MIN));
  EXPECT_TRUE(t.received.empty());  // nothing before the loop runs

  // Run twice so that the message reposted while handling is also delivered, whichever pass picks
  // it up.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_EQ(t.received.size(), 4u);
  EXPECT_EQ(t.received[0].msg, WM_VALUE_CHANGED);
  EXPECT_EQ(t.received[0].wParam, 7u);
  EXPECT_EQ(t.received[0].lParam, -3);
  EXPECT_EQ(t.received[1].msg, WM_SELF_NOTIFY);
  EXPECT_EQ(t.received[2].msg, WM_TOOL_NOTIFY);
  EXPECT_EQ(t.received[2].wParam, ~std::uintptr_t(0));
  EXPECT_EQ(t.received[2].lParam, INTPTR_MIN);
  // The message posted while handling comes after those already queued.
  EXPECT_EQ(t.received[3].msg, WM_SELF_NOTIFY);
  EXPECT_EQ(t.received[3].wParam, 2u);
  // Pins the numeric values of the three message constants.
  EXPECT_EQ(WM_VALUE_CHANGED, 1124u);
  EXPECT_EQ(WM_SELF_NOTIFY, 1125u);
  EXPECT_EQ(WM_TOOL_NOTIFY, 1225u);
}

TEST(Messages, NothingArrivesWhenTheTargetIsGone) {
  std::vector<unsigned> log;
  auto* t = new LoggingTarget(log);
  // The handle, not the raw pointer, is what becomes null on delete; t is never touched after the
  // delete.
  HWND handle = t;
  postMessage(handle, WM_VALUE_CHANGED, 0, 0);
  postMessage(handle, WM_TOOL_NOTIFY, 0, 0);
  delete t;
  EXPECT_TRUE(handle.isNull());
  EXPECT_FALSE(postMessage(handle, WM_VALUE_CHANGED, 0, 0));
  // A send to a dead handle returns 0 and reaches no handler.
  EXPECT_EQ(sendMessage(handle, WM_VALUE_CHANGED, 1, 2), 0);
  EXPECT_FALSE(postMessage(nullptr, WM_VALUE_CHANGED, 0, 0));
  QCoreApplication::processEvents();
  EXPECT_TRUE(log.empty());

  // A child deleted with its parent loses its queued messages too.
  auto* parent = new QObject;
  auto* child = new LoggingTarget(log);
  child->setParent(parent);
  postMessage(child, WM_VALUE_CHANGED, 0, 0);
  delete parent;
  QCoreApplication::processEvents();
  EXPECT_TRUE(log.empty());
}

TEST(Messages, SendDeliversAtOnceAndReturnsTheResult) {
  std::vector<unsigned> log;
  LoggingTarget t(log);
  EXPECT_EQ(sendMessage(&t, WM_VALUE_CHANGED, 40, 2), 42);
  ASSERT_EQ(log.size(), 1u);  // delivered before sendMessage returned
  EXPECT_EQ(sendMessage(nullptr, WM_VALUE_CHANGED, 40, 2), 0);

  // An object that takes no messages: no result, no crash.
  QObject plain;
  // A QObject that is not a MessageTarget: send gives 0, post still reports true, and processing
  // the queue handles nothing.
  EXPECT_EQ(sendMessage(&plain, WM_VALUE_CHANGED, 40, 2), 0);
  EXPECT_TRUE(postMessage(&plain, WM_VALUE_CHANGED, 40, 2));
  QCoreApplication::processEvents();
}

TEST(Messages, PostFromAnotherThreadArrivesOnTheTargetsThread) {
  std::vector<unsigned> log;
  LoggingTarget t(log);
  std::thread worker([&] {
    for (unsigned i = 0; i < 100; ++i) postMessage(&t, WM_TOOL_NOTIFY, i, 0);
  });
  // Joined before the loop runs, so all 100 messages are queued and none has arrived; one
  // processEvents then delivers them on this thread in posting order.
  worker.join();
  EXPECT_TRUE(t.received.empty());
  QCoreApplication::processEvents();
  ASSERT_EQ(t.received.size(), 100u);
  for (unsigned i = 0; i < 100; ++i) EXPECT_EQ(t.received[i].wParam, i);
}
