#pragma once
// One editable numeric parameter of a component: value, optimizer range, hard
// limits, display formats and unit, optimizer and tolerance switches, and the
// step rule of arrow-key and spin edits.
#include <string>
#include <string_view>

#include "platform/textfile.h"

namespace trevum {

class TComponentBase;

class TComp {
 public:
  TComp(TComponentBase* owner, int stepMode, std::string_view name, double val, double min, double max,
        std::string_view fmt, std::string_view fmtSmall, std::string_view unit, double scale);

  std::string fmt;       // at most 19 characters
  std::string fmtSmall;  // at most 19 characters
  double val;
  double minVal;
  double maxVal;
  double hardMin;
  double hardMax;
  double scale;
  bool opt = true;
  // The optimizer's probe direction; never saved.
  bool optDir = false;
  static constexpr std::size_t NAME_MAX_CHARS = 99;
  std::string name;  // at most NAME_MAX_CHARS characters
  std::string unit;  // at most 21 characters
  bool tolEnable = false;
  double tolUp = 0.1;
  double tolDown = -0.1;
  bool tolSideUp = false;
  bool fixed = false;
  bool showOnSchematic = false;
  bool showInGrid = false;
  TComponentBase* owner;
  int stepMode;  // 0..5

  // The value a model uses: toleranced while a tolerance run is on.
  double value(bool toleranceRun) const {
    if (!toleranceRun || !tolEnable) return val;
    return val * (1.0 + (tolSideUp ? tolUp : tolDown));
  }

  void setLimited(double v);
  // Prefix and name, with "*" between them for a parameter the running optimizer
  // varies; cut to NAME_MAX_CHARS characters.
  std::string displayName(bool withMark, std::string_view prefix) const;
  const std::string& printFormat(int i) const { return i == 0 ? fmt : fmtSmall; }
  void stepUp();
  void stepDown();
  void save(TextFile& f, std::string_view indent) const;
  // Tries the eight keys on the line; returns whether the last key tried matched.
  bool load(std::string& line, TextFile& f);

  // Step size shared by stepUp and stepDown.
  static double stepSize(double v);

 private:
  std::string keyName() const;
};

}  // namespace trevum
