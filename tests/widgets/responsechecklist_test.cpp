// The optimizer-target check list: filled from a component's flags in the
// project's radiator order, and read back after the project lost a radiator.
#include <gtest/gtest.h>

#include <QListWidget>

#include "tests/common/computationfixture.h"
#include "widgets/responsechecklist.h"

namespace trevum::testing {
namespace {

QStringList texts(const QListWidget& l) {
  QStringList out;
  for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
  return out;
}

TEST(ResponseCheckList, FillsAndReadsBackInRadiatorOrder) {
  ComputedProject c;
  StandIn* a = c.standIn(COMP_DRIVER);
  StandIn* b = c.standIn(COMP_DRIVER);
  a->nickName = "Woofer";
  b->nickName = "Tweeter";
  StandIn* block = c.standIn(COMP_RESISTOR);
  block->optToImpedance = true;
  block->optToRadiator[1] = true;

  QListWidget list;
  fillResponseCheckList(&list, block);
  ASSERT_EQ(texts(list), QStringList({"Transfer func.", "Impedance", "Woofer", "Tweeter"}));
  const Qt::CheckState want[] = {Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.item(i)->checkState(), want[i]) << i;
  EXPECT_TRUE(list.item(2)->flags() & Qt::ItemIsUserCheckable);

  list.item(0)->setCheckState(Qt::Checked);
  list.item(2)->setCheckState(Qt::Checked);
  list.item(3)->setCheckState(Qt::Unchecked);
  readResponseCheckList(2, &list, block);
  EXPECT_TRUE(block->optToTransferFunction);
  EXPECT_TRUE(block->optToImpedance);
  EXPECT_TRUE(block->optToRadiator[0]);
  EXPECT_FALSE(block->optToRadiator[1]);

  // A list filled before a radiator went away: its extra row is ignored.
  block->optToRadiator[1] = false;
  list.item(3)->setCheckState(Qt::Checked);
  c.store().radiators.count = 1;
  readResponseCheckList(3, &list, block);
  EXPECT_FALSE(block->optToRadiator[1]);

  // No component: an empty list, and nothing read.
  fillResponseCheckList(&list, nullptr);
  EXPECT_EQ(list.count(), 0);
  readResponseCheckList(0, &list, block);
  EXPECT_TRUE(block->optToTransferFunction);
}

}  // namespace
}  // namespace trevum::testing
