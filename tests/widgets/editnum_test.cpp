/*
 * Tests TEditNum, a line edit bound with setRef to a double or an int, which shows the value
 * through a printf-style format, a scale and optionally 20log10. Text is committed with Return or
 * Enter, by leaving the box, or by arrow-key steps. Each commit is checked against the limits and
 * the box notifies the receiver set with setNotifyParent. EditForm puts a box and a second field
 * on an active window so the focus can leave. Its RecordingWindow stores a snapshot of the bound
 * variable each time a message arrives, which shows the write came before the notification.
 * Refused text brings back the old text and sets a refusal message in the box's refusal field, its
 * tooltip, the status bar and a tip.
 */
#include "widgets/editnum.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QToolTip>
#include <QMainWindow>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QTest>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "tests/common/windowdriver.h"
#include "widgets/controlfixture.h"
#include "widgets/placecontrols.h"

using namespace trevum;
using trevum::test::RecordingWindow;
using trevum::testing::waitFor;

namespace {

// The wParam the box sends with its WM_VALUE_CHANGED message; checked when a commit is accepted.
constexpr unsigned controlCode = 7;

// A box and a second field to move the focus to, on a shown, active window.
struct EditForm {
  QWidget form;
  // The box and the second field are children of form, so they are freed with it.
  TEditNum* box = new TEditNum(&form, "EditValue");
  QLineEdit* other = new QLineEdit(&form);
  RecordingWindow window;

  EditForm() {
    other->move(0, 40);
    // Focus changes reach only an active window; without this, leave() would not take the focus
    // off the box, and leaving would commit nothing.
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    // lParam -1 is what every accepted commit must carry back.
    box->setNotifyParent(&window, WM_VALUE_CHANGED, controlCode, -1);
  }
  // Typing goes through key events after clearing the box, so the text is entered as a user would
  // enter it.
  void type(const QString& text) {
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, text);
  }
  template <class T>
  void bind(T& v, const char* fmt, double min, double max, double small = 1, double large = 1, int mode = 0) {
    box->init(fmt, min, max, small, large, mode);
    box->setRef(&v);
  }
  void leave() { other->setFocus(); }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(box, k, m); }
  // Counts every message the box sent to the recorder.
  size_t sent() const { return window.received.size(); }
};

// The scale multiplies before formatting: 0.0047 x 1000 shows 4.700 and 2.2e-9 x 1e6 shows 0.0022.
// With decibels, 20log10(2) = 6.02 shows as "6.0 dB". With scale 0.5, 20 becomes 10 and then
// 20log10(10) = 20.00. So the scale is applied before the decibels.
TEST(EditNum, ShowsTheBoundValueThroughFormatScaleAndDecibels) {
  struct Case {
    const char* fmt;
    double scale;
    bool db;
    double value;
    const char* shown;
  } cases[] = {
      {"%2.3f", 1, false, 1.23456789, "1.235"},
      {"%2.3f", 1000, false, 0.0047, "4.700"},
      {"%g", 1e6, false, 2.2e-9, "0.0022"},
      {"%.1f dB", 1, true, 2.0, "6.0 dB"},
      {"%.2f", 0.5, true, 20.0, "20.00"},
  };
  for (const Case& c : cases) {
    EditForm f;
    double v = c.value;
    // init20Log10 takes limits of -60 to 20 dB and steps of 1 and 3 dB; the other boxes get
    // practically unbounded limits.
    if (c.db) f.box->init20Log10(c.fmt, -60, 20, 1, 3);
    else f.box->init(c.fmt, -1e100, 1e100, 1, 1, 0);
    f.box->setScale(c.scale);
    f.box->setRef(&v);
    EXPECT_EQ(f.box->text(), c.shown) << c.fmt;
    EXPECT_EQ(f.sent(), 0u) << "binding sends nothing";
  }
}

// The kept format is 19 characters long: "%.3f " plus the first 14 digits.
TEST(EditNum, FormatIsCutToNineteenCharacters) {
  TEditNum box;
  box.format("%.3f 12345678901234567890");
  EXPECT_EQ(box.fmt, "%.3f 12345678901234");
}

