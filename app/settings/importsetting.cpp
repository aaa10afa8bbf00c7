#include "app/settings/importsetting.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace trevum {

namespace {
constexpr const char* ITEMS[TImportSetting::ITEM_COUNT] = {
    "General (infDist,snapType...)", "Working/display range #points, selected set",
    "SPL", "Impedance", "Xfer", "GDelay", "Overlay", "Polar", "Timedomain", "Reference"};
}

TImportSetting::TImportSetting(QWidget* owner, std::uint8_t* flags)
    : QDialog(owner, Qt::Tool), flags(flags) {
  setObjectName("ImportSetting");
  setWindowTitle("Import settings");
  auto* layout = new QVBoxLayout(this);
  list = new QListWidget(this);
  list->setObjectName("list");
  list->setToolTip("Select which parts to import");
  for (int i = 0; i < ITEM_COUNT; ++i) {
    auto* item = new QListWidgetItem(ITEMS[i], list);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(flags[i] ? Qt::Checked : Qt::Unchecked);
  }
  layout->addWidget(list);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  layout->addWidget(OKBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  if (owner) move(owner->geometry().center() - rect().center());
}

void TImportSetting::OKBtnClick() {
  for (int i = 0; i < ITEM_COUNT; ++i) flags[i] = list->item(i)->checkState() == Qt::Checked;
  accept();
}

}  // namespace trevum
