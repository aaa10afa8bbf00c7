#pragma once
// Controls made at a fixed place of a window, named as the forms name them,
// for the windows laid out by coordinates.
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "model/fieldrecord.h"
#include "platform/messages.h"

class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace trevum {

class TEditNum;
class TICheckBox;

namespace controls {

QLabel* label(QWidget* parent, const char* text, int x, int y, const char* name = nullptr);
// A label in a box of its own size.
QLabel* label(QWidget* parent, const char* text, QRect at, const char* name = nullptr);
TICheckBox* checkBox(QWidget* parent, const char* name, const char* text, const char* hint, QRect at);
// A check box that notifies `window` with `message` and `code` when clicked.
TICheckBox* checkBox(QWidget* parent, const char* name, const char* text, const char* hint, QRect at,
                     QObject* window, std::uint32_t code, unsigned message = WM_VALUE_CHANGED);
QRadioButton* radio(QWidget* parent, const char* name, const char* text, QRect at);
// A page control with one empty page per {name, caption}, in order; the pages are its widget(i).
struct TPageName {
  const char* name;
  const char* caption;
};
QTabWidget* tabs(QWidget* parent, const char* name, QRect at, std::initializer_list<TPageName> pages);
TEditNum* editNum(QWidget* parent, const char* name, const char* hint, QRect at);
// Placed at `at` unless `at` is null: a layout places it then.
QPushButton* button(QWidget* parent, const char* name, const char* text, const char* hint, QRect at);

// The control notifies the window that holds it (its top-level widget) with
// WM_VALUE_CHANGED and `code`, and edits `value`.
void bind(TICheckBox* box, bool& value, std::uint32_t code);
void bind(TEditNum* edit, double& value, std::uint32_t code);

// A drop-down list of `items`; placed at `at` unless that is null (a layout places it).
QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items = {}, QRect at = {},
                    const char* hint = nullptr);
// Without a title when `title` is null.
QGroupBox* groupBox(QWidget* parent, const char* name, const char* title = nullptr, QRect at = {});

// Where a control meant to start at `x` right of `caption` starts: at `x`, or
// further right where the caption's text in the fonts in use would reach it.
int afterCaption(const QLabel* caption, int x);

// A height given for another font, grown to the control's least height in
// the fonts in use (a line of text whole); never less than given.
int grownHeight(const QWidget* control, int height);

// The width of an edit box that shows `text` whole in its font and frame.
int widthShowing(const QLineEdit* edit, const QString& text);

// A label and a check box at `at`, made wider where their text does not fit
// `at`'s width in the fonts in use.
QLabel* fittedLabel(QWidget* parent, const char* text, QRect at);
TICheckBox* fittedCheckBox(QWidget* parent, const char* name, const char* text, QRect at);

// A caption, a number field and its unit on one line from `at`, 22 px high:
// the caption `captionWidth` wide or as wide as its text, the field
// `fieldWidth` wide 2 px after it, the unit `unitWidth` wide 4 px after the field.
struct TNumberLine {
  QLabel* caption;
  TEditNum* field;
  QLabel* unit;
};
TNumberLine numberLine(QWidget* parent, const char* name, const char* caption, const char* unit, QPoint at,
                       int captionWidth, int fieldWidth, int unitWidth);

// Controls of windows laid out by Qt's layouts: a number field in a new row
// of `form` captioned `caption`, a check box added to `layout`.
TEditNum* editNumRow(QWidget* parent, QFormLayout* form, const char* name, const char* caption);
TICheckBox* checkBoxIn(QWidget* parent, QLayout* layout, const char* name, const char* text);

// The number field of one record under `parent`, with its caption and unit
// labels (a refused value names the unit); a caption left of the field that
// its text would make touch it moves the field and its unit right;
// format, limits, steps and scale set when the record gives a format; bound to the record's value when it has one; notifying `window`
// with `message` and the record's code (nothing when `window` is null).
TEditNum* field(QWidget* parent, const TFieldRecord& record, QObject* window, unsigned message = WM_VALUE_CHANGED);
// Every record's field, each under parents[record.place.parent], in table order
// (`parents` is not empty).
std::vector<TEditNum*> fields(std::initializer_list<QWidget*> parents, std::span<const TFieldRecord> records,
                              QObject* window, unsigned message = WM_VALUE_CHANGED);

}  // namespace controls
}  // namespace trevum
