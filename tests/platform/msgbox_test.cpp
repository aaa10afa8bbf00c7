/*
 * Tests messageBox and promptLine through their replaceable handlers. ScriptedMessageBoxes and
 * ScriptedPrompts each install a handler while alive, answer from a queue and record every call.
 * Once the queue is empty they answer as if there were no handler: the box's default button, or
 * the prompt's default text. Handlers nest, so destroying a scripted object puts back the handler
 * it replaced, and setMessageBoxHandler returns the previous handler for restoring by hand.
 */
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "platform/prompt.h"

using namespace trevum;

TEST(MessageBoxes, ScriptedBoxesRecordAndAnswerFromTheQueueThenWithTheDefault) {
  ScriptedMessageBoxes boxes;
  boxes.queue(IDNO);
  boxes.queue(IDCANCEL);
  EXPECT_EQ(messageBox("Save changes?", "Trevum", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(messageBox("Really?", "Confirm", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(messageBox("Overwrite?", "Trevum", MB_YESNO | MB_ICONWARNING), IDYES);  // queue empty
  // MB_OK with nothing queued gives IDOK, the default of a one-button box, and an empty caption is
  // recorded as empty.
  EXPECT_EQ(messageBox("Done", "", MB_OK), IDOK);

  const auto& c = boxes.calls();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].text, "Save changes?");
  EXPECT_EQ(c[0].caption, "Trevum");
  EXPECT_EQ(c[0].flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(c[0].answer, IDNO);
  EXPECT_EQ(c[1].answer, IDCANCEL);
  EXPECT_EQ(c[2].flags, unsigned(MB_YESNO | MB_ICONWARNING));
  EXPECT_EQ(c[2].answer, IDYES);
  EXPECT_EQ(c[3].caption, "");
  EXPECT_EQ(c[3].answer, IDOK);

  boxes.queue(IDNO);
  boxes.clear();  // forgets the calls and the queued answers
  EXPECT_TRUE(boxes.calls().empty());
  // With the queue cleared, the default answer comes back, IDYES for MB_YESNO.
  EXPECT_EQ(messageBox("x", "y", MB_YESNO), IDYES);
}

TEST(MessageBoxes, DefaultAnswerIsTheFirstButton) {
  struct Case {
    unsigned flags;
    int answer;
  };
  // Only the button set and MB_DEFBUTTON2 decide the answer; icon flags change nothing, so
  // MB_YESNOCANCEL | MB_ICONWARNING still gives IDYES.
  const Case cases[] = {
      {MB_OK, IDOK},         {MB_OK | MB_ICONERROR, IDOK},         {MB_OKCANCEL, IDOK},
      {MB_YESNO, IDYES},     {MB_YESNO | MB_ICONQUESTION, IDYES},  {MB_YESNOCANCEL | MB_ICONWARNING, IDYES},
      {MB_RETRYCANCEL, IDRETRY},
      // Unless the second button is made the default.
      {MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, IDCANCEL}, {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO}, {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
  };
  // The flags are printed on failure to show which case failed.
  for (const Case& c : cases) EXPECT_EQ(defaultAnswer(c.flags), c.answer) << c.flags;

  // With no handler at all a box answers with its first button.
  MessageBoxHandler previous = setMessageBoxHandler({});
  int a = messageBox("t", "c", MB_YESNOCANCEL);
  int b = messageBox("t", "c", MB_OKCANCEL);
  setMessageBoxHandler(std::move(previous));
  EXPECT_EQ(a, IDYES);
  EXPECT_EQ(b, IDOK);
}

TEST(MessageBoxes, NestedHandlersRestoreInOrder) {
  ScriptedMessageBoxes outer;
  outer.queue(IDNO);
  {
    ScriptedMessageBoxes inner;
    inner.queue(IDCANCEL);
    // The innermost handler wins; the outer one neither answers nor records.
    EXPECT_EQ(messageBox("inner", "c", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(inner.calls().size(), 1u);
    EXPECT_TRUE(outer.calls().empty());
  }
  EXPECT_EQ(messageBox("outer", "c", MB_YESNO), IDNO);  // the outer queue was left untouched
  ASSERT_EQ(outer.calls().size(), 1u);
  EXPECT_EQ(outer.calls()[0].text, "outer");

  // A handler that swaps handlers while it runs is kept alive until it returns.
  int seen = 0;
  const std::string tag(64, 't');  // a capture too big to be stored inside std::function
  MessageBoxHandler before = setMessageBoxHandler([&seen, tag](const MessageBoxCall& c) {
    // Replaces the running handler from inside it; from the next box on, the answer is IDCANCEL.
    setMessageBoxHandler([](const MessageBoxCall&) { return int(IDCANCEL); });
    seen = int(tag.size() + c.text.size());  // the closure must still be alive here
    return int(IDNO);
  });
  EXPECT_EQ(messageBox("abc", "c", MB_YESNO), IDNO);
  EXPECT_EQ(seen, 64 + 3);
  EXPECT_EQ(messageBox("abc", "c", MB_YESNO), IDCANCEL);
  // Restoring before reinstates outer's handler; its queue is spent, so "back" gets the default
  // IDOK and becomes outer's second recorded call.
  setMessageBoxHandler(std::move(before));
  EXPECT_EQ(messageBox("back", "c", MB_OK), IDOK);
  EXPECT_EQ(outer.calls().size(), 2u);
}

TEST(Prompts, ScriptedPromptsRecordAndAnswerFromTheQueueThenWithTheDefault) {
  {
    ScriptedPrompts prompts;
    // Queued answers may be text, an empty string (accepted but blank) or nullopt (cancelled).
    prompts.queue(std::string("woofer"));
    prompts.queue(std::nullopt);
    prompts.queue(std::string());
    EXPECT_EQ(promptLine("Paste graph", "Enter a name", "Nameless"), "woofer");
    EXPECT_EQ(promptLine("Paste graph", "Enter a name", "Nameless"), std::nullopt);  // cancelled
    EXPECT_EQ(promptLine("Paste graph", "Enter a name", "Nameless"), "");
    EXPECT_EQ(promptLine("C", "P", "default"), "default");  // queue empty
    const auto& c = prompts.calls();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].caption, "Paste graph");
    EXPECT_EQ(c[0].prompt, "Enter a name");
    EXPECT_EQ(c[0].defaultText, "Nameless");
    EXPECT_EQ(c[1].answer, std::nullopt);
    // An answer taken from the default text is recorded like a queued one.
    EXPECT_EQ(c[3].answer, "default");
  }
  // Without a handler the default text is accepted.
  EXPECT_EQ(promptLine("C", "P", "as given"), "as given");
}
