// Where controls::field puts a record's caption and unit, and the makers
// that notify or hold pages.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

using namespace trevum;

namespace {

// The labels under `parent` by text.
QLabel* labelWithText(QWidget& parent, const char* text) {
  for (QLabel* l : parent.findChildren<QLabel*>())
    if (l->text() == text) return l;
  return nullptr;
}

TEST(FieldPlace, CaptionAndUnitStandWhereThePlaceSays) {
  struct Case {
    const char* what;
    TFieldPlace place;
    QRect field, caption, unit;
    // Labels without a width keep no size of their own: Qt fits them to the text.
    bool sized;
  };
  const Case cases[] = {
      // A height given for another font grows to a line of this one.
      {"sized to the text", {.x = 50, .y = 18, .width = 70, .height = 21, .captionX = 6}, {50, 18, 70, 22},
       {6, 22, 0, 0}, {124, 22, 0, 0}, false},
      {"boxes of their own",
       {.x = 34, .y = 44, .width = 64, .height = 22, .captionX = 8, .labelTop = 3, .labelHeight = 16,
        .captionWidth = 24, .unitWidth = 30, .unitGap = 6},
       {34, 44, 64, 22}, {8, 47, 24, 16}, {104, 47, 30, 16}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget form;
    MessageTarget window;
    TFieldRecord r{.name = "dX", .caption = "dX", .unit = "mm", .format = "%2.1f", .scale = 1000, .code = 4,
                   .place = c.place};
    TEditNum* e = controls::field(&form, r, &window);
    EXPECT_EQ(e->geometry(), c.field);
    QLabel* caption = labelWithText(form, "dX");
    QLabel* unit = labelWithText(form, "mm");
    ASSERT_TRUE(caption && unit);
    EXPECT_EQ(caption->pos(), c.caption.topLeft());
    EXPECT_EQ(unit->pos(), c.unit.topLeft());
    EXPECT_EQ(caption->testAttribute(Qt::WA_Resized), c.sized);
    if (c.sized) {
      EXPECT_EQ(caption->geometry(), c.caption);
      EXPECT_EQ(unit->geometry(), c.unit);
    }
    e->notifyParent();
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(window.received[0].wParam, 4u);
  }
}

// A caption whose text in this font would reach its field moves the field,
// and its unit with it, right; one that ends short of it moves nothing.
TEST(FieldPlace, AWideCaptionMovesItsFieldRight) {
  for (const int fieldX : {60, 150}) {
    SCOPED_TRACE(fieldX);
    QWidget form;
    TFieldRecord r{.name = "loss", .caption = "Loss factor", .unit = "mm",
                   .place = {.x = fieldX, .y = 4, .width = 50, .captionX = 4}};
    TEditNum* e = controls::field(&form, r, nullptr);
    QLabel* caption = labelWithText(form, "Loss factor");
    QLabel* unit = labelWithText(form, "mm");
    ASSERT_TRUE(caption && unit);
    const int captionEnd = 4 + caption->sizeHint().width();
    ASSERT_GT(captionEnd, 60) << "the fixture's caption reaches the near field";
    EXPECT_EQ(e->x(), std::max(fieldX, captionEnd + 2));
    EXPECT_GT(e->x(), captionEnd);
    EXPECT_EQ(unit->x(), e->x() + 50 + 4);
  }
}

TEST(FieldPlace, NoCaptionNoUnitNoWindowMakeOnlyTheField) {
  QWidget form;
  TFieldRecord r{.name = "acDelayMm", .unit = "", .place = {.x = 170, .y = 24, .width = 70, .height = 20}};
  TEditNum* e = controls::field(&form, r, nullptr);
  EXPECT_TRUE(form.findChildren<QLabel*>().isEmpty());
  EXPECT_EQ(e->objectName(), "acDelayMm");
  // Bound to nothing and telling nobody: a commit must not crash.
  e->notifyParent();
}

TEST(FieldPlace, CheckBoxNotifiesItsWindowWithItsCode) {
  QWidget form;
  MessageTarget window;
  TICheckBox* b = controls::checkBox(&form, "opt", "Optimize", "Include", {8, 122, 120, 22}, &window, 0x10);
  bool flag = false;
  b->setRef(&flag);
  b->click();
  EXPECT_TRUE(flag);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0].msg, unsigned(WM_VALUE_CHANGED));
  EXPECT_EQ(window.received[0].wParam, 0x10u);
  EXPECT_EQ(b->toolTip(), "Include");
  EXPECT_EQ(b->geometry(), QRect(8, 122, 120, 22));
}

TEST(FieldPlace, TabsHoldNamedPagesInOrder) {
  QWidget form;
  QTabWidget* t = controls::tabs(&form, "pages", {4, 34, 462, 512}, {{"general", "General"}, {"params", "Data"}});
  EXPECT_EQ(t->objectName(), "pages");
  EXPECT_EQ(t->geometry(), QRect(4, 34, 462, 512));
  ASSERT_EQ(t->count(), 2);
  EXPECT_EQ(t->widget(0)->objectName(), "general");
  EXPECT_EQ(t->tabText(1), "Data");
  EXPECT_EQ(form.findChild<QWidget*>("params"), t->widget(1));
}

}  // namespace
