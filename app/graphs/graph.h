#pragma once
// The one graph window: the current project's sixteen plots on the tabs of a
// page control and the polar maps on a seventeenth page. A plot keeps no
// copy of what it shows: at every draw and mouse event it is pointed at the
// main window's plot record (curve sets, boxes, call-out text, x range and x
// table), which the project's curve hand-over fills and empties.
#include <QMainWindow>
#include <QImage>
#include <array>
#include <memory>
#include <string>

#include "platform/imagewidget.h"
#include "platform/messages.h"
#include "platform/printer.h"

class QLabel;
class QStatusBar;
class QTabWidget;

namespace trevum {

class TTrevumMainForm;
class TPlotXYBase;
class TImageWidget;
class TICheckBox;
class TSGraph;
class TPolarMapPage;
class TextFile;
struct PrintSetup;


class TGraph : public QMainWindow, public MessageReceiver {
 public:
  static constexpr int NUM_PLOTS = 16;
  static constexpr int POLAR_MAP_PAGE = 16;
  static constexpr int WORLD_WIDTH = 961, WORLD_HEIGHT = 691;
  static constexpr int COPY_WIDTH = 672, COPY_HEIGHT = 469;
  // The separate windows' captions, by plot.
  static const char* const CAPTIONS[NUM_PLOTS];

  explicit TGraph(TTrevumMainForm* mainForm);
  ~TGraph() override;

  TTrevumMainForm* mainForm;
  std::array<std::unique_ptr<TPlotXYBase>, NUM_PLOTS> plots;
  std::array<TImageWidget*, NUM_PLOTS> images{};
  std::array<QWidget*, NUM_PLOTS> sheets{};
  std::array<TICheckBox*, NUM_PLOTS> cloneBoxes{};
  std::array<bool, NUM_PLOTS> cloneFlags{};
  std::array<TSGraph*, NUM_PLOTS> clones{};
  bool ready = false;
  int release[4] = {0, 0, 0, 0};

  QTabWidget* GraphPage = nullptr;
  TPolarMapPage* PolarMapPage = nullptr;
  QLabel* statusPanel0 = nullptr;

  // Copies the settings' legend and call-out switches into every plot. The
  // x tables are read at each draw, so the time-domain plot keeps its time axis.
  void setSettings();
  void redraw();
  void repaintActive();
  void writeSettings(TextFile& f);

  // Plot i pointed at the main window's record i; with no x table for its
  // curves (no project, or a time-domain or polar set without its own axis)
  // it shows no curves.
  TPlotXYBase& bind(int i);
  // bind, for a mouse event over `image`: the plot shared with a separate
  // window is drawn here first when its last pass went elsewhere, so the
  // event's pixels meet this image's positions.
  TPlotXYBase& bindTo(int i, TImageWidget& image);
  // Plot i drawn into an image (the page's or a separate window's), which is then shown.
  void drawInto(int i, TImageWidget& image);
  // The words an empty plot of page i shows, null for a page that stays blank.
  static const char* emptyPlotHint(int i);
  int activePage() const;
  void setActivePage(int page);
  std::string statusText() const;

  // ---- the form's handlers ----
  void Cursor(int shift, int x, int y);
  void NoCursor();
  void mouseDown(int page, int button, int shift, int x, int y);
  void mouseUp(int page);
  void SizeChanged();
  // The user cannot close the window: it stays for the whole run.
  bool FormCloseQuery(bool byUser) const;
  void TabChanged(int page);
  void menuPrintClick();
  void menuCopyClick();
  void exportDataClick();
  void showMainformClick();
  void showSchemaClick();
  // A clone check box's message (CHANGE_GRAPH_CLONE): opens or closes that plot's
  // own window; a plot index out of range does nothing.
  void cloneChanged(std::intptr_t plot);
  // The page's or the polar map's picture as printed: the active plot at the
  // world size, or the active polar map (a null image when it is not computed).
  QImage activeBitmap(int width, int height);

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildForm();
  void showPanel(const std::string& text);
  std::string panel_;
};

}  // namespace trevum
