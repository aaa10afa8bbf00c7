#pragma once
// The model's view of the main window: the members and operations of the main
// window that the model reads, writes or calls. Operations do nothing by
// default, so a plain instance serves tests until the real window exists.
#include <array>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "model/changecodes.h"
#include "model/curve.h"
#include "model/rectd.h"
#include "platform/canvas.h"
#include "platform/messages.h"
#include "platform/projectlock.h"

class QObject;

namespace trevum {

class TGenFilter;
class TDPoZeFiltList;
class TFFT;
class TGenSettings;
class TEmulatorServices;
class TComponentBase;
class TComp;

// A popup for one parameter, as a parameter grid's double click (the value
// popup TCompDialog) or right click (value and optimizer bounds, TCompD)
// asks for it. The component describes it; a window opens it for its own
// grid, the main window for any other click.
struct TParamPopup {
  enum EKind { VALUE, BOUNDS };
  EKind kind = VALUE;
  TComp* param = nullptr;
  QObject* owner = nullptr;  // null: the main window
  HWND notifyWindow;         // told of changes in place of the main window, when set
  TPoint at;                 // screen pixels
  // The value popup's edit mode (0 additive, 1 multiplicative) and steps.
  int mode = 0;
  double largeStep = 0;
  double smallStep = 0;
  // A print format and display scale the value popup shows in place of the
  // parameter's own (empty and 0: its own).
  std::string format;
  double displayScale = 0;
  // Limits of the bounds popup's three edits; none when lowLimit > highLimit.
  double lowLimit = 1;
  double highLimit = 0;
  // The grid row it edits, told back in every change message (lParam).
  int row = 0;
  // Return commits and closes the value popup, as Tab does: for a modal
  // window, whose buttons the click that closes a popup does not reach.
  bool returnCloses = false;
};

// Update bits that components and their windows post to the main window with
// WM_VALUE_CHANGED.
enum : unsigned {
  UPDATE_SCHEMATIC = 1,
  UPDATE_GRAPHS = 2,
  UPDATE_COMPONENTS = 4,
  UPDATE_SOLVE = 8,
  UPDATE_TOTALS = 16,
  UPDATE_MASK_EDIT = 27,
  UPDATE_MASK_ALL = 31,
};

// The plots of the graph window, by index into TMainFormBase::plots.
enum TGraphPlot : int {
  PLOT_SPL = 0,
  PLOT_SPL_PHASE = 1,
  PLOT_IMPEDANCE = 2,
  PLOT_VOLTAGE = 3,
  PLOT_CURRENT = 4,
  PLOT_TRANSFER = 5,
  PLOT_GROUP_DELAY = 6,
  PLOT_CONE_EXCURSION = 7,
  PLOT_AIR_SPEED = 8,
  PLOT_TIME_DOMAIN = 9,
  PLOT_OFF_AXIS_OVERLAY = 11,
  PLOT_POLAR = 13,
  PLOT_THROAT_IMPEDANCE = 14,
  PLOT_BOX_PRESSURE = 15,
};

class TMainFormBase {
 public:
  TMainFormBase();
  // The plot records point into the object itself.
  TMainFormBase(const TMainFormBase&) = delete;
  TMainFormBase& operator=(const TMainFormBase&) = delete;
  virtual ~TMainFormBase() = default;

  // The project the schematic and graph windows show.
  TGenFilter* currentProject = nullptr;

  // Data files that could not be found while a project file was read.
  std::vector<std::string> missingFiles;
  bool collectMissing = false;
  // Adds a name once, when collecting and the name holds no '*'.
  void addMissingFile(const std::string& name);
  // Data files read only in part or refused while collecting, each once, as
  // "path: what was wrong".
  std::vector<std::string> damagedFiles;
  void addDamagedFile(const std::string& path, const std::string& what);

  // The pool, the FFT plans and seven work buffers of FFT_MAX_SIZE complex
  // values, made by the main window at start (not owned here).
  TDPoZeFiltList* dFiltList = nullptr;
  TFFT* fft = nullptr;
  std::array<std::complex<double>*, 7> fftx{};

  // Component windows asked for that the windows layer has not registered
  // (constructor names, in order of the requests).
  std::vector<std::string> missingWindows;

  // What a project tells the tool that may be stepping it, so the tool lets
  // go of the project's parts first: a component, or parameters of one (a
  // loudspeaker unit deleted or another one made current), is about to go,
  // the network was rebuilt, the project itself is about to be destroyed.
  enum class TProjectEvent { componentGone, rebuilt, closing };
  // Set by the tolerance engine for its life; none by default.
  std::function<void(TGenFilter*, TProjectEvent)> projectWatcher;
  // Set by the optimizer window while it exists: its undo copy belongs to one project.
  std::function<void(TGenFilter*, TProjectEvent)> optimizerWatcher;
  void projectEvent(TGenFilter* project, TProjectEvent event) {
    if (projectWatcher) projectWatcher(project, event);
    if (optimizerWatcher) optimizerWatcher(project, event);
  }

  // The emulator engine's design tables and audio settings (not owned here).
  TEmulatorServices* emulator = nullptr;
  // Held by the user-interface thread around whole project changes; audio
  // callbacks only try it.
  ProjectLock projectLock;

