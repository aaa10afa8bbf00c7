#pragma once
class QWidget;
namespace trevum {
// Makes the print and colour dialogs show as real modal dialogs owned by `owner`.
void installWidgetDialogs(QWidget* owner);
}  // namespace trevum
