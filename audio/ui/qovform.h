#pragma once
// The data-merge tool's window: the near-field calculator and the
// far-field/near-field merger on two pages, one plot of the page's result
// with its items, files added by dialog or dropped onto the lists, the
// result copied to the clipboards and saved as text.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "audio/qovadd.h"
#include "audio/qovmerge.h"
#include "audio/qovsettings.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/imagewidget.h"
#include "platform/messages.h"
#include "plot/plotxy.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QStatusBar;
class QTabWidget;

namespace trevum {

class TEditNum;
class TMainFormBase;

class TQovForm : public QWidget, public MessageReceiver {
 public:
  static constexpr int WORLD_W = 700, WORLD_H = 520;
  // The reader takes both kinds of file: the first entry shows both at once.
  static constexpr const char* FILTER =
      "Measured data (*.txt *.frd)|*.txt;*.frd|Text files (*.txt)|*.txt|FRD files (*.frd)|*.frd|All files (*.*)|*.*";

  TQovForm(QWidget* owner, TMainFormBase* mainForm);
  ~TQovForm() override;

  std::unique_ptr<TQovSettings> settings;
  TMainFormBase* mainForm;
  std::unique_ptr<TAdd> add;
  std::unique_ptr<TMerge> merge;
  std::unique_ptr<TPlotXY> plot;
  FileDialogCall openDialog;  // the open dialog's set-up

  // ---- controls ----
  TImageWidget* Image = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* statusPanel = nullptr;  // panel 0
  TEditNum *fLow = nullptr, *fHigh = nullptr, *range = nullptr;
  QCheckBox *showResOnly = nullptr, *hidePhase = nullptr;
  QTabWidget* PageCntrl = nullptr;
  QWidget *addTabSheet = nullptr, *mergeTabSheet = nullptr;
  QGroupBox* addGroup = nullptr;
  QListWidget* fileList = nullptr;
  QMenu* addListPopupMenu = nullptr;
  QAction* addPopupPaste = nullptr;
  QPushButton *addFileBtn = nullptr, *removeFileBtn = nullptr;
  TEditNum *addGain = nullptr, *addDelayus = nullptr, *addDelaycm = nullptr, *addRadius = nullptr,
           *addRefRadius = nullptr;
  QCheckBox* addInvert = nullptr;
  QGroupBox* baffleRadioGroup = nullptr;
  QRadioButton *mergeNoStepBtn = nullptr, *mergeBaffleStepBtn = nullptr, *mergeBaffleDiffractionBtn = nullptr;
  QGroupBox* mergeBaffleGroup = nullptr;
  QLabel *mergeStepPre = nullptr, *mergeStepPost = nullptr;
  TEditNum *mergeStep = nullptr, *mergeBaffleWidth = nullptr, *mergeBaffleHeight = nullptr, *mergeBaffleDepth = nullptr,
           *mergex = nullptr, *mergey = nullptr, *mergez = nullptr;
  TImageWidget* mergeBaffleImage = nullptr;
  QCheckBox* mergeSideMount = nullptr;
  QGroupBox *lowerGroup = nullptr, *upperGroup = nullptr;
  QListWidget *mergeListLower = nullptr, *mergeListUpper = nullptr;
  QMenu *mergeListLowerPopupMenu = nullptr, *mergeListUpperPopupMenu = nullptr;
  QPushButton *mergeAddLower = nullptr, *mergeRemoveLower = nullptr, *mergeAddUpper = nullptr,
              *mergeRemoveUpper = nullptr;
  TEditNum *mergeGainLower = nullptr, *mergeDelayLower = nullptr, *mergeFreq = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction *PopupCopy = nullptr, *PopupSave = nullptr;
  QMenuBar* MainMenu = nullptr;
  QAction *Copygraphtoclipboard = nullptr, *Savetotxtfile = nullptr;

  // ---- what the window does ----
  // f: the radio buttons and "Side mounted" are set from the item too (else
  // left as the user clicked them).
  void bindControls(bool f);
  void redraw();
  void drawBaffle();
  void onToolCommand(unsigned code);
  // Files dropped at a point in the window's own coordinates.
  void onDropFiles(QPoint at, const std::vector<std::string>& files);
  // The near-field list from the items (TAdd's list, shown), and a merge list.
  void fillAddList();
  void fillMergeList(int list);

  // ---- event handlers ----
  void fileListClick();
  void addFileBtnClick();
  void removeFileBtnClick();
  void addListPopupClick();
  void mergeLowerAddFileBtnClick() { mergeAddFile(TMerge::LOWER); }
  void mergeUpperAddFileBtnClick() { mergeAddFile(TMerge::UPPER); }
  void mergeLowerRemoveFileBtnClick() { mergeRemoveFile(TMerge::LOWER); }
  void mergeUpperRemoveFileBtnClick() { mergeRemoveFile(TMerge::UPPER); }
  void mergeListLowerClick() { mergeListClick(TMerge::LOWER); }
  void mergeListUpperClick() { mergeListClick(TMerge::UPPER); }
  void mergeListLowerPopupPaste() { mergePaste(TMerge::LOWER); }
  void mergeListUpperPaste() { mergePaste(TMerge::UPPER); }
  void addInvertClick();
  void mergeNoStepBtnClick() { baffleModelClick(0); }
  void mergeBaffleStepBtnClick() { baffleModelClick(1); }
  void mergeBaffleDiffractionBtnClick() { baffleModelClick(2); }
  void mergeSideMountClick();
  void showResOnlyClick();
  void hidePhaseClick();
  void PageCntrlChange();
  void ImageMouseDown(int button, int shift, int x, int y);
  void Cursor(int shift, int x, int y);
  void NoCursor();
  void SizeChanged();
  void PopupCopyClick();
  void PopupSaveClick();
  void FormClose();

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildForm();
  void mergeAddFile(int list);
  void mergeRemoveFile(int list);
  void mergeListClick(int list);
  void mergePaste(int list);
  void baffleModelClick(int model);
  // A list handler's end: the controls bound again (radio buttons too) and the plot redrawn.
  void listChanged();
  // mergex, mergey and mergez red where the selected radiator does not fit on its baffle.
  void markPositions();
  // The plot drawn into Image as last computed.
  void paintPlot();
  // The page's curve sets on the plot, with "Hide phase" applied.
  void attachPage();
  QListWidget* mergeListOf(int list) const { return list == TMerge::LOWER ? mergeListLower : mergeListUpper; }

  struct Row {
    QLabel* pre;
    TEditNum* edit;
    QLabel* post;
    void setVisible(bool v) const;
  };
  Row stepRow_{}, widthRow_{}, heightRow_{}, depthRow_{}, xRow_{}, yRow_{}, zRow_{};
  bool filling_ = false;  // the program fills a list: its signals are no clicks
};

}  // namespace trevum
