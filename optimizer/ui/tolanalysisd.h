#pragma once
// The tolerance analysis window: starts and stops an analysis of the current
// project, steps the engine from its timer, shows the nominal, largest and
// smallest total SPL and impedance on two tabs, and prints, copies and
// exports the curves of the tab in view. Closing it only hides it; a running
// analysis goes on.
#include <QImage>
#include <string>

#include "widgets/tolerancewindow.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace trevum {

class TImageWidget;
class TPlotXY;
class TShell;
class TTolAnalysis;
class TextFile;

class TTolAnalysisD : public TToleranceWindow {
 public:
  static constexpr int CLIENT_WIDTH = 644, CLIENT_HEIGHT = 521;
  static constexpr int COPY_WIDTH = 672, COPY_HEIGHT = 469;
  static constexpr int TIMER_MS = 5;

  // The engine is the main window's (mainForm->tolAnalysis), which must exist.
  TTolAnalysisD(QWidget* owner, TShell* mainForm);
  ~TTolAnalysisD() override;

  void redraw() override;
  // One timer step: as many runs as fit in tickBudgetMs (at least one), then the counter.
  void iterateOnce();
  // The time one step may take; 0: one run a step.
  double tickBudgetMs = 4;

  TShell* mainForm;

  // ---- controls ----
  QTabWidget* GraphPage = nullptr;
  QWidget* SPLmag = nullptr;
  QWidget* Zmag = nullptr;
  TImageWidget* SPLmag_Image = nullptr;
  TImageWidget* Zmag_Image = nullptr;
  QLabel* statusPanel0 = nullptr;  // the cursor read-out
  QPushButton* IterateBtn = nullptr;
  QLineEdit* nIter = nullptr;
  QAction* menuPrint = nullptr;
  QAction* menuCopy = nullptr;
  QAction* Export1 = nullptr;
  QTimer* Timer1 = nullptr;

  // ---- event handlers ----
  void IterateBtnClick();
  void Timer1Timer();
  void Cursor(int shift, int x, int y);
  void NoCursor();
  void MouseDown(TImageWidget* image, int button, int shift, int x, int y);
  void menuPrintClick();
  void menuCopyClick();
  void Export1Click();
  void FormClose();

  // The plot of the tab in view drawn into a bitmap of that size.
  QImage activeBitmap(int width, int height);
  bool splInView() const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildForm();
  TPlotXY& plotInView();
  TImageWidget* imageInView();
  // The button, and the general-settings window, as the current project's flag says.
  void showRunState();
  // After the last run or a stop: nominal values again, curves drawn.
  void ended();

  TTolAnalysis* engine_;
  bool shownRunning_ = false;
  bool inStep_ = false;
};

}  // namespace trevum
