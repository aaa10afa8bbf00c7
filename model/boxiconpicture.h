#pragma once
// The pictures of the compact box icons: a section through each box system
// (chambers, driver, ports or passive radiator), drawn by the program.
#include <QImage>

namespace trevum {

constexpr int BOX_ICON_PICTURE_WIDTH = 30;
constexpr int BOX_ICON_PICTURE_HEIGHT = 96;

// The picture of a box-system wizard type (7 to 12); an empty image for any
// other type. Drawn once per type.
const QImage& boxIconPicture(int wizardType);

}  // namespace trevum
