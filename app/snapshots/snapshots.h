#pragma once
// The snapshot window: takes curves of the current project, the tolerance
// analysis and the measurement tool into the main window's snapshot store,
// shows each graph kind's items on a page of its own, and edits, hides,
// removes, prints, copies, opens and saves them. It keeps no curves itself:
// everything shown lives in the store. Closing only hides it.
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/snapshots/sources.h"
#include "platform/messages.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace trevum {

class TTrevumMainForm;
class TSnapshot;
class TSnapshotGroup;
class TComponentBase;
class TEditNum;
class TImageWidget;
class TPlotXY;
struct FileDialogCall;

class TSnapshots : public QMainWindow, public MessageReceiver {
 public:
  static constexpr int PAGES = 8;
  static constexpr int WORLD_WIDTH = 961, WORLD_HEIGHT = 691;
  static constexpr int COPY_WIDTH = 672, COPY_HEIGHT = 469;
  static constexpr int TEXT_CHARS = 49, DESCRIPTION_CHARS = 199;

  explicit TSnapshots(TTrevumMainForm* mainForm);
  ~TSnapshots() override;

  TTrevumMainForm* mainForm;
  std::array<TComponentBase*, MAX_SOURCE_ROWS> sourceTable{};
  int sourceCount = 0;
  std::array<std::unique_ptr<TPlotXY>, PAGES> plots;
  std::array<TImageWidget*, PAGES> images{};
  bool ready = false;

  // ---- controls ----
  QTabWidget* GraphPage = nullptr;
  QGroupBox* itemGroup = nullptr;
  QListWidget* listBox = nullptr;
  QLineEdit* nickName = nullptr;
  QLabel* offsetPre = nullptr;
  TEditNum* offset = nullptr;
  QLabel* offsetPost = nullptr;
  QPushButton* RemoveBtn = nullptr;
  QLineEdit* author = nullptr;
  QPlainTextEdit* description = nullptr;
  QLineEdit* fileName = nullptr;
  QComboBox* snapItem = nullptr;
  QComboBox* snapSubItem = nullptr;
  QPushButton* SnapBtn = nullptr;
  TEditNum *fLow = nullptr, *fHigh = nullptr, *splRange = nullptr, *splHeadRoom = nullptr;
  TEditNum *minZ = nullptr, *maxZ = nullptr, *minGd = nullptr, *maxGd = nullptr;
  QLabel* statusPanel0 = nullptr;

  TSnapshot& store() const;
  // The group of the page shown.
  TSnapshotGroup& activeGroup() const;
  int activePage() const;

  // The main window's change loop: the graphs changed.
  void refresh();
  void fillSourceList();
  void listItems();
  void showItem();
  void redraw();
  void valueChanged(std::uint32_t code);

  // ---- the form's handlers ----
  void SnapBtnClick();
  void snapItemChange();
  void GraphPageChange();
  // row: the clicked row, with its check mark.
  void listBoxClick(int row);
  void RemoveBtnClick();
  void authorExit();
  void descriptionExit();
  void nickNameExit();
  void Cursor(int shift, int x, int y);
  void MouseDown(int page, int button, int shift, int x, int y);
  void MouseUp(int page);
  void NoCursor();
  void menuCopyClick();
  void menuPrintClick();
  void Open1Click();
  void SaveAs1Click();
  // The picture the active page prints and copies.
  QImage activeBitmap(int width, int height);

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildForm();
  void bindStoreEdits();
  FileDialogCall fileDialog(int kind) const;
  // The list's selected row as the active group's `selected`; false without a row.
  bool takeSelectedRow();
  std::vector<TSnapshotSource> sources() const;
};

}  // namespace trevum
