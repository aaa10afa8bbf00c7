#pragma once
// One loudspeaker unit from Thiele/Small parameters: the 24 electrical,
// mechanical and thermal parameters that derive one another on every edit,
// voice-coil heating, creep, acoustic delay, a measured response that takes
// over above a transition frequency, and user tables of Bl(x) and Cms(x)
// with their fitted curves. A unit lives in its own driver-unit file, never
// in the project.
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/comp.h"
#include "model/data.h"
#include "model/globals.h"

namespace trevum {

class TComponentBase;
class TextFile;

// First line and legacy markers of a driver-unit file.
inline constexpr const char* UNT_HEADER = " Driver unit";
constexpr int UNT_LEGACY_VERSION = 100;
constexpr int UNT_LEGACY_CHECK = 12345;

class TTSSpeaker {
 public:
  static constexpr int N_PARAMS = 24;
  // Parameter indexes, in file and display order.
  enum EParam : int {
    RE, LE, REB, LEB, KE, FS, QMS, QES, QTS, RMS, MMD, MMS,
    CMS, LAMBDAS, VAS, SD, BL, PMAX, XMAX, HG, LVC, KAPPA, TMIN, TMAX,
  };
  static constexpr int TEXT_CHARS = 99;
  static constexpr int PATH_CHARS = 299;

  struct HFModel {
    double offset = 0;  // dB
    bool enable = false;
    double freq = 500;   // Hz
    double delay = 0;    // s
    std::string fName = "*.txt";
    std::unique_ptr<TData> data;
    std::array<std::complex<double>, MAX_POINTS> response{};
  };

  class NonLinModel {
   public:
    static constexpr int MAX_TABLE = 1000;
    static constexpr int GRID = 1000;
    static constexpr int AVERAGES = 501;

    NonLinModel();

    double blNominal = 1.0;
    double cmsNominal = 0.001;
    bool enable = false;
    int n_Bl_user = 0;
    int n_Cms_user = 0;
    std::array<double, MAX_TABLE> xBl{}, blUser{};
    std::array<double, MAX_TABLE> xCms{}, cmsUser{};
    bool relBl_0 = false;
    bool relCms_0 = false;
    bool invCms = false;
    bool blValid = false;
    bool cmsValid = false;
    std::array<double, GRID> xGrid{};
    std::array<double, GRID> blCurve{};
    std::array<double, GRID> cmsCurve{};
    double xLow = -50, xHigh = 50;
    double halfWidth = 50;
    std::array<double, AVERAGES> blAvg{};
    std::array<double, AVERAGES> cmsAvg{};

    // Replace a table from the lines of the editor's memo (excursion and
    // value per line), then refit and average. The first MAX_TABLE valid
    // lines are taken.
    bool setBlTable(const std::vector<std::string>& lines);
    bool setCmsTable(const std::vector<std::string>& lines);
    void fitBl();
    void fitCms();
    void averageCurves();
    // The index into blAvg / cmsAvg of an averaging window, capped at 500
    // while still a double.
    static int averageIndex(double d);
    // Puts (excursion, value) pairs into a table: sorted by excursion, the
    // first of equal excursions kept, at most MAX_TABLE points. Answers the count.
    using Table = std::array<double, MAX_TABLE>;
    static int storeTable(std::vector<std::pair<double, double>>& pairs, Table& xs, Table& vs);

    // The "NonLinModel" block of a unit file.
    void save(TextFile& f) const;
    // Reads the block when the line holds "NonLinModel"; false otherwise.
    bool load(std::string& line, TextFile& f);
  };

  // Parameter values in the order a file gives them, with the make and model
  // when the file holds them: what a reader found, before a unit takes it.
  struct TRecord {
    struct Value {
      int param;
      double val;
    };
    std::vector<Value> values;
    bool hasTexts = false;
    std::string manufacturer, model;
  };
  // The previous version's binary layout into `out`: false when the bytes
  // are no complete binary unit (format number, check word, a field past the
  // end). Texts end at their NUL or at the end of their field; numbers are
  // taken as stored, whatever they are.
  static bool parseLegacy(const std::string& bytes, TRecord& out);
  // A unit file's bytes, as many as a binary unit can hold and one more;
  // false when the path is no regular file that opens.
  static bool readFileBytes(const std::string& path, std::string& out);

  // A new default unit; `number` is the owner's running count (unused in the name).
  TTSSpeaker(TComponentBase* owner, int number);
  // A unit read from a driver-unit file.
  TTSSpeaker(TComponentBase* owner, const std::string& path);
  ~TTSSpeaker();
  TTSSpeaker(const TTSSpeaker&) = delete;
  TTSSpeaker& operator=(const TTSSpeaker&) = delete;

  void initParams();
  // Recomputes what depends on parameter i after an edit of it; fixed
  // parameters are never written.
  void updateParams(int i);

  // 0 when written, -1 when the file cannot be written.
  int saveUnt(const std::string& path);
  // The unit's text form, as saveUnt writes it.
  void save(TextFile& f) const;
  void loadUnt(const std::string& path);
  // Reads the text form `save` writes, from the line after its first one
  // (a copy kept in memory); the file name and flags are the caller's.
  void load(TextFile& f);

  TComp& param(int i) const { return *params[std::size_t(i)]; }
  double value(int i) const { return params[std::size_t(i)]->val; }

  std::array<std::unique_ptr<TComp>, N_PARAMS> params;
  std::string manufacturer = "Enter brand here";
  std::string model = "Enter model here";
  bool dualVc = false;
  int release[4]{};
  double vcHeatIncrement = 0;
  double vcHeatCoeff = 0.0039;
  double vcHeatKperW = 0;
  int creepModel = 0;
  double acDelay = 0;
  HFModel hf;
  std::unique_ptr<NonLinModel> nonLin;
  std::string fileName = "*.unt";
  bool loaded = false;
  // What was wrong with the file last read ("" when it was whole or not
  // found): a cut or incomplete file keeps what it held and says what it
  // lacked; an empty one is refused (loaded stays clear).
  std::string damage;
  TComponentBase* owner;
  // Edits its file does not hold yet. A new unit holds only the defaults,
  // which its project brings back without a file: nothing to save.
  bool modified = false;
  bool autoCompute = true;
  // The rows (bit i for parameter i) whose values the user set by hand while
  // autoCompute was off: Compute keeps them and derives the rest from them.
  // Not kept in the unit's file.
  std::uint32_t typedRows = 0;
  TTSSpeaker* next = nullptr;

 private:
  // The file's bytes as the previous version's binary layout, taken with its
  // warning; false when they are not a complete, undamaged binary unit.
  bool readLegacy(const std::string& bytes);
  // Answers what the text lacked: "" when it ended with its closing brace
  // and held every parameter that every unit file holds. `any` is set when
  // a line held more than blanks.
  std::string readText(TextFile& f, bool* any = nullptr);
};

}  // namespace trevum