  // The current project's settings (its grid) and the folder of its file;
  // none until a project is current.
  virtual TGenSettings* currentSettings() const;
  virtual std::string currentProjectFolder() const;
  // False in a copy started on a data folder another running copy holds:
  // the files kept there between runs are the other copy's to write.
  virtual bool writesProgramFiles() const { return true; }
  // `path` is one of the files the program keeps between runs in its data
  // folder and writes at exit (the copies of its shipped unit files there
  // are the user's to save): what is saved there would be written over.
  virtual bool keepsBetweenRuns(const std::string& path) const { return false; }

  // Target of WM_VALUE_CHANGED and owner of the model's message boxes.
  virtual QObject* handle() { return nullptr; }

  // ---- what a component's or tool's window asks of the main window ----
  // After an edit in place: the graphs and the schematic show the current
  // project again, and an open emulator window designs its filters anew.
  virtual void updateGraphs() {}
  virtual void updateSchematic() {}
  virtual void redesignEmulatorFilters() {}
  // The project list and caption show whether the current project was modified.
  virtual void updateModified() {}
  // A tool window going away: the main window forgets it wherever it keeps it.
  virtual void toolWindowClosed(QObject* window) {}

  // The optimizer window exists and is visible.
  virtual bool optimizerVisible() const { return false; }
  // The current optimizer preset's phase-target switch (" phase.enable_").
  virtual bool phaseTargetEnabled() const { return false; }

  // ---- what a project sets when it becomes current ----
  // The pointers one plot of the graph window keeps into the current
  // project: its legend box, its call-out box and its call-out text (a
  // buffer of 1000 characters). Plots in tab order, 0 SPL magnitude to 15
  // in-box pressure.
  struct TPlotRecord {
    TRectD* legendBox = nullptr;
    TRectD* textBox = nullptr;
    char* text = nullptr;
    // What the curve hand-over sets (TGenFilter::assignCurves): the x range
    // (Hz; ms on the time-domain plot), the left and right curve sets, the
    // impedance plot's logarithmic y axis, and the x values of the polar
    // plot (its angles) and of the time-domain plot (its time axis). The
    // polar and time-domain plots are handed their settings' own set as
    // `left`. A null set is left alone.
    double xMin = 20;
    double xMax = 20000;
    TCurves* left = nullptr;
    TCurves* right = nullptr;
    bool logarithmic = false;
    const double* xValues = nullptr;
  };
  static constexpr int NUM_GRAPH_PLOTS = 16;
  std::array<TPlotRecord, NUM_GRAPH_PLOTS> plots{};
  // The plots' own curve sets, which `left` and `right` point at unless the
  // graph window points them elsewhere.
  std::array<TCurves, NUM_GRAPH_PLOTS> leftSets{};
  std::array<TCurves, NUM_GRAPH_PLOTS> rightSets{};
  // The project whose curves the sets hold (the last assignCurves); it
  // empties them when it is destroyed.
  const TGenFilter* curvesProject = nullptr;

  // The one open component window or value popup, null when none. Guarded:
  // a window freed without clearing it leaves null, never a dangling pointer.
  HWND openComponentDialog;
  // The one open driver or box editor window that others close before they
  // open, null when none; guarded like openComponentDialog.
  HWND driverEdit;
  // Closes that window or popup and forgets it.
  virtual void closeComponentDialog() { openComponentDialog = nullptr; }
  // The schematic window's scroll positions and its stored-variant label.
  virtual void setSchematicScroll(int x, int y) {}
  virtual void clearSchematicCurrentSet() {}
  // Refills the snapshot window's source list when that window exists.
  virtual void fillSnapshotSourceList() {}
  // Binds the general-settings window, when it exists, to the current project again.
  virtual void bindGenSettingsControls() {}
  // Shows the "Export data" window modally.
  virtual void showExportDialog() {}

  // ---- services that component clicks and reports call ----
  // The value popup (TCompDialog) of a component's quick value, its top-left
  // corner at `at` in pixels of `control` (screen pixels when null); the
  // shell picks the popup's form by the component's kind and stores it in
  // openComponentDialog.
  virtual void openValuePopup(TComponentBase* component, QObject* control, TPoint at) {}
  // The note editor (TMemoForm) over `rect` in pixels of `control`, editing
  // `lines` in place; it writes them back when it loses the focus.
  virtual void openNoteEditor(QObject* control, std::vector<std::string>& lines, const TRect& rect) {}
  // Appends one line to the component report box.
  virtual void reportLine(const std::string& line) {}
  // Paints on the surface of `control` (the schematic's image, in its pixels)
  // at once, as a click marks what it opens a window for; the next redraw
  // paints over it. Nothing for a control without one.
  virtual void paintOn(QObject* control, const std::function<void(TCanvas&)>& paint) {}
  // Opens a parameter popup; until a window does, the request is kept in
  // paramPopups, so tests can see it.
  virtual void openParamPopup(const TParamPopup& popup) { paramPopups.push_back(popup); }
  std::vector<TParamPopup> paramPopups;
};

}  // namespace trevum
