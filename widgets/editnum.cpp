#include "widgets/editnum.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QStatusTipEvent>
#include <QToolTip>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/numtext.h"

namespace trevum {

namespace {
constexpr std::size_t maxFormatLength = 19;
// A unit label starts at most this far right of its box; longer texts are
// captions or hints, not units.
constexpr int UNIT_LABEL_GAP = 12;
constexpr qsizetype UNIT_LABEL_LENGTH = 12;

bool besideOnTheRight(const QRect& left, const QRect& right) {
  const int gap = right.left() - (left.x() + left.width());
  const int middle = right.center().y();
  return gap >= 0 && gap <= UNIT_LABEL_GAP && middle >= left.top() && middle <= left.bottom();
}

// The label that stands right beside `box` as its unit: a short text, not
// the caption of another control further right.
const QLabel* unitLabelOf(const QWidget& box) {
  const QWidget* parent = box.parentWidget();
  if (!parent) return nullptr;
  const QLabel* best = nullptr;
  for (const QLabel* l : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (l->isHidden() || !besideOnTheRight(box.geometry(), l->geometry())) continue;
    const QString text = l->text().trimmed();
    if (text.isEmpty() || text.size() > UNIT_LABEL_LENGTH) continue;
    bool caption = false;
    for (const QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      caption = caption || (w != &box && !qobject_cast<const QLabel*>(w) && !w->isHidden() &&
                            besideOnTheRight(l->geometry(), w->geometry()));
    if (caption) continue;
    if (!best || l->x() < best->x()) best = l;
  }
  return best;
}

// The text a format prints after its number ("%.1f dB": "dB"), so that the
// box reads its own text back.
std::string formatTail(const std::string& fmt) {
  std::size_t i = fmt.find('%');
  while (i != std::string::npos && fmt.compare(i, 2, "%%") == 0) i = fmt.find('%', i + 2);
  if (i == std::string::npos) return {};
  i = fmt.find_first_not_of("-+ 0#.123456789*hlLqjzt", i + 1);
  std::string tail;
  for (std::size_t k = i == std::string::npos ? fmt.size() : i + 1; k < fmt.size(); ++k) {
    tail += fmt[k];
    if (fmt.compare(k, 2, "%%") == 0) ++k;
  }
  const auto first = tail.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return tail.substr(first, tail.find_last_not_of(" \t") - first + 1);
}

// The unit of the model's value behind a box that shows `shown` at `scale`:
// the shown unit without the prefix the scale stands for ("ms" at 1000 is
// "s"); empty when the scale is no such prefix (a rate in samples shown in
// ms), so that no wrong unit is named.
std::string unscaledUnit(const std::string& shown, double scale) {
  struct Prefix {
    std::string_view text;
    double factor;
  };
  static constexpr Prefix prefixes[] = {{"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"\u00b5", 1e-6}, {"m", 1e-3},
                                        {"c", 1e-2},  {"k", 1e3},  {"M", 1e6},  {"G", 1e9}};
  const auto matches = [scale](double factor) { return std::fabs(scale * factor - 1) < 1e-9; };
  // Litres over cubic metres.
  if (shown == "l" && matches(1e-3)) return "m\u00b3";
  for (const Prefix& p : prefixes)
    if (shown.size() > p.text.size() && shown.starts_with(p.text) && matches(p.factor))
      return shown.substr(p.text.size());
  return {};
}
}  // namespace

TEditNum::TEditNum(QWidget* owner, const QString& name) : QLineEdit(owner) {
  if (!name.isEmpty()) setObjectName(name);
}

void TEditNum::init(const char* f, double min, double max, double small, double large, int m) {
  limits(min, max);
  steps(small, large, m);
  format(f);
}

void TEditNum::init20Log10(const char* f, double minDb, double maxDb, double smallDb, double largeDb) {
  limits(std::pow(10.0, minDb / 20), std::pow(10.0, maxDb / 20));
  steps(std::pow(10.0, smallDb / 20), std::pow(10.0, largeDb / 20), 1);
  db = true;
  format(f);
}

void TEditNum::limits(double min, double max) {
  minValue = min;
  maxValue = max;
}

void TEditNum::steps(double small, double large, int m) {
  smallStep = small;
  largeStep = large;
  mode = m == 0 ? modeAdd : modeMultiply;
}

void TEditNum::format(const char* f) { fmt = std::string(f ? f : "").substr(0, maxFormatLength); }

void TEditNum::setScale(double s) { scale = s; }

void TEditNum::setRef(double* r) {
  ref = r;
  setValue();
}

void TEditNum::setRef(int* r) {
  refInt = r;
  setValue();
}

void TEditNum::setValue() {
  if (ref) value = *ref;
  if (refInt) value = *refInt;
  setValue(value);
}

void TEditNum::setValue(double x) {
  value = x;
  std::string shown;
  setValue(x, shown);
  setText(QString::fromStdString(shown));
}

void TEditNum::setValue(double x, std::string& buffer) const {
  buffer = cformat(fmt, db ? 20 * std::log10(x * scale) : x * scale);
}

bool TEditNum::insideLimits(double x) const { return minValue <= x && x <= maxValue; }

void TEditNum::modifyToLimits() {
  if (value > maxValue) value = maxValue;
  if (value < minValue) value = minValue;
  setValue(value);
}

bool TEditNum::modRef() {
  bool changed = false;
  if (ref) {
    std::string mine, bound;
    setValue(value, mine);
    setValue(*ref, bound);
    if (mine != bound) {
      *ref = value;
      changed = true;
    }
  }
  // Nearest integer (negatives too), held inside the int range; a value that
  // is no number leaves the integer alone.
  if (refInt && !std::isnan(value)) {
    double r = std::floor(value + 0.5);
    int n = r >= double(INT_MAX) ? INT_MAX : r <= double(INT_MIN) ? INT_MIN : int(r);
    if (n != *refInt) {
      *refInt = n;
      changed = true;
    }
  }
  return changed;
}

std::string TEditNum::allowedRange(double factor, const std::string& named) const {
  // Limits at the defaults' size are no limit to tell.
  constexpr double unbounded = 1e99;
  const auto shown = [this, factor](double x) { return db ? 20 * std::log10(x * factor) : x * factor; };
  double lo = shown(minValue), hi = shown(maxValue);
  if (lo > hi) std::swap(lo, hi);
  const bool hasLo = std::isfinite(lo) && std::fabs(minValue * factor) < unbounded;
  const bool hasHi = std::isfinite(hi) && std::fabs(maxValue * factor) < unbounded;
  const std::string u = named.empty() ? std::string() : " " + named;
  if (hasLo && hasHi) return cformat("%g to %g", lo, hi) + u;
  if (hasLo) return cformat("%g", lo) + u + " or more";
  if (hasHi) return cformat("up to %g", hi) + u;
  return "a finite number";
}

std::string TEditNum::rangeHint() const {
  // A box in decibels shows decibels, whatever unit its value has.
  return "Allowed: " + allowedRange(scale, db ? "dB" : shownUnit());
}

std::string TEditNum::shownUnit() const {
  if (!unit.empty()) return unit;
  const QLabel* l = unitLabel ? unitLabel.data() : unitLabelOf(*this);
  return l ? l->text().trimmed().toStdString() : std::string();
}

void TEditNum::refuse(const TypedRead& read) {
  const bool number = read.result == TypedNumber::number;
  std::string why;
  if (read.result == TypedNumber::noNumber) {
    why = "Not a number. ";
  } else if (read.result == TypedNumber::decimalComma) {
    why = "Commas are not taken: a point is the decimal mark. ";
  } else if (read.result == TypedNumber::textAfter) {
    const std::string u = db ? "dB" : shownUnit();
    why = u.empty() ? "Nothing may follow the number. " : "Nothing but " + u + " may follow the number. ";
  }
  // A number with an exponent is read without the display scale: say what
  // that takes, when one was typed or the text was no number at all.
  const bool unscaled = !db && scale != 1 && (!number || (read.exponent && !read.unit));
  setValue(value);
  std::string text = why + rangeHint();
  if (unscaled) text += "; typed with an exponent: " + allowedRange(1, unscaledUnit(shownUnit(), scale));
  tell(text);
  refusal = text;
}

void TEditNum::tell(const std::string& text) {
  if (told_.empty()) ownHint_ = toolTip();
  told_ = text;
  refusal.clear();
  const QString hint = QString::fromStdString(text);
  setToolTip(hint);
  QMetaObject::invokeMethod(this, &TEditNum::showTold, Qt::QueuedConnection);
  // The window's status line, where it has one.
  QStatusTipEvent tip(hint);
  QCoreApplication::sendEvent(this, &tip);
}

void TEditNum::showTold() {
  // Not over another program's window, nor for a box that went with its window.
  if (told_.empty() || !isVisible() || !isActiveWindow()) return;
  QToolTip::showText(mapToGlobal(QPoint(0, height())), QString::fromStdString(told_), this);
}

void TEditNum::untell() {
  refusal.clear();
  if (told_.empty()) return;
  const QString was = QString::fromStdString(told_);
  told_.clear();
  if (QToolTip::isVisible() && QToolTip::text() == was) QToolTip::hideText();
  setToolTip(ownHint_);
  QStatusTipEvent tip{QString()};
  QCoreApplication::sendEvent(this, &tip);
}

bool TEditNum::readTyped(double& candidate, TypedRead& read) const {
  // The whole text is read: a long number the box shows itself must read back
  // whole, and so must the unit its format prints after it.
  const std::string typed = text().toStdString();
  const std::string named = shownUnit(), tail = formatTail(fmt);
  const std::string_view units[] = {named, tail, db ? "dB" : ""};
  read = readTypedNumber(typed, units);
  if (read.result != TypedNumber::number) return false;
  const double t = read.value;
  // An exponent is read in the model's unit, unless the shown unit was typed after the number.
  if (db) candidate = std::pow(10.0, t * 0.05) / scale;
  else if (read.exponent && !read.unit) candidate = t;
  else candidate = t / scale;
  return std::isfinite(candidate) && insideLimits(candidate);
}

void TEditNum::commit() {
  untell();
  modifyToLimits();
  modRef();
  notifyParent();
}

void TEditNum::DoExit() {
  double candidate;
  TypedRead read;
  if (readTyped(candidate, read)) {
    untell();
    setValue(candidate);
    if (modRef()) notifyParent();
  } else {
    refuse(read);
  }
}

void TEditNum::KeyDown(int key, Qt::KeyboardModifiers shift) {
  double step = shift & Qt::ControlModifier ? largeStep : smallStep;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      double candidate;
      TypedRead read;
      if (readTyped(candidate, read)) {
        value = candidate;
        commit();
      } else {
        refuse(read);
      }
      break;
    }
    case Qt::Key_Up:
      if (mode == modeAdd) value += step;
      else value *= step;
      commit();
      break;
    case Qt::Key_Down:
      if (mode == modeAdd) value -= step;
      else value /= step;
      commit();
      break;
    default:
      break;
  }
}

void TEditNum::focusOutEvent(QFocusEvent* e) {
  // A context menu opening over the box does not leave it.
  if (e->reason() != Qt::PopupFocusReason) DoExit();
  QLineEdit::focusOutEvent(e);
}

void TEditNum::keyPressEvent(QKeyEvent* e) {
  KeyDown(e->key(), e->modifiers());
  QLineEdit::keyPressEvent(e);
}

}  // namespace trevum
