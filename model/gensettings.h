#pragma once
// The general settings of one project: the frequency grid every component and
// total is computed on, the range sets it is built from, the graphs' display
// settings, overlays, polar plot, time-domain view, reference curve, power
// weighting, voltage probes and a few switches. Shared by the project's
// filter sets; the data-merge tool keeps one of its own.
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/curve.h"
#include "model/globals.h"
#include "model/zeroedbuffer.h"

namespace trevum {

class TMainFormBase;
class TData;
class TextFile;

class TGenSettings {
 public:
  static constexpr int N_RANGE_SETS = 10;
  static constexpr int N_OVERLAYS = 20;
  static constexpr int N_PROBES = 10;
  static constexpr int N_POLAR = 10;
  static constexpr int N_ANGLES = 181;

  struct RangeSettings {
    double fLow = 20;     // displayed range, Hz
    double fHigh = 20000;
    double fLowW = 1;     // first grid point, Hz
    std::uint8_t fStep = 0;  // 0 logarithmic, 1 linear, 2 logarithmic with a linear last quarter
    int nPoint = 500;
    int index = 0;
    double vIn = 1.0;     // volts at the generators
    double fHighW = 50000;  // last grid point, Hz
    void save(TextFile& f) const;
    // Takes the sub-block when the line holds the record's keyword and reads
    // it to its closing line; false (nothing read) otherwise.
    bool load(std::string& line, TextFile& f);
  };