// The value stays exactly 1.23456789 and is not rounded to the shown 1.235, so untouched text is
// never read back.
TEST(EditNum, LeavingWithoutTypingWritesAndSendsNothing) {
  EditForm f;
  double v = 1.23456789;
  f.bind(v, "%2.3f", 0, 10);
  f.box->setFocus();
  f.leave();
  EXPECT_EQ(v, 1.23456789);
  EXPECT_EQ(f.sent(), 0u);
  EXPECT_EQ(f.box->text(), "1.235");
}

// Each typed text committed with Enter and by leaving the box: Enter always
// notifies an accepted value, leaving only when the variable changed.
TEST(EditNum, TypedTextIsReadScaledAndCheckedAgainstTheLimits) {
  // Every accepted case stores something other than the starting 1, so leaving also notifies. The
  // cases show the arithmetic: 4.7 with scale 1000 is 0.0047; an exponent bypasses the scale; 6 dB
  // is 10^0.3, divided by 2 under scale 2. Text, infinity, overflow, NaN and scale 0 are refused.
  struct Case {
    const char* what;
    double scale;
    bool db;
    double min, max;
    const char* typed;
    bool accepted;
    double stored;  // the variable after the commit (starts at 1)
  } cases[] = {
      {"divided by the scale", 1000, false, 0, 10, "4.7", true, 0.0047},
      {"an exponent is not scaled", 1000, false, 0, 10, "4.7e-3", true, 0.0047},
      {"capital exponent", 1000, false, 0, 10, "4.7E-3", true, 0.0047},
      {"decibels", 1, true, -60, 20, "6", true, std::pow(10.0, 0.3)},
      {"decibels then the scale", 2, true, -60, 20, "6", true, std::pow(10.0, 0.3) / 2},
      {"no number is refused where 0 is allowed", 1, false, 0, 10, "abc", false, 1},
      {"above the limit", 1, false, 0, 10, "10.5", false, 1},
      {"below the limit", 1, false, 0, 10, "-1", false, 1},
      {"decibels above the limit", 1, true, -60, 20, "21", false, 1},
      {"infinity", 1, false, -1e100, 1e100, "inf", false, 1},
      {"out of double range", 1, false, -1e100, 1e100, "1e400", false, 1},
      {"not a number", 1, false, -1e100, 1e100, "nan", false, 1},
      {"scale 0", 0, false, -1e100, 1e100, "3", false, 1},
  };
  // Each case runs twice, once committed with Enter and once by leaving.
  for (bool enter : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (enter ? " (Enter)" : " (leaving)"));
      EditForm f;
      double v = 1;
      if (c.db) f.box->init20Log10("%.2f", c.min, c.max, 1, 3);
      else f.box->init("%.4f", c.min, c.max, 1, 1, 0);
      f.box->setScale(c.scale);
      f.box->setRef(&v);
      QString before = f.box->text();
      // Captures v by reference, so each message records the variable's value at that moment.
      f.window.snapshot = [&] { return std::to_string(v); };
      f.type(c.typed);
      if (enter) f.key(Qt::Key_Return);
      else f.leave();
      EXPECT_NEAR(v, c.stored, 1e-12);
      // getValue follows the stored value after an acceptance and keeps 1 after a refusal.
      EXPECT_NEAR(f.box->getValue(), c.accepted ? c.stored : 1, 1e-12);
      if (!c.accepted) {
        EXPECT_EQ(f.box->text(), before) << "the old value is shown again";
      }
      ASSERT_EQ(f.sent(), c.accepted ? 1u : 0u);
      if (c.accepted) {
        EXPECT_EQ(f.window.received[0].msg, WM_VALUE_CHANGED);
        EXPECT_EQ(f.window.received[0].wParam, controlCode);
        EXPECT_EQ(f.window.received[0].lParam, -1);
        // seen[0] was taken while the message was handled, so it equal to the new value means the
        // write came first.
        EXPECT_EQ(f.window.seen[0], std::to_string(c.stored)) << "stored before the window hears of it";
      }
    }
  }
}

