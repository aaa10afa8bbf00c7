#include "plot/plot1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trevum {

// A world of at least one unit each way, so the mapping never divides by zero.
TPlot1::TPlot1(int worldWidth, int worldHeight)
    : worldWidth(std::max(1, worldWidth)),
      worldHeight(std::max(1, worldHeight)),
      originX(0.1 * this->worldWidth),
      originY(0.1 * this->worldHeight),
      plotWidth(0.8 * this->worldWidth),
      plotHeight(0.8 * this->worldHeight),
      legendBox(&ownLegend_),
      textBox(&ownTextBox_) {
  text = ownText_.data();
}

std::string_view TPlot1::textView() const {
  if (!text) return {};
  return std::string_view(text, strnlen(text, TEXT_SIZE));
}

void TPlot1::setBoxes(TRectD* legend, TRectD* callOut, char* callOutText) {
  legendBox = legend ? legend : &ownLegend_;
  textBox = callOut;
  text = callOutText ? callOutText : ownText_.data();
}

void TPlot1::setFontSize(int points) {
  fontSize_ = points;
  // Texts scale with the mapping's height; in a target taller than the world
  // they would outgrow the width the frequency labels are spaced by, so there
  // they follow the horizontal scale.
  const double narrow = scaleY > scaleX && scaleY > 0 ? scaleX / scaleY : 1.0;
  if (canvas) canvas->font.height = int(std::lround(points * 96.0 / 72.0 * narrow));
}

void TPlot1::setFont(const char* name, int points) {
  if (canvas) canvas->font.name = name;
  setFontSize(points);
}

void TPlot1::prepare(TCanvas& target, int width, int height, int x, int y) {
  canvas = &target;
  deviceWidth = width;
  deviceHeight = height;
  scaleX = deviceWidth / worldWidth;
  scaleY = deviceHeight / worldHeight;
  target.setMapMode(MM_ANISOTROPIC);
  target.setWindowOrg(0, 0);
  target.setWindowExt(int(worldWidth), int(worldHeight));
  target.setViewportExt(deviceWidth, deviceHeight);
  target.setViewportOrg(x, y);
  target.setClipRect({});
  // Fresh images and bitmaps clear to white.
  target.brush = {clWhite, bsSolid};
  target.pen = {clWhite, psSolid, 1};
  target.rectangle(0, 0, int(worldWidth), int(worldHeight));
  target.pen = {clBlack, psSolid, 1};
}

void TPlot1::prepareImage(TCanvas& image) {
  const TSize s = image.deviceSize();
  prepare(image, s.cx, s.cy, 0, 0);
  setFont("Arial", 12);
}

void TPlot1::prepareBitmap(TCanvas& bitmap) {
  const TSize s = bitmap.deviceSize();
  prepare(bitmap, s.cx, s.cy, 0, 0);
  setFont("Arial", 16);
}

void TPlot1::prepareImageRegion(TCanvas& image, int width, int height, int x, int y) {
  const TSize s = image.deviceSize();
  if (width == -1) prepare(image, s.cx, s.cy, 0, 0);
  else prepare(image, width, height, x, y);
  // Sizes shrink with the mapping, so smaller targets get larger sizes.
  if (s.cx >= 800) setFont("Arial", 14);
  else if (s.cx >= 500) setFont("Arial", 16);
  else if (s.cx >= 400) setFont("Times New Roman", 20);
  else setFont("Times New Roman", 24);
}

void TPlot1::drawToBitmap(TCanvas& bitmap) {
  prepareBitmap(bitmap);
  drawContent();
}

void TPlot1::drawToImage(TCanvas& image, int width, int height, int x, int y) {
  prepareImageRegion(image, width, height, x, y);
  drawContent();
}

void TPlot1::mouseMove(int shift, int x, int y, TCanvas* image, std::string* statusPanel) {
  if (deviceWidth <= 0 || deviceHeight <= 0) return;  // never drawn: no positions yet
  const double fx = double(x) / deviceWidth, fy = double(y) / deviceHeight;
  if (!(shift & ssLeft)) {
    cursorX = fx;
    cursorY = fy;
    return;
  }
  if (x < 0 || x > deviceWidth || y < 0 || y > deviceHeight) return;
  if (draggingLegend) {
    legendBox->left = fx + legendDragX;
    legendBox->top = fy + legendDragY;
  } else if (draggingText && textBox) {
    textBox->left = fx + textDragX;
    textBox->top = fy + textDragY;
    textBox->right = textBox->left + 0.05;
    textBox->bottom = textBox->top + 0.05;
  } else {
    return;
  }
  if (image) drawToImage(*image);
}

void TPlot1::mouseUp() {
  draggingLegend = false;
  draggingText = false;
}

}  // namespace trevum
