/*
 * Builds the passive HP/LP filter wizard's window and turns its values into a ladder placed in the
 * schematic. The constructor makes the two order lists, the cut-off and load fields and the group
 * box, and lays them out as two sections above a load row and a bottom row. It binds the fields to
 * `design`, then sizes the window to fit its caption and places it at the cursor, clamped onto the
 * screen. CreateBtnClick commits any pending field edit and reads the orders from the lists. It
 * then calls placePassiveLadder and, on success, updates the selection, extent and netlist through
 * the site's callbacks before closing.
 */
#include "dialogs/passivehplpwizard.h"

#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"

namespace trevum {

namespace {

// Used both as the window title and by titleWidth, so the measured width always matches the shown
// caption.
constexpr const char* CAPTION = "Passive LP/HP filter wizard";

// Room a window manager takes beside the title: icon and buttons.
constexpr int TITLE_BAR_EXTRA = 110;

// The filter orders a section offers; the layout places the lists.
const QStringList ORDERS = {"0", "1", "2", "3", "4"};

// One "label, field, unit" row.
void addField(QGridLayout* grid, int row, const char* label, TEditNum* field, const char* unit) {
  grid->addWidget(new QLabel(label), row, 0);
  grid->addWidget(field, row, 1);
  grid->addWidget(new QLabel(unit), row, 2);
}

// The order list sits in column 1 of row 0, the column the fc field uses in row 1, so the list
// lines up with the field below it.
QGroupBox* section(const char* caption, QComboBox* order, TEditNum* fc) {
  auto* box = new QGroupBox(caption);
  auto* grid = new QGridLayout(box);
  grid->addWidget(order, 0, 1);
  addField(grid, 1, "fc", fc, "Hz");
  return box;
}

// The width a title bar needs for the caption in a bold title font.
int titleWidth(const QFont& base) {
  QFont f = base;
  f.setBold(true);
  // pointSizeF is negative for a font sized in pixels, so such a font is measured at its own size,
  // only bolded.
  if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * 1.2);
  // For example, a caption 200 px wide in the enlarged bold font gives 310.
  return QFontMetrics(f).horizontalAdvance(CAPTION) + TITLE_BAR_EXTRA;
}

}  // namespace

TPassiveHPLPWizard::TPassiveHPLPWizard(QWidget* owner, TWizardSite s)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint), site(std::move(s)) {
  setObjectName("PassiveHPLPWizard");
  setWindowTitle(CAPTION);

  nHP = controls::comboBox(this, "nHP", ORDERS, {}, "Filter order for HP filter part");
  nLP = controls::comboBox(this, "nLP", ORDERS, {}, "Filter order for LP filter part");
  fcHP = new TEditNum(this, "fcHP");
  fcHP->init("%2.1f", 2, 20000, 1, 100, 0);
  fcHP->setToolTip("Cutoff for HP filter");
  fcLP = new TEditNum(this, "fcLP");
  fcLP->init("%2.1f", 2, 50000, 10, 1000, 0);
  fcLP->setToolTip("Cutoff for LP filter");
  Z = new TEditNum(this, "Z");
  Z->init("%2.2f", 0.1, 1000, 0.1, 1, 0);
  Z->setToolTip("Nominal load impedance");
  groupBox = new TICheckBox(this, "groupBox");
  groupBox->setText("Group items");
  groupBox->setToolTip("Group the components and add wizard functionality");
  CreateBtn = new QPushButton("Create", this);
  CreateBtn->setObjectName("CreateBtn");
  // Enter commits a field; only a press on the button creates.
  CreateBtn->setAutoDefault(false);

  auto* sections = new QHBoxLayout;
  sections->addWidget(section("HP section", nHP, fcHP));
  sections->addWidget(section("LP section", nLP, fcLP));
  auto* load = new QGridLayout;
  addField(load, 0, "Nom. load", Z, "ohm");
  load->setColumnStretch(3, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(groupBox);
  bottom->addStretch(1);
  bottom->addWidget(CreateBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(sections);
  all->addLayout(load);
  all->addLayout(bottom);

  // Bound without notification: the values are read by Create.
  fcHP->setRef(&design.fcHP);
  fcLP->setRef(&design.fcLP);
  Z->setRef(&design.z);
  groupBox->setRef(&design.group);
  connect(CreateBtn, &QPushButton::clicked, this, &TPassiveHPLPWizard::CreateBtnClick);

  adjustSize();
  // The layout's width is kept unless the title needs more, so the caption is not cut off.
  resize(std::max(width(), titleWidth(font())), height());
  QPoint at = QCursor::pos();
  const QScreen* screen = QGuiApplication::screenAt(at);
  // screenAt gives null for a point on no screen; the primary screen is the fallback, and with no
  // screen at all the window stays at the cursor.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect free = screen->availableGeometry();
    // The max keeps the upper bound at or above the lower one when the window is wider than the
    // free area, as std::clamp requires. For example, with a free area from 0 to 1919, a width of
    // 400 and a cursor at x 1800, x becomes 1519.
    at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - width())));
    at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() - height())));
  }
  move(at);
}

void TPassiveHPLPWizard::CreateBtnClick() {
  // A value typed but not yet committed (the button pressed by keyboard).
  for (TEditNum* e : {fcHP, fcLP, Z})
    if (e->isModified()) e->DoExit();
  // ORDERS lists 0 to 4 in order, so a list's position is the order itself.
  design.nHP = nHP->currentIndex();
  design.nLP = nLP->currentIndex();
  const TPassiveLadderResult r = placePassiveLadder(site.project, site.cell, design);
  // A refused design returns here and leaves the wizard open for another try.
  if (r.outcome == TPassiveLadderResult::refused) return;
  // Any other outcome closes the window, but only a placed ladder touches the schematic. The
  // selection is cleared, then each placed component is selected, then extent and netlist are
  // rebuilt; each callback is skipped when the site leaves it empty.
  if (r.outcome == TPassiveLadderResult::placed) {
    if (site.clearSelection) site.clearSelection();
    if (site.select)
      for (TComponentBase* c : r.selection) site.select(c);
    if (site.computeExtent) site.computeExtent();
    if (site.rebuildNetlist) site.rebuildNetlist();
  }
  accept();
}

}  // namespace trevum
