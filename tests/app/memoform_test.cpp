/*
 * Tests the note editor that is laid over a schematic image. It opens at the note's rectangle,
 * shows the note's lines joined by line feeds, and writes the edited lines back into the caller's
 * vector only when it closes. It caps typed and pasted text at a character limit, yet keeps a
 * longer note read from a file. The fixture drives it through the main window: a click on a user
 * note opens it as the form's open component dialog, and activating another window closes it.
 */
#include "app/schematic/memoform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/globals.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

// Closed editors are freed by deferred delete; sending those posted events now lets a QPointer to
// the editor turn null inside the test.
void freeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Types the text as keys, a line feed as Return.
void typeLines(QWidget* w, const QString& text) {
  // "new\nlines" splits into two parts, so the keys sent are "new", Return, "lines".
  const QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    if (i) QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClicks(w, lines[i]);
  }
}

// The schematic image the note editor is laid over.
struct Owner {
  QWidget image;
  Owner() {
    // The image is placed away from the screen origin, so the checks show the editor's position is
    // mapped to global coordinates.
    image.setGeometry(100, 50, 400, 300);
    image.show();
  }
};

TEST(MemoForm, OpensOverTheNoteRectangleWithTheNotesLines) {
  Owner o;
  for (const std::vector<std::string>& lines : {std::vector<std::string>{"first", "", "third"}, {}}) {
    std::vector<std::string> text = lines;
    // As the expectation below shows, {10, 20, 130, 80} yields a 120 by 60 window at 10,20 inside
    // the image.
    QPointer<TMemoForm> m = new TMemoForm(&o.image, text, {10, 20, 130, 80});
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->geometry(), QRect(o.image.mapToGlobal(QPoint(10, 20)), QSize(120, 60)));
    EXPECT_EQ(m->memo->size(), QSize(120, 60));
    EXPECT_EQ(m->memo->toPlainText().toStdString(), lines.empty() ? "" : "first\n\nthird");
    EXPECT_EQ(m->memo->toolTip(), "Write text and click outside box when done");
    m->close();
    // Closing without typing leaves the caller's lines unchanged, the empty list included.
    EXPECT_EQ(text, lines);
    freeClosed();
    EXPECT_TRUE(m.isNull());
  }
}

TEST(MemoForm, LeavingWritesTheLinesBack) {
  struct Case {
    std::vector<std::string> lines;
    const char* typed;  // null: nothing typed
    std::vector<std::string> after;
  } cases[] = {
      // Untouched text goes back byte for byte, whatever its encoding.
      {{"caf\xe9", "x"}, nullptr, {"caf\xe9", "x"}},
      {{"old"}, "new\nlines", {"new", "lines"}},
      {{"old", "two"}, "", {}},
  };
  Owner o;
  for (const Case& c : cases) {
    std::vector<std::string> text = c.lines;
    auto* m = new TMemoForm(&o.image, text, {0, 0, 50, 50});
    if (c.typed) {
      m->memo->selectAll();
      // An empty typed string deletes the selection instead; the empty note comes back as no lines
      // at all, not as one empty line.
      if (*c.typed)
        typeLines(m->memo, c.typed);
      else
        QTest::keyClick(m->memo, Qt::Key_Delete);
    }
    EXPECT_EQ(text, c.lines) << "nothing is written before the window closes";
    m->close();
    EXPECT_EQ(text, c.after);
    freeClosed();
  }
}

TEST(MemoForm, TypingAndPastingStopAtThousandCharacters) {
  Owner o;
  // 995 characters plus nine typed ones: only "bcdef" fit. The paste at the start then adds
  // nothing, and the length stays at MAX_CHARS.
  std::vector<std::string> text{std::string(995, 'a')};
  auto* m = new TMemoForm(&o.image, text, {0, 0, 200, 200});
  m->memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(m->memo, "bcdefghij");
  EXPECT_TRUE(m->memo->toPlainText().toStdString() == std::string(995, 'a') + "bcdef");
  m->memo->moveCursor(QTextCursor::Start);
  m->memo->insertPlainText(QString(300, 'z'));
  EXPECT_EQ(m->memo->toPlainText().size(), TMemoForm::MAX_CHARS);
  m->close();
  ASSERT_EQ(text.size(), 1u);
  EXPECT_TRUE(text[0] == std::string(995, 'a') + "bcdef") << text[0].size();
  freeClosed();

  // A longer note read from a file is kept whole; it may shrink, never grow.
  text = {std::string(1200, 'x')};
  // 1200 characters: "y" is refused and Backspace removes an "x". The second "y" is refused too,
  // which leaves 1199 characters with no "y".
  m = new TMemoForm(&o.image, text, {0, 0, 200, 200});
  m->memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(m->memo, "y");
  QTest::keyClick(m->memo, Qt::Key_Backspace);
  QTest::keyClicks(m->memo, "y");
  m->close();
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].size(), 1199u);
  EXPECT_EQ(text[0].find('y'), std::string::npos);
  freeClosed();
}

// ---- from a note's click, through the main window -----------------------------

struct NoteClickTest : ::testing::Test {
  ShellEnv env;
  TTrevumMainForm form;
  Owner image;
  TUserNoteComponent* note = nullptr;

  NoteClickTest() {
    TGenFilter* p = form.currentProject;
    // Edit mode and the modified flag are cleared after the note is added, so the test can see the
    // click set modified in simulate mode.
    note = static_cast<TUserNoteComponent*>(createComponent(COMP_USER_NOTE, p));
    note->pt[0] = {10, 10};
    note->text = {"remember"};
    p->components->append(note);
    p->rebuildNetwork();
    p->editMode = false;
    p->modified = false;
  }
  QPoint inside() const {
    // The middle of the note's rectangle, used as a click point that falls inside it.
    const TRect r = note->noteRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(NoteClickTest, SimulateClickOpensTheEditorOverTheNoteOfTheCurrentPage) {
  const QPoint at = inside();
  note->page = 1;
  // With the note's page set to 1, the click is not taken and no dialog opens.
  EXPECT_FALSE(note->leftClick(&image.image, at.x(), at.y()));
  EXPECT_EQ(form.openComponentDialog, nullptr);
  note->page = 0;

  ASSERT_TRUE(note->rightClick(&image.image, at.x(), at.y()));
  EXPECT_TRUE(form.currentProject->modified) << "marked by the opening click";
  auto* m = dynamic_cast<TMemoForm*>(form.openComponentDialog.data());
  ASSERT_NE(m, nullptr);
  const TRect r = note->noteRect();
  EXPECT_EQ(m->geometry(),
            QRect(image.image.mapToGlobal(QPoint(r.left, r.top)), QSize(r.right - r.left, r.bottom - r.top)));
  EXPECT_EQ(m->memo->toPlainText(), "remember");
  QPointer<TMemoForm> open = m;

  // Another window activated: the text goes back and the editor is gone.
  m->memo->selectAll();
  QTest::keyClicks(m->memo, "done");
  // Activating another window, then processing events, is what closes the editor and writes its
  // text back.
  QWidget other;
  other.show();
  other.activateWindow();
  QCoreApplication::processEvents();
  EXPECT_EQ(note->text, std::vector<std::string>{"done"});
  EXPECT_EQ(form.openComponentDialog, nullptr);
  freeClosed();
  EXPECT_TRUE(open.isNull());
}

}  // namespace
}  // namespace trevum::testing
