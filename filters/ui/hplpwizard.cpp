#include "filters/ui/hplpwizard.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "filters/analogsections.h"
#include "filters/gscomponent.h"
#include "filters/hplpalignment.h"
#include "filters/ui/gsconfig.h"
#include "widgets/editnum.h"

namespace trevum {

THpLpWizard::THpLpWizard(QWidget* owner, TGsConfig* window) : QDialog(owner, Qt::Tool), blockWindow(window) {
  setObjectName("HpLpWizard");
  const bool lowPass = window->block->current().gsType == 0;
  setWindowTitle(lowPass ? "LP filter wizard" : "HP filter wizard");
  resize(181, 76);
  move(window->pos() + window->wizardBtn->pos());

  alignment = new QComboBox(this);
  alignment->setObjectName("alignment");
  alignment->addItems({"Butterworth", "Linkwitz", "Chebyshev 0.5dB", "Chebyshev 1.25dB"});
  alignment->setGeometry(4, 4, 120, 21);
  (new QLabel("N", this))->move(130, 7);
  N = new QComboBox(this);
  N->setObjectName("N");
  N->setGeometry(140, 4, 37, 21);
  (new QLabel("fc", this))->move(4, 32);
  fc = new TEditNum(this, "fc");
  fc->setGeometry(20, 29, 70, 21);
  fc->init("%1.1f", 1, 100000, 10, 100, 0);
  fc->setRef(&fcValue);
  (new QLabel("Hz", this))->move(94, 32);
  applyBtn = new QPushButton("Apply", this);
  applyBtn->setObjectName("applyBtn");
  applyBtn->setGeometry(120, 52, 57, 21);
  applyBtn->setAutoDefault(false);

  alignment->setCurrentIndex(ALIGN_BUTTERWORTH);
  alignmentChange();
  connect(alignment, QOverload<int>::of(&QComboBox::activated), this, &THpLpWizard::alignmentChange);
  connect(applyBtn, &QPushButton::clicked, this, &THpLpWizard::applyBtnClick);
}

void THpLpWizard::alignmentChange() {
  N->clear();
  for (int n : alignmentOrders(alignment->currentIndex())) N->addItem(QString::number(n));
  N->setCurrentIndex(0);
}

void THpLpWizard::applyBtnClick() {
  if (!blockWindow) return;
  const int a = alignment->currentIndex();
  const std::vector<int> orders = alignmentOrders(a);
  const int i = N->currentIndex();
  if (i < 0 || i >= int(orders.size())) return;
  TGsComponent* block = blockWindow->block;
  if (!applyAlignment(block->lpHp().current(), a, orders[std::size_t(i)], fcValue, block->current().gsType == 0))
    return;
  block->computeResponse();
  blockWindow->fillGrid();
  blockWindow->showSection(false);
  blockWindow->markModified();
  blockWindow->post(UPDATE_MASK_EDIT);
}

}  // namespace trevum