// A refused value says what the box takes, in the numbers and unit it shows,
// as the box's hint and on the window's status line.
TEST(EditNum, ARefusedValueShowsTheAllowedRangeAndUnit) {
  // The shown range is the limits times the scale: 20..20000 under 0.001 reads 0.02 to 20 kHz. For
  // exponent input the hint adds the model range, in a unit made by dropping the prefix the scale
  // matches: ms under 1000 gives s, kHz under 0.001 gives Hz, l under 1000 gives m³. 1000/44100
  // matches no prefix, so that range is unnamed, and scale 1 adds nothing.
  struct Case {
    const char* what;
    double min, max, scale;
    bool db;
    const char* unit;
    const char* typed;
    const char* hint;
  } cases[] = {
      {"hertz", 20, 20000, 1, false, "Hz", "30000", "Allowed: 20 to 20000 Hz"},
      {"shown in kilohertz", 20, 20000, 0.001, false, "kHz", "3000", "Allowed: 0.02 to 20 kHz"},
      // An exponent is read in the model's unit, not the one shown: the hint
      // says what that takes, in that unit where the shown one tells it.
      {"an exponent in a scaled field", 0, 0.01167, 1000, false, "ms", "5e-1",
       "Allowed: 0 to 11.67 ms; typed with an exponent: 0 to 0.01167 s"},
      {"an exponent in kilohertz", 20, 20000, 0.001, false, "kHz", "3e5",
       "Allowed: 0.02 to 20 kHz; typed with an exponent: 20 to 20000 Hz"},
      {"an exponent in litres", 1e-7, 0.1, 1000, false, "l", "1e3",
       "Allowed: 0.0001 to 100 l; typed with an exponent: 1e-07 to 0.1 m\u00b3"},
      // Milliseconds over samples at 44.1 kHz: the samples are not named.
      {"a scale that is no prefix of the unit", 0, 44100, 1000.0 / 44100, false, "ms", "1e9",
       "Allowed: 0 to 1000 ms; typed with an exponent: 0 to 44100"},
      {"an exponent where nothing is scaled", 20, 20000, 1, false, "Hz", "3e4", "Allowed: 20 to 20000 Hz"},
      {"points", 10, 1000, 1, false, "points", "5000", "Allowed: 10 to 1000 points"},
      {"decibels name their unit", -60, 20, 1, true, "", "21", "Allowed: -60 to 20 dB"},
      {"no unit", 0.5, 10, 1, false, "", "0.1", "Allowed: 0.5 to 10"},
      {"only a lower limit", 0, 1e100, 1, false, "ohm", "-1", "Allowed: 0 ohm or more"},
      {"only an upper limit", -1e100, 5, 1, false, "", "6", "Allowed: up to 5"},
      {"no limits", -1e100, 1e100, 1, false, "", "1e400", "Allowed: a finite number"},
  };
  for (bool enter : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (enter ? " (Enter)" : " (leaving)"));
      QMainWindow window;
      auto* box = new TEditNum(nullptr, "EditValue");
      auto* other = new QLineEdit;
      auto* middle = new QWidget;
      auto* rows = new QVBoxLayout(middle);
      rows->addWidget(box);
      rows->addWidget(other);
      window.setCentralWidget(middle);
      // statusBar() creates the bar if there is none, so the refusal has a status line to appear
      // on.
      window.statusBar();
      window.show();
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      // The start value must lie inside the limits: the minimum, or 1 when the minimum is negative
      // or the box shows decibels, where 1 is 0 dB.
      double v = c.db ? 1 : c.min < 0 ? 1 : c.min;
      if (c.db) box->init20Log10("%.2f", c.min, c.max, 1, 3);
      else box->init("%.4f", c.min, c.max, 1, 1, 0);
      box->setScale(c.scale);
      box->setUnit(c.unit);
      box->setRef(&v);
      const QString before = box->text();
      EXPECT_TRUE(box->refusal.empty());
      box->setFocus();
      // Selecting all makes the typed keys replace the shown value.
      box->selectAll();
      QTest::keyClicks(box, c.typed);
      if (enter) QTest::keyClick(box, Qt::Key_Return);
      else other->setFocus();
      EXPECT_EQ(box->text(), before);
      EXPECT_EQ(box->refusal, c.hint);
      EXPECT_EQ(box->toolTip().toStdString(), c.hint);
      EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), c.hint);
    }
  }
}

