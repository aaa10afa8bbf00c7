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
class QGroupBox;
class QLabel;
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
QPushButton* button(QWidget* parent, const char* name, const char* text, const char* hint, QRect at);
// A drop-down list of `items`; placed at `at` unless that is null (a layout places it).
QComboBox* comboBox(QWidget* parent, const char* name, const char* hint, const QStringList& items, QRect at);
QGroupBox* groupBox(QWidget* parent, const char* name, const char* caption, QRect at);

// The control notifies the window that holds it (its top-level widget) with
// WM_VALUE_CHANGED and `code`, and edits `value`.
void bind(TICheckBox* box, bool& value, std::uint32_t code);
void bind(TEditNum* edit, double& value, std::uint32_t code);

// The number field of one record under `parent`, with its caption and unit
// labels (the unit is only shown: a refusal names what the window sets);
// format, limits, steps and scale set when the record gives a format; bound to the record's value when it has one; notifying `window`
// with `message` and the record's code (nothing when `window` is null).
TEditNum* field(QWidget* parent, const TFieldRecord& record, QObject* window, unsigned message = WM_VALUE_CHANGED);
// Every record's field, each under parents[record.place.parent], in table order
// (`parents` is not empty).
std::vector<TEditNum*> fields(std::initializer_list<QWidget*> parents, std::span<const TFieldRecord> records,
                              QObject* window, unsigned message = WM_VALUE_CHANGED);

}  // namespace controls
}  // namespace trevum
