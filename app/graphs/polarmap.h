#pragma once
// The "Polar map" page of the graph window: the current project's total sound
// pressure over frequency (across) and angle (down, +90 to -90 degrees in
// 2-degree rows), one map per plane. A map is computed only on request (it
// solves the radiators 91 times), kept in the project's TPolarMapData and
// drawn from the kept levels with the project's polar settings.
//
// The computation, the drawing and the read-out need no widgets: they work on
// a project, a canvas and pixel positions, so they run on images in tests.
// TPolarMapPage is the page itself (two sub-pages with a "Compute" button and
// an image each) that the graph window puts on its last tab.
#include <QImage>
#include <QTabWidget>
#include <functional>
#include <string>

#include "model/genfilter.h"
#include "platform/canvas.h"

class QPushButton;

namespace trevum {

class TMainFormBase;
class TGenSettings;

// Pixel geometry of a drawn map.
struct TPolarMapLayout {
  static constexpr int LEFT = 90;         // left margin: angle scale
  static constexpr int TOP = 25;          // top margin
  static constexpr int MAP_WIDTH = 600;   // pixels the columns share
  static constexpr int MAP_HEIGHT = 360;  // 90 rows of 4 pixels
  static constexpr int IMAGE_WIDTH = 965;
  static constexpr int IMAGE_HEIGHT = 410;
};

// Computes the plane's map (horizontal: angles in the horizontal plane) of
// `project` into its polarMapH or polarMapV and posts UPDATE_GRAPHS |
// UPDATE_SOLVE | UPDATE_TOTALS to the main window, which restores the
// normal responses. With a point step other than 1 it only warns ("Polar
// map") and answers false.
bool computePolarMap(TGenFilter& project, bool horizontal);

// The colour of a level d dB relative to the map's reference in colour mode
// `mode` (0 colour, 1 grey loud dark, other grey loud light).
TColor mapColour(int mode, double d);

// The width a computed map is drawn in.
int polarMapWidth(const TPolarMapData& map);

// Draws a computed map with the settings' normalisation and colours onto the
// canvas, which it clears white from (0, 0) to (polarMapWidth, height).
// Nothing while the point step is not 1.
void paintPolarMap(TCanvas& canvas, const TPolarMapData& map, const TGenSettings& settings, int height);

// The read-out at pixel (x, y) of a map's image: "----" outside the map.
std::string polarMapReadout(const TPolarMapData& map, const double* freq, int x, int y);

class TPolarMapPage : public QTabWidget {
 public:
  TPolarMapPage(TMainFormBase* mainForm, QWidget* parent = nullptr);
  ~TPolarMapPage() override;

  // Where read-outs go: the graph window's status panel 0.
  std::function<void(const std::string&)> showStatus;

  // The "Horizontal" sub-page is shown.
  bool horizontalActive() const;
  // Computes the plane's map of the current project, then draws it (the
  // Compute button, with the busy cursor).
  void computeAndDraw(bool horizontal);
  // Draws the plane's map into its image, which is hidden while the map is
  // not computed.
  void drawPolarMap(bool horizontal);
  // The shown sub-page's map: after a redraw or when the page is selected.
  void drawActive();
  // The shown sub-page's map for printing and copying: `bitmap` takes the
  // map's size (the image's height) and its drawing; false, with the bitmap
  // left alone, when that map is not computed.
  bool drawActiveInto(QImage& bitmap);

  // The form's handlers.
  void PolarMapHorizontalComputeClick() { computeAndDraw(true); }
  void PolarMapVerticalComputeClick() { computeAndDraw(false); }
  void PolarMapPageChange(int index);
  void PolarMapHorizontalImageMouseMove(int x, int y) { imageMouseMove(true, x, y); }
  void PolarMapVerticalImageMouseMove(int x, int y) { imageMouseMove(false, x, y); }

  // The image of a plane (what it last drew) and its button, for tests.
  QWidget* imageWidget(bool horizontal) const;
  QImage shownImage(bool horizontal) const;
  QPushButton* computeButton(bool horizontal) const;

 private:
  struct Plane;
  Plane& plane(bool horizontal) const;
  TPolarMapData* mapOf(bool horizontal) const;
  void imageMouseMove(bool horizontal, int x, int y);

  TMainFormBase* mainForm_;
  Plane* planes_[2];
};

}  // namespace trevum