// Typed text is taken only when it is wholly one number, with blanks and the
// box's own unit around it: a box that shows kilohms over a value in ohms.
TEST(EditNum, OnlyTextThatIsWhollyANumberIsTaken) {
  // The box shows kilohms over a value held in ohms: the limits 0.1..1e6 read 0.0001 to 1000 kOhm.
  // The exponent range is in Ohm. A plain number out of range gets only the shown range, as "-5"
  // does; text that is not a number, or has an exponent, gets both ranges.
  const std::string allowed = "Allowed: 0.0001 to 1000 kOhm";
  const std::string exponent = "; typed with an exponent: 0.1 to 1e+06 Ohm";
  struct Case {
    const char* typed;
    bool taken;
    double stored;  // ohms; the box starts at 1000 (shown 1.000)
    std::string hint;
  } cases[] = {
      {"4.7", true, 4700, ""},
      {"  4.7  ", true, 4700, ""},
      {"+4.7", true, 4700, ""},
      {".5", true, 500, ""},
      {"4.7 kOhm", true, 4700, ""},
      {"4.7kOhm ", true, 4700, ""},
      // An exponent is read in ohms; typed with the unit it is read in the unit.
      {"4.7e3", true, 4700, ""},
      {"4.7E3", true, 4700, ""},
      {"4.7e-3 kOhm", true, 4.7, ""},
      {"abc", false, 1000, "Not a number. " + allowed + exponent},
      {"", false, 1000, "Not a number. " + allowed + exponent},
      {"k4.7", false, 1000, "Not a number. " + allowed + exponent},
      {"- 5", false, 1000, "Not a number. " + allowed + exponent},
      {"inf", false, 1000, "Not a number. " + allowed + exponent},
      {"4.7M", false, 1000, "Nothing but kOhm may follow the number. " + allowed + exponent},
      {"10k", false, 1000, "Nothing but kOhm may follow the number. " + allowed + exponent},
      {"4.7 Ohm", false, 1000, "Nothing but kOhm may follow the number. " + allowed + exponent},
      {"4.7 kohm", false, 1000, "Nothing but kOhm may follow the number. " + allowed + exponent},
      {"4.7 kOhm x", false, 1000, "Nothing but kOhm may follow the number. " + allowed + exponent},
      {"0x10", false, 1000, "Nothing but kOhm may follow the number. " + allowed + exponent},
      {"4,7", false, 1000, "Commas are not taken: a point is the decimal mark. " + allowed + exponent},
      {"1,000", false, 1000, "Commas are not taken: a point is the decimal mark. " + allowed + exponent},
      {",5", false, 1000, "Commas are not taken: a point is the decimal mark. " + allowed + exponent},
      {"-5", false, 1000, allowed},
      {"4.7e9", false, 1000, allowed + exponent},
  };
  for (bool enter : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("\"") + c.typed + (enter ? "\" Enter" : "\" leaving"));
      EditForm f;
      double v = 1000;
      // The scale is set after binding; the box starts at 1000 ohm, shown as 1.000.
      f.bind(v, "%1.3f", 0.1, 1e6);
      f.box->setScale(0.001);
      f.box->setUnit("kOhm");
      f.type(c.typed);
      if (enter) f.key(Qt::Key_Return);
      else f.leave();
      EXPECT_NEAR(v, c.stored, 1e-9);
      EXPECT_EQ(f.box->refusal, c.hint);
      EXPECT_EQ(f.sent(), c.taken ? 1u : 0u);
      if (!c.taken) {
        EXPECT_EQ(f.box->text(), "1.000") << "the old value is shown again";
        EXPECT_EQ(f.box->getValue(), 1000);
      }
    }
  }
}

