#pragma once
// Numeric edit box bound to one model variable (a double or an int). It shows
// the variable through a printf format, a display scale and optionally in
// decibels, writes a committed change (Enter, an arrow-key step, leaving the
// box) straight back and then sends its window the configured message. What
// the program itself sets is shown only: nothing is written back or sent.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <cstdint>
#include <string>
#include <utility>

#include "widgets/notifyparent.h"

namespace trevum {

struct TypedRead;

class TEditNum : public QLineEdit, public TNotifyParent {
  Q_OBJECT
 public:
  // Arrow keys add and subtract the step, or multiply and divide by it.
  enum EMode : std::uint8_t { modeAdd = 0, modeMultiply = 1 };

  explicit TEditNum(QWidget* owner = nullptr, const QString& name = QString());

  void init(const char* fmt, double min, double max, double small, double large, int mode);
  // Shows and accepts decibels of a linear value; limits and steps are given in dB.
  void init20Log10(const char* fmt, double minDb, double maxDb, double smallDb, double largeDb);
  void limits(double min, double max);
  // Any mode other than 0 multiplies.
  void steps(double small, double large, int mode);
  void format(const char* fmt);
  void setScale(double scale);
  // The unit of the shown number, named when a value is refused. Without
  // one, the box names what its unit label shows: the label given here, or
  // else the short label that stands right beside it.
  void setUnit(std::string u) { unit = std::move(u); }
  void setUnitLabel(QLabel* l) { unitLabel = l; }
  // The unit as a refusal names it; empty without any.
  std::string shownUnit() const;
  // What a refused value is told: the accepted range as the box shows it.
  std::string rangeHint() const;

  void setRef(double* r);
  void setRef(int* r);

  void setValue();
  void setValue(double x);
  // x as the box would show it; changes nothing.
  void setValue(double x, std::string& buffer) const;
  double getValue() const { return value; }
  bool insideLimits(double x) const;
  void modifyToLimits();
  bool modRef();
  void reset() {}
  bool isChanged() const { return false; }

  void DoExit();
  void KeyDown(int key, Qt::KeyboardModifiers shift);

  EMode mode = modeAdd;
  double* ref = nullptr;
  int* refInt = nullptr;
  double value = 0.0;
  std::string fmt = "%f";
  double minValue = -1e100;
  double maxValue = 1e100;
  double smallStep = 1.0;
  double largeStep = 1.0;
  double scale = 1.0;
  bool db = false;
  std::string unit;
  QPointer<QLabel> unitLabel;
  // The hint of the last refusal (empty while none was refused, and again
  // once a typed value is taken).
  std::string refusal;

  // Tells the user something about the box's value (the window changed it):
  // as the box's hint, as a tip under it and on the window's status line,
  // like a refusal, until the next value is taken.
  void tell(const std::string& text);

 protected:
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // The typed text as a value in the model's unit; false when it is not one
  // finite number inside the limits (`read` tells what the text held).
  bool readTyped(double& candidate, TypedRead& read) const;
  // The limits times `factor`, with the unit `named` (may be empty).
  std::string allowedRange(double factor, const std::string& named) const;
  // Shows the old value again and says why the typed one was not taken.
  void refuse(const TypedRead& read);
  // What the box told as a tip under it, once the event in hand is done: a
  // focus change (Tab, a click elsewhere) would hide a tip shown at once.
  void showTold();
  // A value was taken: the refusal or word told goes, tip and all, and the
  // box's own hint is back.
  void untell();
  void commit();
  std::string told_;
  QString ownHint_;
};

}  // namespace trevum