  struct SplSettings {
    double range = 30;
    double headRoom = 2;
    int showIndividual = 0;
    bool showPhase = true;
    bool showTotal = true;
    bool showReference = false;
    double phiX = 0;
    double phiY = 0;
    bool _lock = false;
    double lockValue = 90;
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  struct ImpedanceSettings {
    bool showPhase = true;
    bool showTotal = true;
    bool useLogScale = false;
    double minZ = 0.1;
    double maxZ = 30;
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  struct XferSettings {
    bool showPhase = true;
    bool showRef = false;
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  struct GroupDelaySettings {
    double minGd = -1.0;
    double maxGd = 10.0;
    double exDelCompGD = 0;
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  struct OverlaySettings {
    explicit OverlaySettings(int index);
    double phiX = 0;
    double phiY = 0;
    bool show = false;
    int index;
    double powerResponseWeight = 0;
    double magnitude[MAX_POINTS];
    double phase[MAX_POINTS] = {};
    std::complex<double> response[MAX_POINTS];
    std::unique_ptr<TCurve> curve;
    void updateCaption();
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  struct VoltageSettings {
    explicit VoltageSettings(int index);
    std::unique_ptr<TCurve> curve;
    int index;
    int n1 = 0;
    int n2 = 0;
    bool show = false;
    bool valid = false;
    double values[MAX_POINTS] = {};
    void updateCaption();
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  struct RefSettings {
    RefSettings();
    ~RefSettings();
    std::string fileName = "*.txt";
    std::unique_ptr<TData> data;  // handed over by the project
    double values[MAX_POINTS] = {};
    double offset = 0;  // dB
    std::unique_ptr<TCurve> curve;
    void updateCurve();
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  struct PowerSettings {
    explicit PowerSettings(TGenSettings* owner);
    ~PowerSettings();
    std::string fileName = "*.txt";
    std::unique_ptr<TData> data;  // handed over by the project
    double weights[MAX_POINTS];
    bool enable = false;
    TGenSettings* owner;
    void computeWeights();
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  struct PolarSettings {
    PolarSettings();
    std::array<std::unique_ptr<TCurve>, N_POLAR> hCurve;
    std::unique_ptr<TCurves> curves;
    double freq[N_POLAR];
    double values[N_POLAR][182] = {};
    double angles[N_ANGLES];
    std::uint8_t direction = 0;
    bool enableF[N_POLAR] = {};
    bool enableAll = true;
    bool normalize = false;
    bool polar180 = false;  // all 181 angles instead of 91 from -90 to 90
    std::uint8_t mapNormalize = 2;
    double mapMargin = 3.0;
    std::uint8_t mapColor = 0;
    bool enablePolarDiffract = false;
    // Hands the polar plot its curve set and angle table and fills the set
    // with the enabled frequencies' curves.
    void assignCurves(TCurves*& plotCurves, const double*& plotAngles);
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  struct TimedomainSettings {
    static constexpr int MAX_SAMPLES = 131072;
    TimedomainSettings();
    std::unique_ptr<TCurve> curve;
    std::unique_ptr<TCurves> curves;
    int N_ = 1024;
    int ND = 1024;
    int fs = 44100;
    int f_ = 1000;
    double exDelCompTD = 0;
    bool enable = true;
    std::complex<double> delayFactors[MAX_POINTS] = {};
    TZeroedBuffer<double> values;
    TZeroedBuffer<double> timeAxis;  // ms
    TZeroedBuffer<std::complex<double>> fftIn;
    TZeroedBuffer<std::complex<double>> fftOut;
    TZeroedBuffer<double> energy;
    std::uint8_t type = 0;  // 0 impulse, 1 step, 2 energy-time, 3 square wave
    // The band-limiting kernel's spectrum (bins below N) for kernelSamples
    // samples: it depends on the transform length alone.
    std::vector<std::complex<double>> kernel;
    int kernelSamples = 0;

    // N_ values the buffers and the FFT plans can take.
    static bool validSampleCount(int n);
    // One of the four curves from the total response H on owner's grid,
    // through the main window's FFT plans.
    void compute(const TGenSettings& owner, const std::complex<double>* H);
    // Hands the time-domain plot its curve set, x range (ms) and time axis.
    void assignCurves(TCurves*& plotCurves, double& xMin, double& xMax, const double*& xValues);
    void save(TextFile& f) const;
    bool load(std::string& line, TextFile& f);
  };

  explicit TGenSettings(TMainFormBase* mainForm);
  ~TGenSettings();
  TGenSettings(const TGenSettings&) = delete;
  TGenSettings& operator=(const TGenSettings&) = delete;

  double freq[MAX_POINTS] = {};
  std::complex<double> jOmega[MAX_POINTS] = {};
  TMainFormBase* mainForm;
  double mDist = 1.0;
  bool infDist = true;
  bool excessPhase = false;
  double _fs = 44100;
  std::uint8_t snapType = 0;  // 0 none, 1 E24, 2 E12
  std::uint8_t nonLinMod = 0;
  bool enableOffAxisDiffract = true;
  double tAmbient = 21.5;  // °C
  RangeSettings rangeSets[N_RANGE_SETS];
  RangeSettings* currentRange;
  int numSetting = 0;
  SplSettings spl;
  RefSettings ref;
  std::unique_ptr<PowerSettings> power;
  ImpedanceSettings impedance;
  XferSettings xfer;
  GroupDelaySettings groupDelay;
  std::array<std::unique_ptr<OverlaySettings>, N_OVERLAYS> overlays;
  std::unique_ptr<TCurve> powerResponseCurve;
  bool showPowerResponse = false;
  bool showOffAxisOverlay = true;
  bool powerRespRMS = true;
  double powerResponse[MAX_POINTS];
  std::complex<double> powerResponseSum[MAX_POINTS] = {};
  double powerResponseOffset = 0;
  PolarSettings polar;
  TimedomainSettings timeDomain;
  std::array<std::unique_ptr<VoltageSettings>, N_PROBES> voltageProbes;
  int release[4] = {0, 0, 0, 0};
  bool showGroupBorders = true;
  bool showNodeNum = true;
  bool showLegends = true;
  bool showCallouts = true;
  std::uint8_t schemaPrintScale = 0;
  int schemaPrecision = 3;
  std::string programFolder;  // the user's data folder, with a trailing '/'

  // Fills freq and jOmega from currentRange, sets the global point count and
  // reloads the reference and power-spectrum data on the new grid.
  void buildFrequencyGrid();
  // Points that the last known spacing filled with frequencies.
  int builtPoints = 0;
  // The program folder followed by name: where the program writes its files.
  std::string programPath(std::string_view name = {}) const;
  // A program file to read: from the program folder, or from the resources
  // shipped beside the executable when the program folder has none.
  std::string programReadPath(std::string_view name) const;
  // The folder of the files shipped with the program (resources/ beside the
  // executable), followed by name.
  static std::string resourcePath(std::string_view name = {});
  // That folder when set; tests point it at a folder of their own.
  static std::string shippedFolder;
  // A path inside that folder: the program's own file, never written over.
  static bool isProgramFile(std::string_view path);
  // "TREVUM6WORKINGDIR" (with a trailing separator) or else the program
  // folder, followed by name.
  std::string workingPath(std::string_view name = {}) const;
  // 331·√(1 + tAmbient/273) m/s.
  double speedOfSound() const;

  // The " GenSettings" block. save stamps FILE_RELEASE into release first.
  void save(TextFile& f);
  // Parts of the block, as the settings window's Import offers them (bit i
  // is its item i); PART_OTHER is every key and record not listed.
  enum TPart : unsigned {
    PART_GENERAL = 1u << 0,  // infDist, mDist, snapType, showGroupBorders, showNodeNum
    PART_RANGES = 1u << 1,   // numSetting and the range sets
    PART_SPL = 1u << 2,
    PART_IMPEDANCE = 1u << 3,
    PART_XFER = 1u << 4,
    PART_GROUP_DELAY = 1u << 5,
    PART_OVERLAYS = 1u << 6,
    PART_POLAR = 1u << 7,
    PART_TIMEDOMAIN = 1u << 8,
    PART_REFERENCE = 1u << 9,
    PART_OTHER = 1u << 10,
    PARTS_ALL = (1u << 11) - 1,
  };

  // Reads the block when line holds "GenSettings"; in any case then selects
  // rangeSets[numSetting], keeps mDist at 0.5 or more and rebuilds the grid.
  // The end of the file ends the block with what was read.
  void load(std::string& line, TextFile& f) { loadParts(line, f, PARTS_ALL); }
  // The same, taking only the parts whose bits are set; the rest stays.
  void loadParts(std::string& line, TextFile& f, unsigned parts);

 private:
  void readBlock(std::string& line, TextFile& f, unsigned parts);
};

// Group delay in ms from a phase curve in degrees over the settings' grid.
void groupDelayFromPhase(const TGenSettings& s, const double* phase, double* out);

}  // namespace trevum
