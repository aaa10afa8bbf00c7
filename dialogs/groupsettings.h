#pragma once
// The settings of a component group as the group windows show and edit them:
// the editable list of nicknames, the description, the switch between
// settings, the windows' common Clone, and the modal windows they open over
// themselves (the group wizard, a member's radiation).
#include <QRect>

class QComboBox;
class QObject;
class QPlainTextEdit;
class QString;
class QWidget;

namespace trevum {

class TComponentBase;
class TComponentDialog;
class TComponentGroup;

// Makes the setting at `item` the group's active one, marking the project
// modified; when it was not active already, the project is rebuilt, solved
// and redrawn at once. True when the active setting changed.
bool chooseSetting(TComponentGroup& group, int item);

// Makes `list` the editable nickname list, placed at `at`; the description box.
QComboBox* setUpSettingsList(QComboBox* list, QRect at);
QPlainTextEdit* makeDescription(QWidget* parent, QRect text);

// The list of nicknames with the active one selected, and its description;
// neither control reports the refill as an edit.
void showSettings(const TComponentGroup& group, QComboBox* list, QPlainTextEdit* text);
void showDescription(const TComponentGroup& group, QPlainTextEdit* text);

// The active setting's nickname or description from what the control shows,
// cut to what the model holds; the project is marked modified when a text
// changed. False when the group has no active setting.
bool renameSetting(TComponentGroup& group, const QString& shown);
bool describeSetting(TComponentGroup& group, const QString& shown);

// A copy of the active setting becomes the active one; the project is marked modified.
void cloneSetting(TComponentGroup& group);

// Opens the registered window `name` on `component`, modal, owned by `over`
// so it stays above it, its corner at `button`'s; `notify` hears of its changes.
bool openModalOver(TComponentDialog& over, const char* name, TComponentBase* component, const QWidget* button,
                   QObject* notify);

}  // namespace trevum
