#pragma once
// The one schematic window: it always shows the current project of the main
// window, one of its ten pages, in edit mode (placing, picking, moving and
// wiring parts with the mouse) or in simulate mode (clicks go to the parts'
// own editors). Drawing goes into a 1920 x 1200 image; while something is
// dragged, the parts that stay put are drawn once into a background image
// and each step restores only the damaged area from it.
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/messages.h"
#include "platform/textfile.h"

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;

namespace trevum {

class TTrevumMainForm;
class TGenFilter;
class TComponentBase;
class TSchematic;

// The drawing surface: shows the schematic's image and hands its mouse
// events to the window.
class TSchematicImage : public QWidget {
 public:
  TSchematicImage(TSchematic* owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TSchematic* owner_;
};

class TSchematic : public QWidget, public MessageReceiver {
 public:
  explicit TSchematic(TTrevumMainForm* mainForm);
  ~TSchematic() override;

  static constexpr int IMAGE_WIDTH = 1920;
  static constexpr int IMAGE_HEIGHT = 1200;
  static constexpr int GRID_TILE = 300;
  // The largest cell the pointer read-out and a placement preview reach.
  static constexpr int MAX_CELL_X = 264;
  static constexpr int MAX_CELL_Y = 198;
  static constexpr int PAGES = 10;
  // A pixel position's grid cell: the whole part of pixel / 6 + 0.5.
  static int cellOf(int pixel) { return static_cast<int>(pixel / 6.0 + 0.5); }

  // ---- operations of the window ----
  // Redraws the image; false when a quick redraw was skipped because the
  // mouse has not left the cell it was last drawn for.
  bool draw(bool withGrid = true);
  void computeExtent();
  void updateEditMode();
  void updateReport();
  void rebuildNetlist();
  void repaintImage();
  void writeSettings(TextFile& f);
  // The scroll positions a project restores when it becomes current.
  void setScroll(int x, int y);
  // A registered component of the current project has a selected point.
  bool anySelected() const;
  // The logical page size printing uses for a print scale (0..5; others as 0)
  // and the size the current page's parts need (scale 5, also Copy's bitmap),
  // never beyond the image's size.
  TSize printSize(int printScale) const;
  TSize fitSize() const;
  // Draws the project for Copy and printing: white, node marks, box icons.
  void drawPage(TImageCanvas& canvas);
  // Draws the current page onto a printer page at the project's print
  // scale, kept in proportion within a 5 % margin.
  void printTo(TCanvas& page);

  // ---- editing with the mouse ----
  void startPlacing(int code);
  // Ends placing and deletes the preview (the main window calls it before
  // it frees the projects: the preview points into its project).
  void endPlacing();
  void ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void ImageMouseMove(Qt::MouseButtons held, int x, int y);
  void ImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void imageMenuRotateClick();
  void imageMenuDeleteClick();
  // Both menus' Insert > "Passive HP/LP filter": the wizard inserts at insertCell.
  void imageMenuInsertPassiveHPLPClick();

  // ---- grouping, copy, cut and paste (app/files/grouping.cpp) ----
  void imageMenuGroupClick();
  void imageMenuUngroupClick();
  void imageMenuCopyClick();
  void imageMenuCutClick();
  void imageMenuPasteClick();

  // ---- the store/recall bar (app/files/variants.cpp) ----
  // The main window copies and replaces the project; these are the bar's side.
  void storeVariant(int n, bool ask);
  void recallVariant(int n);
  // Asks, then empties area n.
  void deleteVariant(int n);
  // Shows `currentSet` in its label, grey once the project changed since.
  void showCurrentSet();
  // WM_VALUE_CHANGED: recalls the area named by the first parameter.
  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  // ---- events ----
  void PageControlChange();
  void pageListChange(int index);
  void pageListClick();
  void StatusBarClick();
  void TimerTimer();
  void PrintBtnClick();
  void CopyBtnClick();
  void showMainFormClick();
  void showGraphClick();

