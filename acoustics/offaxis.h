#pragma once
// Imported directivity of one measured loudspeaker unit: per frequency a
// horizontal and a vertical row of (angle, dB relative to on-axis) pairs,
// read from a frequency-block text file or a polar export, and the complex
// off-axis factor interpolated over angle and log frequency with an estimated
// phase lag.
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace trevum {

class TComponentBase;
class TextFile;

inline constexpr int OFFAXIS_MAX_ANGLES = 50;
inline constexpr int OFFAXIS_MAX_FREQS = 16383;
inline constexpr const char* OFFAXIS_DATA_MARKER = "****Measured Data****";

// File formats, as the unit's off-axis model selects them (0 is the piston model).
enum EOffAxisFormat : int { OFFAXIS_TEXT = 1, OFFAXIS_POLAR = 2 };

class TOffAxisFreq {
 public:
  explicit TOffAxisFreq(TComponentBase* owner);

  double freq = 0;
  std::array<float, OFFAXIS_MAX_ANGLES> levelH{};
  std::array<float, OFFAXIS_MAX_ANGLES> levelV{};
  std::array<float, OFFAXIS_MAX_ANGLES> angleH{};
  std::array<float, OFFAXIS_MAX_ANGLES> angleV{};
  std::int32_t nH = 0;
  std::int32_t nV = 0;
  TComponentBase* owner;

  // Adds the pairs of one "H:" or "V:" line.
  void readRow(std::string_view line);
  // Level in dB at a horizontal and a vertical angle in degrees.
  double levelAt(double h, double v) const;
};

class TOffAxis {
 public:
  static constexpr int MAX_ENTRIES = 16384;
  static constexpr std::size_t NAME_CHARS = 300;

  // The component's project folder is where a file that moved is looked for.
  explicit TOffAxis(TComponentBase* owner);
  ~TOffAxis();
  TOffAxis(const TOffAxis&) = delete;
  TOffAxis& operator=(const TOffAxis&) = delete;

  std::string fName = "*.txt";
  std::array<TOffAxisFreq*, MAX_ENTRIES> entries{};
  TComponentBase* owner;
  std::int32_t count = 0;
  std::uint8_t loaded = 0;

  // Reads fName in the given format (EOffAxisFormat); the outcome is `loaded`.
  void load(int format);
  // Replaces the entries by those of an open file.
  void read(TextFile& f, int format);
  // Complex factor of this unit's own data at f (Hz) and two angles (radians);
  // 1 + 0j when nothing is loaded.
  std::complex<double> responseAt(double f, double aH, double aV) const;

 private:
  void clear();
  TOffAxisFreq* append();
  void readText(TextFile& f);
  void readPolar(TextFile& f);
};

}  // namespace trevum
