// The plots' dialogs: the pen dialog edits a curve's pen in place, the
// call-out editor the call-out text; each change asks for a redraw.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <string>

#include "app/graphs/callout.h"
#include "app/graphs/pencolorstylewidth.h"
#include "model/genfilter.h"
#include "model/mainformbase.h"
#include "platform/dialogs.h"
#include "plot/plothooks.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/editnum.h"

namespace trevum::testing {
namespace {

// The redraw requests that reached the notify window so far.
int redraws(MessageTarget& t) {
  QCoreApplication::sendPostedEvents();
  int n = 0;
  for (const auto& m : t.received) n += m.msg == WM_VALUE_CHANGED && m.wParam == UPDATE_GRAPHS;
  t.received.clear();
  return n;
}

void typeWidth(TPenColorStyleWidth& d, const char* text) { typeInto(d.penWidth, text); }

TEST(PenDialog, StyleListFollowsTheWidth) {
  MessageTarget notify;
  TPen pen{clBlue, psDot, 3};
  TPenColorStyleWidth d(nullptr, &notify, &pen);
  EXPECT_EQ(d.windowTitle(), "Pen");
  EXPECT_EQ(d.penWidth->text(), "3");
  EXPECT_EQ(d.penStyleCombo->currentText(), "Solid");
  EXPECT_FALSE(d.penStyleCombo->isEnabled());

  typeWidth(d, "1");
  EXPECT_EQ(pen.width, 1);
  EXPECT_EQ(pen.style, psDot);  // shown as solid, never changed
  EXPECT_EQ(d.penStyleCombo->currentText(), "Dot");
  EXPECT_TRUE(d.penStyleCombo->isEnabled());
  EXPECT_EQ(redraws(notify), 1);

  // The user's choice in the list sets the style.
  d.penStyleCombo->setCurrentIndex(3);
  emit d.penStyleCombo->activated(3);
  EXPECT_EQ(pen.style, psDashDot);
  EXPECT_EQ(redraws(notify), 1);

  typeWidth(d, "2");
  EXPECT_EQ(pen.width, 2);
  EXPECT_EQ(d.penStyleCombo->currentText(), "Solid");
  EXPECT_FALSE(d.penStyleCombo->isEnabled());
  EXPECT_EQ(pen.style, psDashDot);
}

TEST(PenDialog, WidthsOutsideOneToTenAreRefused) {
  MessageTarget notify;
  TPen pen{clBlack, psSolid, 4};
  TPenColorStyleWidth d(nullptr, &notify, &pen);
  for (const char* typed : {"0", "11", "-1", "x"}) {
    typeWidth(d, typed);
    EXPECT_EQ(pen.width, 4) << typed;
    EXPECT_EQ(d.penWidth->text(), "4") << typed;
  }
  EXPECT_EQ(redraws(notify), 0);
  typeWidth(d, "10");
  EXPECT_EQ(pen.width, 10);
  EXPECT_EQ(redraws(notify), 1);
}

TEST(PenDialog, ColourChosenOrCancelled) {
  MessageTarget notify;
  TPen pen{clBlack, psSolid, 1};
  TPenColorStyleWidth d(nullptr, &notify, &pen);
  ScriptedDialogs dialogs;
  dialogs.queueColor(std::nullopt);
  dialogs.queueColor(clRed);

  d.penColorBtn->click();
  ASSERT_EQ(dialogs.colorCalls().size(), 1u);
  EXPECT_EQ(dialogs.colorCalls()[0].initial, clBlack);
  EXPECT_EQ(pen.color, clBlack);
  EXPECT_EQ(redraws(notify), 1);  // cancelled, still redrawn

  d.penColorBtn->click();
  EXPECT_EQ(pen.color, clRed);
  EXPECT_EQ(redraws(notify), 1);
  // The glyph: a silver frame and a line in the pen across its middle.
  const QImage& g = d.glyph;
  EXPECT_EQ(g.size(), d.penColorBtn->size() - QSize(10, 10));
  EXPECT_EQ(g.pixelColor(0, 0), QColor(192, 192, 192));
  EXPECT_EQ(g.pixelColor(g.width() / 2, g.height() / 2), QColor(255, 0, 0));
  EXPECT_EQ(g.pixelColor(g.width() / 2, 2), QColor(Qt::white));
}

TEST(PenDialog, ClosesWhenLeftButNotUnderItsColourDialog) {
  MessageTarget notify;
  TPen pen{clBlack, psSolid, 1};
  TPenColorStyleWidth d(nullptr, &notify, &pen);
  d.show();
  d.activateWindow();
  QApplication::processEvents();
  QWidget other;

  // Another window takes the activation while the colour dialog is open.
  setColorDialogHandler([&](const ColorDialogCall&) -> std::optional<TColor> {
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    QEvent leave(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&d, &leave);
    return std::nullopt;
  });
  d.penColorBtnClick();
  setColorDialogHandler({});
  EXPECT_TRUE(d.isVisible());

  // Leaving it otherwise commits the typed width and closes it.
  d.penWidth->setText("6");
  QEvent leave(QEvent::ActivationChange);
  QCoreApplication::sendEvent(&d, &leave);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(pen.width, 6);
}

TEST(CallOut, TrailingBlanksAndLineBreaksAreDropped) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Note  \r\n\r\n", "Note"}, {"", ""}, {" \r\n ", ""}, {" x", " x"}, {"a\r\n b\n\r", "a\r\n b"}};
  for (const Case& k : cases) {
    char buf[32];
    std::strcpy(buf, k.in);
    TCallOut::trimTrailing(buf);
    EXPECT_STREQ(buf, k.out) << k.in;
  }
}

TEST(CallOut, EditsTheTextInPlace) {
  MessageTarget notify;
  char text[TGenFilter::CALLOUT_TEXT_SIZE]{};
  std::strcpy(text, "first\r\nsecond");
  TCallOut d(nullptr, &notify, text);
  EXPECT_EQ(d.windowTitle(), "Callout text");
  EXPECT_EQ(d.memo->document()->blockCount(), 2);
  EXPECT_EQ(d.memo->toPlainText(), "first\nsecond");

  d.show();
  d.memo->setPlainText("Note  \n\n");
  d.close();
  EXPECT_STREQ(text, "Note");
  EXPECT_EQ(redraws(notify), 1);

  // Lines are joined with CR LF; the memo and the buffer take 999 characters.
  TCallOut longer(nullptr, &notify, text);
  longer.show();
  longer.memo->setPlainText(QString("a\nb") + QString(1500, 'x'));
  EXPECT_EQ(longer.memo->toPlainText().size(), TCallOut::MAX_TEXT);
  longer.close();
  EXPECT_EQ(std::strlen(text), std::size_t(TCallOut::MAX_TEXT));
  EXPECT_EQ(std::string(text, 4), "a\r\nb");
  EXPECT_EQ(redraws(notify), 1);
}

TEST(PlotDialogs, TheMainWindowRegistersThemAsThePlotsHooks) {
  setPenDialogHook({});
  setCallOutHook({});
  ShellEnv env;
  TTrevumMainForm form;
  MessageTarget notify;
  TPen pen{clBlack, psSolid, 2};
  char text[TGenFilter::CALLOUT_TEXT_SIZE] = "x \r\n";
  // Each opens modally; the first event of its loop closes it.
  auto closeModal = [] {
    QTimer::singleShot(0, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
  };
  TPlotDialogRequest pr;
  pr.owner = &form;
  pr.notifyWindow = &notify;
  pr.pen = &pen;
  closeModal();
  EXPECT_TRUE(openPenDialog(pr));
  TPlotDialogRequest cr;
  cr.owner = &form;
  cr.notifyWindow = &notify;
  cr.text = text;
  cr.textSize = sizeof text;
  closeModal();
  EXPECT_TRUE(openCallOutEditor(cr));
  EXPECT_STREQ(text, "x");
  EXPECT_EQ(redraws(notify), 1);
  setPenDialogHook({});
  setCallOutHook({});
}

}  // namespace
}  // namespace trevum::testing
