#pragma once
// One frequency response on the simulation grid, read from a response text
// file (frequency, magnitude and phase columns) and interpolated onto the
// current project's grid on a logarithmic frequency axis. Sections marked
// "## EXTENDED DATA ## OFF AXIS h,v" become horizontal or vertical off-axis
// sets, kept sorted by angle, from which responseAt interpolates any
// listening direction.
#include <complex>
#include <cstdint>
#include <string>

#include "model/globals.h"

namespace trevum {

class TMainFormBase;
class TextFile;

class TData {
 public:
  // Sets per list, the head included.
  static constexpr int MAX_OFF_AXIS_SETS = 1000;
  // Longest piece of a file line read as one line; the rest is a line of its own.
  static constexpr std::size_t MAX_LINE = 199;

  class TDataOffAxis {
   public:
    TDataOffAxis(TData* owner, double angle);
    double angle;
    double mag[MAX_POINTS] = {};    // dB
    double phase[MAX_POINTS] = {};  // degrees
    // Kind 0: relative to the on-axis response; kind 1: as read.
    std::complex<double> values[MAX_POINTS] = {};
    TData* owner;
    TDataOffAxis* next = nullptr;
    void updateDisplay();
  };

  // Reads no file: owners load explicitly. The name is not used.
  TData(TMainFormBase* mainForm, int kind, const std::string& name = {});
  virtual ~TData();
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  double mag[MAX_POINTS] = {};    // dB for kind 0, linear for kind 1
  double phase[MAX_POINTS] = {};  // degrees
  std::complex<double> values[MAX_POINTS] = {};
  TMainFormBase* mainForm;
  std::uint8_t kind;  // 0 level in dB, 1 linear magnitude
  std::uint8_t hasOffAxis = 0;
  std::uint8_t hasH = 0;
  std::uint8_t hasV = 0;
  TDataOffAxis* offAxisH = nullptr;  // owned lists, sorted by angle after a load
  TDataOffAxis* offAxisV = nullptr;
  std::uint8_t flat = 0;
  std::uint8_t valid = 0;  // the last load opened its file
  std::uint8_t splSmoooth = 0;
  std::uint8_t dShape = 0;
  std::string fName = "*.txt";  // a name with '*' is a placeholder

  virtual void reset();
  virtual void updateDisplay();
  // One line of a response file: true at the end of the file. Absent fields
  // read as frequency 1, magnitude 1, phase 0; the phase comes in radians.
  virtual bool readLine(TextFile& f, double& frequency, double& magnitude, double& phaseRad, std::string& line);
  // Reads fName (after taking name, when not empty) onto the current grid.
  virtual void load(const std::string& name);

  std::complex<double> responseAt(int index, double angleH, double angleV) const;
  void sortOffAxis();

 private:
  void clearLists();
  // The file line being read, in pieces of at most MAX_LINE characters.
  std::string raw_;
  std::size_t rawPos_ = 0;
};

}  // namespace trevum
