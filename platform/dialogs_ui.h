#pragma once
class QWidget;
namespace trevum {
// Makes the print, colour and file dialogs show as real modal dialogs owned by `owner`.
void installWidgetDialogs(QWidget* owner);
}  // namespace trevum