// The box reads back the unit it shows, however it shows it: its format's
// text after the number, decibels, the label beside it.
TEST(EditNum, TheBoxesOwnUnitMayFollowTheNumber) {
  // The unit may come from the text after the number in the format, from the percent sign "%%",
  // from decibels, or from a label standing beside the box. Each typed form below is taken without
  // a refusal.
  struct Case {
    const char* what;
    const char* fmt;
    bool db;
    const char* label;
    const char* typed;
    double stored;
  } cases[] = {
      {"its own text read back", "%.1f Hz", false, nullptr, "50.0 Hz", 50},
      {"the format's unit typed", "%.1f Hz", false, nullptr, "60Hz", 60},
      {"a percent sign", "%.1f%%", false, nullptr, "12.5%", 12.5},
      {"decibels", "%.1f", true, nullptr, "6 dB", std::pow(10.0, 0.3)},
      {"the label beside it", "%.2f", false, "ohm", "8 ohm", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditForm f;
    double v = 1;
    if (c.db) f.box->init20Log10(c.fmt, -60, 20, 1, 3);
    else f.box->init(c.fmt, 0, 100, 1, 1, 0);
    f.box->setRef(&v);
    if (c.label) {
      // The label is placed just right of the box, on the same row, as a form lays out a unit.
      f.box->setGeometry(0, 0, 60, 22);
      auto* unit = new QLabel(c.label, &f.form);
      unit->setGeometry(64, 0, 30, 22);
      unit->show();
    }
    f.type(c.typed);
    f.key(Qt::Key_Return);
    EXPECT_NEAR(v, c.stored, 1e-12);
    EXPECT_EQ(f.box->refusal, "");
  }
}

// A refused value names the unit the window shows beside the box, whichever
// way the window made it, and Tab tells it as Enter does: the tip stays up
// after the focus moved on.
TEST(EditNum, ARefusalNamesTheUnitBesideTheBoxOnEnterAndTab) {
  using Make = std::function<TEditNum*(QWidget&)>;
  // Builds the box through controls::field from a record, so the unit label is the one that call
  // creates.
  const auto record = [](const char* unit, double min, double max) {
    return [=](QWidget& w) {
      return controls::field(&w, {.name = "fc", .caption = "fc", .unit = unit, .format = "%1.1f", .min = min,
                                  .max = max, .place = {.x = 40, .y = 10, .width = 60, .captionX = 4}},
                             nullptr);
    };
  };
  // Label, box and what stands right of it, in one grid row.
  const auto row = [](std::vector<const char*> after) {
    // Caption, box, then a label for each text or, for nullptr, another box. The stretch after the
    // last column keeps them packed to the left.
    return [=](QWidget& w) {
      auto* grid = new QGridLayout(&w);
      grid->addWidget(new QLabel("Z"), 0, 0);
      auto* box = new TEditNum(nullptr, "Z");
      box->init("%2.2f", 0.1, 1000, 1, 1, 0);
      grid->addWidget(box, 0, 1);
      int col = 2;
      for (const char* text : after) {
        if (text) grid->addWidget(new QLabel(text), 0, col++);
        else grid->addWidget(new TEditNum, 0, col++);
      }
      grid->setColumnStretch(col, 1);
      return box;
    };
  };
  struct Case {
    const char* what;
    Make make;
    const char* typed;
    const char* hint;
  } cases[] = {
      {"made from its record", record("Hz", 2, 20000), "30000", "Allowed: 2 to 20000 Hz"},
      {"its unit label changed with the scale",
       [&](QWidget& w) {
         // The label is renamed after the scale change; the hint shows kHz, so the unit is read
         // from the label when the refusal happens.
         TEditNum* box = record("Hz", 20, 20000)(w);
         box->setScale(0.001);
         for (QLabel* l : w.findChildren<QLabel*>())
           if (l->text() == "Hz") l->setText("kHz");
         return box;
       },
       "30", "Allowed: 0.02 to 20 kHz"},
      {"laid out in a row", row({"ohm"}), "0", "Allowed: 0.1 to 1000 ohm"},
      {"the next field's caption is no unit", row({"Q", nullptr}), "2000", "Allowed: 0.1 to 1000"},
      {"a long text is no unit", row({"Nominal load impedance"}), "2000", "Allowed: 0.1 to 1000"},
  };
  for (bool enter : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (enter ? " (Enter)" : " (Tab)"));
      QWidget window;
      window.resize(400, 60);
      TEditNum* box = c.make(window);
      // Starting at the minimum keeps the value inside the limits; the end of the case checks it
      // was not moved.
      double v = box->minValue;
      box->setRef(&v);
      auto* next = new QLineEdit(&window);
      next->move(0, 36);
      window.show();
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      // Hides any tip left from an earlier pass, so a visible tip below must come from this
      // refusal.
      QToolTip::hideText();
      const QString before = box->text();
      box->setFocus();
      box->selectAll();
      QTest::keyClicks(box, c.typed);
      // Tab commits and moves the focus, yet the tip has to appear all the same.
      QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Tab);
      if (!enter) {
        EXPECT_NE(QApplication::focusWidget(), box) << "Tab moves on";
      }
      EXPECT_EQ(box->text(), before);
      EXPECT_EQ(box->refusal, c.hint);
      EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000));
      EXPECT_EQ(QToolTip::text().toStdString(), c.hint);
      EXPECT_EQ(v, box->minValue);
    }
  }
  // The last tip is hidden so it cannot count in later tests.
  QToolTip::hideText();
}

