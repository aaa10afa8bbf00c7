#pragma once
// The "Export data" window: one curve of the current project (with its phase
// where the quantity has one) written to a text file as plain columns or in
// a Matlab-style format. The choices survive between uses in the main
// window's TExportItem; the window itself is made for each use.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "app/snapshots/sources.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace trevum {

class TTrevumMainForm;
class TGenFilter;
class TextFile;

struct TExportItem {
  std::uint8_t type = 0;          // the quantity, a row of the window's exportItem list
  std::uint8_t format = 0;        // 0 "Simple", 1 "Matlab"
  int subItem = 0;                // the row of the curve list
  std::uint8_t workingRange = 1;  // 1 every grid point, 0 the display range
};

// A row of the curve list: its text and the columns it exports.
struct TExportRow {
  std::string text;
  const double* second = nullptr;
  const double* third = nullptr;
  TComponentBase* component = nullptr;  // component rows only
};
// The curve list of a quantity for the project.
std::vector<TExportRow> exportRows(int type, TGenFilter& project);
// Writes the chosen curve of the project as `item` says.
void writeExport(TextFile& f, const TExportItem& item, TGenFilter& project);

class TExpItem : public QDialog {
 public:
  static const char* const QUANTITIES[8];

  TExpItem(QWidget* owner, TTrevumMainForm* mainForm);

  TTrevumMainForm* mainForm;
  std::vector<TComponentBase*> sourceTable;
  int sourceCount = 0;

  QComboBox* exportItem = nullptr;
  QComboBox* exportSubItem = nullptr;
  QGroupBox* rangeGroup = nullptr;
  QRadioButton* rangeWorking = nullptr;
  QRadioButton* rangeDisplay = nullptr;
  QComboBox* exportFormat = nullptr;
  QPushButton* ExportBtn = nullptr;
  QPushButton* OKBtn = nullptr;

  void fillSubItems();
  void exportItemChange();
  void exportSubItemChange();
  void exportFormatChange();
  void rangeWorkingClick();
  void rangeDisplayClick();
  void OKBtnClick() { accept(); }
  void ExportBtnClick();

 private:
  TExportItem& choices() const;
  bool filling_ = false;
};

}  // namespace trevum
