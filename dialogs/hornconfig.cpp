#include "dialogs/hornconfig.h"

#include <cmath>
#include <limits>

#include "acoustics/horn.h"
#include "dialogs/paramgrid.h"
#include "model/globals.h"
#include "platform/imagewidget.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

// The integer part of v + 0.5; false for what no pixel can be.
bool pixel(double v, int& p) {
  if (!std::isfinite(v) || std::fabs(v) > 1e7) return false;
  p = int(v + 0.5);
  return true;
}

}  // namespace

void drawHornProfile(TCanvas& cv, int W, int H, const THornComponent& horn) {
  cv.rectangle(0, 0, W, H);
  const THornComponent::TCData& d = *horn.data;
  const double L = d.length.val;
  // A horn of no length or no width has no picture.
  auto size = [](double v) { return v > 0 && std::isfinite(v); };
  if (!size(L) || !size(d.tArea.val) || !size(d.mArea.val)) return;
  const double r0 = horn.radiusAt(0), rL = horn.radiusAt(L);
  const double rMax = maxOf(r0, rL);
  if (!size(rMax)) return;
  const double xs = W / (1.1 * L);
  const double s = minOf(xs, H / (2.1 * rMax));
  const int x0 = W / 20, yc = H / 2;
  for (int side : {1, -1}) {
    int y = 0;
    if (!pixel(r0 * s, y)) continue;
    cv.moveTo(x0, yc + side * y);
    for (double x = 0; x < L; x += 0.02 * L) {
      int px = 0, py = 0;
      if (!pixel(xs * x, px) || !pixel(horn.radiusAt(x) * s, py)) continue;
      cv.lineTo(x0 + px, yc + side * py);
    }
  }
}

THornConfig::THornConfig(QWidget* owner, int top, int left, THornComponent* h)
    : TBoxSideWindow(owner, top, left, h, "Horn"), horn(h) {
  resize(200 + IMAGE_WIDTH + 8, 200);
  makeNickName({4, 4, 180, 21}, "Enter a nickname for this component");
  makeGrid({4, 30}, h->data->isConical ? 5 : 7, 0);
  refreshGrid();
  isConical = controls::checkBox(this, "isConical", "Conical", "Conical shape", {4, 150, 90, 20});
  showParam = controls::checkBox(this, "showParam", "Show parameters", "Show parameters", {4, 170, 140, 20});
  Image = new TImageWidget(this);
  Image->setObjectName("Image");
  Image->setGeometry(200, 4, IMAGE_WIDTH, IMAGE_HEIGHT);
  controls::bind(showParam, h->showParam, CHANGE_HORN_SHAPE);
  controls::bind(isConical, h->data->isConical, CHANGE_HORN_SHAPE);
  setRowsByShape();
  h->updateParams(THornComponent::LENGTH);
  drawProfile();
  finishBuild(false);
}

void THornConfig::setRowsByShape() {
  grid->setRows(horn->data->isConical ? 5 : 7);
  refreshGrid();
}

void THornConfig::drawProfile() {
  TImageCanvas& cv = Image->canvas();
  drawHornProfile(cv, IMAGE_WIDTH, IMAGE_HEIGHT, *horn);
  Image->refresh();
}

void THornConfig::onValueChanged(std::uint32_t code) {
  markModified();
  if (code & CHANGE_HORN_SHAPE) {
    // The symbol's text follows the profile just chosen.
    horn->showFlare();
    setRowsByShape();
    recompute();
    refreshGrid();
    drawProfile();
    if (code != CHANGE_ALL) post(UPDATE_MASK_EDIT);
  }
  if (code & CHANGE_POPUP_VALUE) {
    horn->updateParams(grid->currentRow());
    recompute();
    post(UPDATE_MASK_EDIT);
    refreshGrid();
    drawProfile();
  }
}

void THornConfig::gridStepped(int row) {
  horn->updateParams(row);
  drawProfile();
  recompute();
}

}  // namespace trevum