  // Shows a popup menu at a pixel of the image and returns when it has
  // closed; tests replace it to see which items a press offered.
  std::function<void(QMenu* menu, TPoint at)> execMenu;

  // ---- state ----
  TTrevumMainForm* mainForm;
  QImage gridBitmap;  // the 300 x 300 grid tile
  int release[4]{};
  TComponentBase* placePreview = nullptr;  // owned; never part of the project
  unsigned char placeType = 0;
  // The multi-selection: parts picked as a whole, each with its body flag set.
  std::vector<TComponentBase*> selection;
  int selCount() const { return static_cast<int>(selection.size()); }
  bool rubberBand = false;
  TRect selRect;
  TPoint dragAnchor;
  TPoint downCell;
  TPoint scrollSeen;
  bool moving = false;
  TPoint insertCell;
  std::array<QPushButton*, 9> storeButtons{};
  std::array<QPushButton*, 9> recallButtons{};
  // What Copy and Cut held: "{", the picked parts' component blocks, "}"
  // (data paths absolute); empty when nothing is held. It stays across
  // project switches until the program ends or a project is cloned.
  std::string copyText;
  std::unique_ptr<TImageCanvas> printBitmap;  // the page drawn for printing
  // The stored variant's label (its text, and silver once the project changed).
  std::string currentSet;
  bool currentSetSilver = false;

  // What a drag redraws from (made by the first drag).
  std::unique_ptr<TImageCanvas> dragBackground;
  bool dragBackgroundValid = false;
  bool pinDragging = false;
  TPoint mouseCell{-2, -2};
  TPoint lastDrawnCell{-1, -1};
  bool pasteDone = false;

  // ---- controls ----
  QTabWidget* PageControl = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* CopyBtn = nullptr;
  QWidget* recallGroup = nullptr;
  QLabel* currentSetLabel = nullptr;
  QScrollArea* ScrollBox = nullptr;
  TSchematicImage* Image = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* statusPanel = nullptr;
  // While a dragged pin or text is held at its longest reach: says so.
  QLabel* dragCapPanel = nullptr;
  QComboBox* pageList = nullptr;
  QPushButton* showMainForm = nullptr;
  QPushButton* showGraph = nullptr;
  QMenu* imageMenu = nullptr;
  QAction* imageMenuRotate = nullptr;
  QAction* imageMenuCopy = nullptr;
  QAction* imageMenuCut = nullptr;
  QAction* imageMenuPaste = nullptr;
  QAction* imageMenuDelete = nullptr;
  QAction* imageMenuGroup = nullptr;
  QAction* imageMenuUngroup = nullptr;
  QMenu* imageMenu2 = nullptr;
  QTimer* Timer = nullptr;
  // The palette's buttons by type code (null for codes without one).
  std::array<QToolButton*, 256> paletteButtons{};

  // The image the window shows.
  TImageCanvas& canvas() { return *image_; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildForm();
  void buildPalette();
  void makeGridBitmap();
  void paintBackground(const TRect& r);
  TGenFilter* project() const;
  bool editMode() const;
  void setCaption();
  void clearMultiSelection();
  void forceQuickRedraw() { lastDrawnCell = {mouseCell.x - 1, mouseCell.y - 1}; }
  // After a change of the current project: forgets the picks, the placement
  // and the drag background of the one shown before.
  void followProject();
  void dropComponent(int x, int y);
  void leftPressEdit(Qt::KeyboardModifiers shift, int x, int y);
  void rightPressEdit(int x, int y);
  void simulatePress(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void showMenu(QMenu* menu, int x, int y);
  // Copies a pixel rectangle of the drag background onto the image.
  void restoreFromBackground(const TRect& r);
  void drawDraggedItems();
  void note(const char* call) const;
  // Copy's half of Copy and Cut: the picked parts into copyText.
  void copyPicked();

  std::unique_ptr<TImageCanvas> image_;
  // The image area the last quick redraw drew moving items into: restored
  // with the next step's area, so nothing is left behind by a long jump.
  TRect lastDamage_;
  TGenFilter* shownProject_ = nullptr;
};

}  // namespace trevum
