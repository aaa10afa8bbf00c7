#pragma once
// One optimizer preset: what is optimised, the target curve and its parts,
// the ranges, the crossover points, the constraints and a few switches,
// under a nickname. The main window keeps the presets in a list linked
// through `next` and writes them to "Trevum_netoptsettings.qel" at exit, one
// "NetOptSettings" block each.
#include <cstdint>
#include <string>

#include "platform/textfile.h"

namespace trevum {

class TMainFormBase;

class TNetOptSettings {
 public:
  // What the optimizer follows (`netOptTo`).
  enum : std::int8_t { TO_DRIVER_OUTPUT = 0, TO_TRANSFER_FUNCTION = 1, TO_IMPEDANCE = 2 };
  // Filter target alignments (`align`).
  enum : std::int8_t { BUTTERWORTH = 0, LINKWITZ = 1, FLAT_DELAY = 2, VARIABLE_Q = 3, VARIABLE_SLOPE = 4 };
  // EQ target kinds (`peqType`).
  enum : int { LOW_SHELVING = 0, PARAMETRIC = 1, HIGH_SHELVING = 2 };

  static constexpr int MAX_ORDER = 8;
  static constexpr int PEQ_RECORDS = 10;
  // Only the first EQ records are used, shown and saved.
  static constexpr int PEQ_USED = 2;
  static constexpr int XO_POINTS = 8;
  // Text lengths without the terminator the file format counts.
  static constexpr std::size_t FILE_NAME_MAX = 299;
  static constexpr std::size_t NICKNAME_MAX = 49;

  struct TAlignment {
    double fc = 0;  // Hz
    int order = 0;  // 0..8 (alignments 0 to 2)
    double slope = 0;  // dB per octave (alignment 4)
    double Q = 0.707;  // alignment 3
    bool enable = true;
    std::int8_t align = LINKWITZ;
    // Adds to the target: enabled, with an order or an alignment that needs none.
    bool active() const { return enable && (order > 0 || align == VARIABLE_Q || align == VARIABLE_SLOPE); }
  };
  struct TEq {
    double f = 1000;   // Hz
    double dB = 0;     // 0 switches the record off
    double Q = 1;
    double slope = 6;  // shelving slope in dB per octave
    int peqType = PARAMETRIC;
    bool on = false;
  };
  struct TXoPoint {
    double f_ = 1000;   // lock frequency in Hz
    double fTol = 0.1;  // allowed relative deviation of the frequency
    double gap_ = 6;    // wanted level of the crossing below the target in dB
    double gapTol = 1;  // allowed deviation of that level in dB
    bool inUse = false;
    bool gapInUse = false;
    // The gap box's level window in dB, set by the error function; not saved.
    double gapUpper = 0;
    double gapLower = 0;
  };
  struct TInclude {
    double fl = 200;
    double fu = 16000;
  };
  struct TExclude {
    double fl = 1;
    double fu = 2;
  };
  struct TZMin {
    double val = 0;  // ohm; up to 1e-12 the constraint is off
    double fl = 20;
    double fu = 20000;
  };
  struct TBox {
    bool lockTotalVolume = false;
  };
  struct TPhase {
    std::string fileName = "*.txt";
    bool enableImported = false;
    bool enable_ = false;
    double fl = 20;
    double fu = 20000;
    double delay = 0;  // s
    double precedence = 1;
  };

  explicit TNetOptSettings(TMainFormBase* mainForm);
  TNetOptSettings(const TNetOptSettings&) = delete;
  TNetOptSettings& operator=(const TNetOptSettings&) = delete;

  // Every field to its default, `next` included.
  void setDefaults();
  // One "NetOptSettings" block; sets `release` to the file release first.
  void save(TextFile& f);
  // Reads one block from just after its keyword line up to the line beginning
  // with "}" or the end of the file; fields the block does not name keep
  // their values, and values that cannot be used are not taken.
  void load(TextFile& f);

  std::int8_t netOptTo = TO_DRIVER_OUTPUT;
  TAlignment hp;
  TAlignment lp;
  TEq peq[PEQ_RECORDS];
  std::string targetFileName = "*.txt";
  bool targetEnable = false;
  bool targetZOptPhase = false;
  double targetZOptPhasePrecedence = 0;
  double targetZOffset = 0;  // ohm, not saved
  double slope = 0;          // dB per octave
  double level_ = 0;         // dB
  bool levelLock = false;
  TInclude incl;
  TExclude excl;
  TXoPoint xoPoint[XO_POINTS];
  TZMin zMin;
  TBox box;
  double boxTotalVolume = 0.1;  // m³, not saved
  TPhase phase;
  bool negInterference = false;
  bool stepSizeAuto = false;  // kept and saved; the step does not read it
  double stepSize = 0.02;     // not saved
  bool liveUpdate = false;
  bool fast = true;
  std::string nickName = "Preset";
  int release[4] = {0, 0, 0, 0};
  TMainFormBase* owner;
  TNetOptSettings* next = nullptr;

 private:
  // One key line of a block; true when a key took it.
  bool readLine(std::string& line, TextFile& f);
};

// The presets file: `first` takes the first "NetOptSettings" block, and each
// block after it a new preset linked behind; answers how many presets there are.
int readNetOptPresets(TextFile& f, TNetOptSettings* first, TMainFormBase* mainForm);

}  // namespace trevum
