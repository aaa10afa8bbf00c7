#pragma once
// The small modal window of the settings window's Import: which parts of
// another project's general settings to take. Item i belongs to flag i of
// the caller's array.
#include <QDialog>
#include <cstdint>

#include "app/settings/modal.h"

class QListWidget;
class QPushButton;

namespace trevum {

class TImportSetting : public QDialog {
 public:
  static constexpr int FLAG_COUNT = 20;
  static constexpr int ITEM_COUNT = 10;

  // Ticks item i when flags[i] is set; flags must hold FLAG_COUNT bytes.
  TImportSetting(QWidget* owner, std::uint8_t* flags);

  // Copies every item's mark into its flag and ends with OK.
  void OKBtnClick();
  // Shows the window modally: QDialog::Accepted only through OK.
  int run() { return TModalRun<TImportSetting>::run(*this); }

  std::uint8_t* flags;
  QListWidget* list = nullptr;
  QPushButton* OKBtn = nullptr;
};

}  // namespace trevum
