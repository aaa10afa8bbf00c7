#pragma once
// Controls made at a fixed place of a window, named as the forms name them,
// for the windows laid out by coordinates.
#include <QRect>

class QLabel;
class QPushButton;
class QWidget;

namespace trevum {

class TEditNum;
class TICheckBox;

namespace controls {

QLabel* label(QWidget* parent, const char* text, int x, int y, const char* name = nullptr);
TICheckBox* checkBox(QWidget* parent, const char* name, const char* text, const char* hint, QRect at);
TEditNum* editNum(QWidget* parent, const char* name, const char* hint, QRect at);
QPushButton* button(QWidget* parent, const char* name, const char* text, const char* hint, QRect at);

}  // namespace controls
}  // namespace trevum
