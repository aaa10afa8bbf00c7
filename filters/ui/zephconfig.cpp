#include "filters/ui/zephconfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <algorithm>

#include "filters/biquadblock.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum {

using namespace controls;

namespace {

bool firstOrder(const TZephDSPBiQuadComponent& b) {
  return (b.biQuadType == BQ_LOWPASS || b.biQuadType == BQ_HIGHPASS) && b.Nf == 1;
}

}  // namespace

TZephDSPBiQuadConfig::TZephDSPBiQuadConfig(QWidget* owner, int top, int left, TZephDSPBiQuadComponent* b)
    : TBlockWindow(owner, top, left, b, {395, 320}), block(b) {
  setObjectName("ZephDSPBiQuadConfig");
  makeGrid(this, 80);
  makeRateGroup(this, 200000);
  makeBiquadGroup(this, {0, 104, 395, 212}, TZephDSPBiQuadComponent::TYPE_COUNT);
  makeCoefficientList(groupF, {200, 56, 190, 150}, {4, 34});
  makeNickName({194, 4, 140, 21});
  // Clear of the grid's frame on its left and the rate's below.
  bypass = checkBox(this, "bypass", "Bypass", nullptr, {194, 50, 80, 20});
  opt = checkBox(this, "opt", "Optimize", "Include components in optimization run", {200, 136, 90, 20});

  opt->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_OPT, 0);
  opt->setRef(&block->optM);
  useGlobalFs->setRef(&block->useGlobalFs);
  bypass->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_VALUE, 0);
  bypass->setRef(&block->bypass);
  fillGrid();
  showControls(false);
  block->notifyWnd = this;
  connect(biQuadType, QOverload<int>::of(&QComboBox::activated), this, &TZephDSPBiQuadConfig::biQuadTypeChange);
  connect(biQuadN, QOverload<int>::of(&QComboBox::activated), this, &TZephDSPBiQuadConfig::biQuadNChange);
  ready = true;
}

void TZephDSPBiQuadConfig::fillGrid() {
  fillGridRows();
  showCoefficients(block->g, block->b, block->a, firstOrder(*block));
}

void TZephDSPBiQuadConfig::showControls(bool recompute) {
  showThreeColumns(70);
  biQuadType->setCurrentIndex(std::clamp<int>(block->biQuadType, 0, TZephDSPBiQuadComponent::TYPE_COUNT - 1));
  useGlobalFs->show();
  foPre->setText("fs");
  fo->setRef(&block->_fs);
  useGlobalFs->setRef(&block->useGlobalFs);
  showRate(fo, block->useGlobalFs);
  const bool withOrder = block->biQuadType == BQ_LOWPASS || block->biQuadType == BQ_HIGHPASS;
  if (withOrder) biQuadN->setCurrentIndex(std::clamp(block->Nf, 1, 2) - 1);
  biQuadN->setVisible(withOrder);
  biQuadNLabel->setVisible(withOrder);
  opt->set();
  if (recompute) {
    recomputeBlock();
    post(UPDATE_MASK_EDIT);
  }
}

void TZephDSPBiQuadConfig::valueChanged(std::uint32_t c) {
  if (!ready) return;
  markModified();
  if ((c & (CHANGE_BLOCK_VALUE | CHANGE_BLOCK_POPUP)) && c != CHANGE_ALL) {
    // A switch of the global rate frees or locks the field at once.
    showRate(fo, block->useGlobalFs);
    recomputeBlock();
    fillGrid();
    post(UPDATE_MASK_EDIT);
  }
  if ((c & CHANGE_BLOCK_SHOW) && c != CHANGE_ALL) showControls(true);
  if (c & CHANGE_BLOCK_OPT) {
    showControls(false);
    post(UPDATE_SCHEMATIC);
  }
}

void TZephDSPBiQuadConfig::designChanged() {
  block->updateParamList();
  recomputeBlock();
}

void TZephDSPBiQuadConfig::biQuadTypeChange() {
  block->biQuadType = static_cast<signed char>(biQuadType->currentIndex());
  designChanged();
  showControls(false);
  fillGrid();
  markModified();
  post(UPDATE_MASK_EDIT);
}

void TZephDSPBiQuadConfig::biQuadNChange() {
  block->Nf = biQuadN->currentIndex() + 1;
  designChanged();
  fillGrid();
  markModified();
  post(UPDATE_MASK_EDIT);
}

bool TZephDSPBiQuadConfig::boundsPopup(int row, TParamPopup& r) { return block->boundsPopup(row, this, r); }

}  // namespace trevum
