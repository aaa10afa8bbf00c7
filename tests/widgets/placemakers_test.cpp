#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

using namespace trevum;

namespace {

// A caption wider than its minimum pushes the field and the unit along; a
// short one keeps the minimum, so lines of one column stay aligned.
TEST(PlaceMakers, NumberLineFieldFollowsItsCaption) {
  QWidget form;
  const controls::TNumberLine shortLine = controls::numberLine(&form, "gain", "G", "dB", {10, 4}, 40, 60, 30);
  EXPECT_EQ(shortLine.caption->geometry(), QRect(10, 6, 40, 18));
  EXPECT_EQ(shortLine.field->geometry(), QRect(52, 4, 60, 22));
  EXPECT_EQ(shortLine.field->objectName(), "gain");
  EXPECT_EQ(shortLine.unit->geometry().topLeft(), QPoint(116, 6));
  EXPECT_EQ(shortLine.unit->text(), "dB");

  const char* longText = "A caption far wider than four pixels";
  const controls::TNumberLine longLine = controls::numberLine(&form, "delay", longText, "ms", {10, 40}, 4, 52, 28);
  const int captionWidth = longLine.caption->width();
  EXPECT_GE(captionWidth, longLine.caption->sizeHint().width());
  EXPECT_GT(captionWidth, 4);
  EXPECT_EQ(longLine.field->geometry(), QRect(10 + captionWidth + 2, 40, 52, 22));
  EXPECT_EQ(longLine.unit->x(), longLine.field->geometry().right() + 1 + 4);
}

TEST(PlaceMakers, FittedControlsGrowOnlyWhereTheirTextNeedsIt) {
  QWidget form;
  for (int width : {2, 400}) {
    SCOPED_TRACE(width);
    TICheckBox* box = controls::fittedCheckBox(&form, "bypass", "Bypass", {5, 6, width, 22});
    QLabel* label = controls::fittedLabel(&form, "Bypass", {5, 30, width, 18});
    EXPECT_EQ(box->objectName(), "bypass");
    EXPECT_EQ(box->width(), std::max(width, box->sizeHint().width()));
    EXPECT_EQ(label->width(), std::max(width, label->sizeHint().width()));
    EXPECT_EQ(box->pos(), QPoint(5, 6));
    EXPECT_EQ(label->height(), 18);
  }
}

// Made for a layout (a null place), a control is left where the layout puts
// it; with a place it sits there.
TEST(PlaceMakers, PlacedOrLeftToTheLayout) {
  QWidget form;
  auto* column = new QVBoxLayout(&form);
  QComboBox* free = controls::comboBox(&form, "free", {"a", "b"});
  QComboBox* placed = controls::comboBox(&form, "placed", {}, {3, 4, 50, 21});
  QGroupBox* group = controls::groupBox(&form, "group", "Title");
  QGroupBox* untitled = controls::groupBox(&form, "untitled", nullptr, {1, 2, 30, 40});
  QPushButton* button = controls::button(&form, "go", "Go", nullptr, {});
  column->addWidget(free);
  column->addWidget(group);
  column->addWidget(button);
  form.resize(200, 200);
  form.show();
  column->activate();

  EXPECT_EQ(free->count(), 2);
  EXPECT_EQ(free->itemText(1), "b");
  EXPECT_GT(free->width(), 0);
  EXPECT_EQ(placed->geometry(), QRect(3, 4, 50, 21));
  EXPECT_EQ(placed->count(), 0);
  EXPECT_EQ(group->title(), "Title");
  EXPECT_TRUE(untitled->title().isEmpty());
  EXPECT_EQ(untitled->geometry(), QRect(1, 2, 30, 40));
  EXPECT_GT(button->width(), 0);
  EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST(PlaceMakers, LayoutRowsAreNamedAndCaptioned) {
  QWidget form;
  auto* rows = new QFormLayout(&form);
  TEditNum* lower = controls::editNumRow(&form, rows, "fLower", "Lower [Hz]");
  auto* checks = new QHBoxLayout;
  rows->addRow(checks);
  TICheckBox* enable = controls::checkBoxIn(&form, checks, "enable", "Enable");
  EXPECT_EQ(lower->objectName(), "fLower");
  auto* caption = qobject_cast<QLabel*>(rows->labelForField(lower));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "Lower [Hz]");
  EXPECT_EQ(enable->text(), "Enable");
  EXPECT_EQ(checks->indexOf(enable), 0);
}

}  // namespace