// The next value taken, typed or stepped, ends a refusal: its tip goes, and
// the box's own hint and an empty status line are back.
TEST(EditNum, ARefusalEndsWithTheNextValueTaken) {
  // The three ways a value can be taken after a refusal: typed and Enter, an arrow step, typed and
  // left. Each must change v from 2.
  struct Case {
    const char* what;
    std::function<void(TEditNum*, QLineEdit*)> take;
  } cases[] = {
      {"typed and Enter", [](TEditNum* box, QLineEdit*) {
         box->setText("5");
         QTest::keyClick(box, Qt::Key_Return);
       }},
      {"an arrow step", [](TEditNum* box, QLineEdit*) { QTest::keyClick(box, Qt::Key_Up); }},
      {"typed and left", [](TEditNum* box, QLineEdit* other) {
         box->setText("5");
         other->setFocus();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QMainWindow window;
    auto* middle = new QWidget;
    auto* rows = new QVBoxLayout(middle);
    auto* box = new TEditNum(nullptr, "fs");
    auto* other = new QLineEdit;
    rows->addWidget(box);
    rows->addWidget(other);
    window.setCentralWidget(middle);
    window.statusBar();
    double v = 2;
    box->init("%.1f", 1, 10, 1, 1, 0);
    box->setUnit("Hz");
    box->setRef(&v);
    // The box's own hint, which has to return once the refusal ends.
    box->setToolTip("Sample rate");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QToolTip::hideText();
    box->setFocus();
    box->setText("abc");
    QTest::keyClick(box, Qt::Key_Return);
    // "abc" is not a number; the quoted range is 1 to 10 Hz from init and setUnit.
    const std::string refused = "Not a number. Allowed: 1 to 10 Hz";
    ASSERT_TRUE(waitFor("the refusal tip", [] { return QToolTip::isVisible(); }));
    ASSERT_EQ(QToolTip::text().toStdString(), refused);
    ASSERT_EQ(box->toolTip().toStdString(), refused);

    c.take(box, other);
    EXPECT_NE(v, 2);
    EXPECT_EQ(box->refusal, "");
    EXPECT_EQ(box->toolTip().toStdString(), "Sample rate");
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "");
    // A tip left alone stays ten seconds; one told to go leaves after a
    // fraction of one, so a busy machine still sees it gone well before.
    EXPECT_TRUE(waitFor("the refusal tip to go", [] { return !QToolTip::isVisible(); }, 8000));
  }
}

TEST(EditNum, EnterNotifiesEvenWhenNothingChangedLeavingDoesNot) {
  EditForm f;
  double v = 2;
  f.bind(v, "%.1f", 0, 10);
  f.type("2.0");
  // Key_Enter and Key_Return both commit; here the same value 2.0 still notifies.
  f.key(Qt::Key_Enter);  // the keypad's Enter
  EXPECT_EQ(f.sent(), 1u);
  // Leaving compares at the shown precision, so v stays exactly 2.0 and nothing is sent.
  f.type("2.04");  // shown as 2.0: the same value at the box's precision
  f.leave();
  EXPECT_EQ(v, 2.0);
  EXPECT_EQ(f.sent(), 1u);
}

TEST(EditNum, AContextMenuOpeningDoesNotLeaveTheBox) {
  EditForm f;
  double v = 1;
  f.bind(v, "%.1f", 0, 10);
  f.type("4");
  // A focus-out caused by a popup, as when a context menu opens, does not commit; the typed 4
  // stays in the box until the real leave.
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(f.box, &popup);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(f.box->text(), "4");
  f.leave();
  EXPECT_EQ(v, 4);
  EXPECT_EQ(f.sent(), 1u);
}

// The add mode steps by 0.5 and the multiply mode by 1.1, both with a large step of 10. So 5 - 10
// clamps to 0, 5 x 10 = 50 and 5 / 10 = 0.5. With a lower limit of 1, 0.5 clamps to 1. The decibel
// boxes step by 1 or 3 dB, multiplying by 10^(1/20) or dividing by 10^(3/20).
TEST(EditNum, ArrowKeysStepByMode) {
  const double dB1 = std::pow(10.0, 0.05), dB3 = std::pow(10.0, 0.15);
  struct Case {
    const char* what;
    int mode;
    bool db;
    double min, max;
    double start;
    Qt::Key key;
    bool ctrl;
    double after;
  } cases[] = {
      {"add", 0, false, 0, 100, 5, Qt::Key_Up, false, 5.5},
      {"subtract", 0, false, 0, 100, 5, Qt::Key_Down, false, 4.5},
      {"add the large step", 0, false, 0, 100, 5, Qt::Key_Up, true, 15},
      {"subtract the large step down to the limit", 0, false, 0, 100, 5, Qt::Key_Down, true, 0},
      {"multiply", 1, false, 0, 100, 5, Qt::Key_Up, false, 5 * 1.1},
      {"divide", 1, false, 0, 100, 5, Qt::Key_Down, false, 5 / 1.1},
      {"multiply by the large step", 1, false, 0, 100, 5, Qt::Key_Up, true, 50},
      {"divide by the large step", 1, false, 0, 100, 5, Qt::Key_Down, true, 0.5},
      {"any other mode multiplies", 2, false, 0, 100, 5, Qt::Key_Up, false, 5 * 1.1},
      {"clamped to the upper limit", 0, false, 0, 5.2, 5, Qt::Key_Up, false, 5.2},
      {"at the upper limit stays", 0, false, 0, 5, 5, Qt::Key_Up, false, 5},
      {"clamped to the lower limit", 1, false, 1, 100, 5, Qt::Key_Down, true, 1},
      {"one decibel up", 1, true, -60, 20, 2, Qt::Key_Up, false, 2 * dB1},
      {"three decibels down", 1, true, -60, 20, 2, Qt::Key_Down, true, 2 / dB3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditForm f;
    double v = c.start;
    // The small step depends on the mode: 0.5 for adding, 1.1 for multiplying.
    double small = c.mode == 0 ? 0.5 : 1.1;
    if (c.db) f.box->init20Log10("%.3f", c.min, c.max, 1, 3);
    else f.box->init("%.6f", c.min, c.max, small, 10, c.mode);
    f.box->setRef(&v);
    f.box->setFocus();
    f.key(c.key, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_NEAR(v, c.after, 1e-12);
    EXPECT_NEAR(f.box->getValue(), c.after, 1e-12);
    EXPECT_EQ(f.sent(), 1u) << "every step notifies, even one that changed nothing";
  }
}

TEST(EditNum, OtherKeysOnlyEdit) {
  EditForm f;
  double v = 1;
  f.bind(v, "%.1f", 0, 10);
  f.box->setFocus();
  // end(false) moves the cursor to the end without selecting, so the 5 is appended to 1.0; PageUp
  // neither edits nor commits.
  f.box->end(false);
  QTest::keyClick(f.box, Qt::Key_5);
  QTest::keyClick(f.box, Qt::Key_PageUp);
  EXPECT_EQ(f.box->text(), "1.05");
  EXPECT_EQ(v, 1);
  EXPECT_EQ(f.sent(), 0u);
}

TEST(EditNum, IntegerStoresTheNearestValueInsideTheIntRange) {
  {
    EditForm f;
    int n = 3;
    // A step of 0.4 from 3: the box holds 3.4 and the int gets the nearest value, 3. The second
    // step reaches 3.8, which rounds to 4. Both steps notify.
    f.bind(n, "%.1f", -1e100, 1e100, 0.4);
    f.box->setFocus();
    f.key(Qt::Key_Up);
    EXPECT_EQ(n, 3);
    f.key(Qt::Key_Up);
    EXPECT_EQ(f.box->text(), "3.8");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(f.sent(), 2u);
  }
  struct Case {
    const char* typed;
    int stored;
  } cases[] = {
      {"2.5", 3}, {"2.49", 2}, {"-2.7", -3}, {"-2.3", -2}, {"-0.4", 0},
      {"1e20", INT_MAX}, {"-1e20", INT_MIN}, {"2147483647.4", INT_MAX}, {"-2147483648", INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EditForm f;
    int n = 1;
    f.bind(n, "%g", -1e100, 1e100);
    f.type(c.typed);
    f.leave();
    EXPECT_EQ(n, c.stored);
    EXPECT_EQ(f.sent(), 1u);
  }
}

TEST(EditNum, ProgramChangesSendNothing) {
  EditForm f;
  double d = 1.5;
  int n = 7;
  f.bind(d, "%.2f", 0, 10);
  EXPECT_EQ(f.box->text(), "1.50");
  // With both an int and a double bound, the box shows the int; setValue below changes only the
  // text, not either variable.
  f.box->setRef(&n);
  EXPECT_EQ(f.box->text(), "7.00") << "the integer wins when both are bound";
  f.box->setValue(4.25);
  EXPECT_EQ(f.box->text(), "4.25");
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(n, 7);
  d = 2;
  // Unbinding the int brings the double back, now 2.
  f.box->setRef(static_cast<int*>(nullptr));
  EXPECT_EQ(f.box->text(), "2.00");
  f.box->modifyToLimits();
  EXPECT_EQ(f.sent(), 0u);
}

TEST(EditNum, UnboundOrWithoutReceiverCommitsSafely) {
  EditForm f;
  // No variable is bound; a step up from the box's own value gives 1 and still notifies.
  f.box->init("%.1f", 0, 10, 1, 1, 0);
  f.box->setFocus();
  f.key(Qt::Key_Up);
  EXPECT_EQ(f.box->getValue(), 1);
  EXPECT_EQ(f.sent(), 1u);
  // With a null receiver the commit still takes the value, 4, and sends nothing.
  f.box->setNotifyParent(nullptr, WM_VALUE_CHANGED, 0, 0);
  f.type("4");
  f.key(Qt::Key_Return);
  EXPECT_EQ(f.box->getValue(), 4);
  {
    auto gone = std::make_unique<RecordingWindow>();
    f.box->setNotifyParent(gone.get(), WM_VALUE_CHANGED, 0, 0);
  }
  f.key(Qt::Key_Up);  // the window was deleted: the guarded handle is empty
  EXPECT_EQ(f.box->getValue(), 5);
}

TEST(EditNum, TextsOfExtremeValuesReadBackSafely) {
  {
    // 20log10(0) shows "-inf", which reads back as no value inside the limits.
    EditForm f;
    double v = 0;
    // 20log10(0) is negative infinity: neither Return nor leaving stores anything or sends
    // anything.
    f.box->init20Log10("%.1f", -60, 20, 1, 3);
    f.box->setRef(&v);
    EXPECT_EQ(f.box->text(), "-inf");
    f.box->setFocus();
    f.key(Qt::Key_Return);
    f.leave();
    EXPECT_EQ(v, 0);
    EXPECT_EQ(f.sent(), 0u);
  }
  {
    // "%f" near the default limits prints over a hundred characters, all read back.
    EditForm f;
    // No init: the value -1e100 printed with "%f" is over a hundred digits long, yet Return reads
    // it back exactly and notifies once.
    double v = -1e100;
    f.box->setRef(&v);
    EXPECT_GT(f.box->text().size(), 100);
    f.box->setFocus();
    f.key(Qt::Key_Return);
    EXPECT_EQ(v, -1e100);
    EXPECT_EQ(f.box->getValue(), -1e100);
    EXPECT_EQ(f.sent(), 1u);
  }
}

}  // namespace
