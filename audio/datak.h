#pragma once
// One measured or pasted response of the data-merge tool, held on the tool's
// own grid, and the reader that puts a text file of "frequency magnitude
// phase" lines onto that grid.
#include <complex>
#include <memory>
#include <string>

#include "model/curve.h"
#include "model/globals.h"
#include "platform/messages.h"

namespace trevum {

class TQovSettings;
class TextFile;

class TDataK {
 public:
  // A non-empty name is a file to read; an empty one pastes the tool's
  // clipboard under a nickname the user is asked for.
  TDataK(TQovSettings* settings, const std::string& name, HWND ownerWindow);
  virtual ~TDataK();
  TDataK(const TDataK&) = delete;
  TDataK& operator=(const TDataK&) = delete;

  // 0 dB, 0° and 1 + 0j on the grid; no name.
  virtual void reset();
  // mag and phase from data.
  virtual void toDbDeg();
  // One line of at most MAX_LINE characters (the rest of a longer line comes
  // with the next call) into frequency F (Hz), magnitude M (dB, within ±200)
  // and phase P (radians). F is 0 for a line that is no data point (header,
  // blank, frequency not above 0 or not finite, phase not finite); such a line
  // leaves M and P alone, and so does a missing field. False at the end of the file.
  virtual bool readLine(TextFile& f, double& F, double& M, double& P);
  // Reads the file `name` onto the grid.
  virtual void load();
  virtual void setVisible(bool visible);

  static constexpr std::size_t MAX_LINE = 199;
  static constexpr std::size_t MAX_NAME = 299;

  double mag[MAX_POINTS];
  double phase[MAX_POINTS];
  std::complex<double> data[MAX_POINTS];
  std::string name;
  std::unique_ptr<TCurve> curve;
  HWND ownerWindow;
  TQovSettings* settings;

 private:
  std::string raw_;  // the line being read and how much of it was taken
  std::size_t rawPos_ = 0;
};

}  // namespace trevum
