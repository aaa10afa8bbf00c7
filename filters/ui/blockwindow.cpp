/*
 * Builds and runs the window shared by the transfer-function and biquad blocks. The constructor
 * makes a tool window that deletes itself on close, and the make* helpers create the controls that
 * a subclass places and wires. fillGridRows copies the block's rows and box bindings into the
 * table. Arrow keys, double clicks and right clicks in the table go to the block's grid methods or
 * open its popups. Posted WM_VALUE_CHANGED messages reach the subclass's valueChanged until detach
 * runs once, at close or destruction. biquadStructure paints the pictures the coefficient list
 * shows.
 */
#include "filters/ui/blockwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "filters/responseblock.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"
#include "widgets/compdialog.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum {

namespace {

// These are the component base's key codes, which gridKeyDown receives; eventFilter maps Qt's
// arrow keys onto them.
constexpr int VK_LEFT = TComponentBase::VK_LEFT, VK_RIGHT = TComponentBase::VK_RIGHT;

}  // namespace

TBlockWindow::TBlockWindow(QWidget* owner, int top, int left, TResponseBlock* block, QSize client)
    : QWidget(owner, Qt::Tool), rblock(block) {
  // Qt frees the window after it closes; closeEvent has already detached it, so the destructor's
  // detach returns at once.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Analog/digital transfer function");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(client);
  move(left, top);
}

TBlockWindow::~TBlockWindow() { detach(); }

void TBlockWindow::detach() {
  // Runs only once, and after that the block is not touched again, because a closed window can
  // outlive its block.
  if (detached_) return;
  detached_ = true;
  // Cleared only while the block still points here, since another window may have taken its place
  // meanwhile; the main window's link is treated the same way.
  if (rblock->notifyWnd == this) rblock->notifyWnd = nullptr;
  if (TMainFormBase* mf = mainForm(); mf && mf->openComponentDialog == this) mf->openComponentDialog = nullptr;
  // Direct children that are windows of their own, such as popups opened with this window as
  // owner, close along with it.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isWindow()) child->close();
}

TMainFormBase* TBlockWindow::mainForm() const { return rblock->mainForm(); }

void TBlockWindow::markModified() {
  // Without a project, nothing is marked.
  if (rblock->project) rblock->project->modified = true;
}

void TBlockWindow::post(std::uint32_t bits) {
  // The message is posted rather than called, so the main window acts on it from its own event
  // loop; with no main window, nothing is sent.
  if (TMainFormBase* mf = mainForm()) postMessage(mf->handle(), WM_VALUE_CHANGED, bits, 0);
}

void TBlockWindow::recomputeBlock() {
  const TGenSettings* s = rblock->settings();
  // With no settings, compute gets null in place of jOmega.
  rblock->compute(s ? s->jOmega : nullptr);
}

void TBlockWindow::makeNickName(QRect at) {
  nickName = new QLineEdit(this);
  nickName->setObjectName("nickName");
  nickName->setMaxLength(50);
  nickName->setToolTip("Short nickname");
  // The edit may end up taller than the given height if grownHeight asks for more.
  nickName->setGeometry(at.x(), at.y(), at.width(), controls::grownHeight(nickName, at.height()));
  nickName->setText(QString::fromStdString(rblock->nickName));
  connect(nickName, &QLineEdit::textEdited, this, &TBlockWindow::nickNameChange);
}

void TBlockWindow::makeRateGroup(QWidget* parent, double maxRate) {
  using namespace controls;
  // One line, so the group ends where the biquad's group begins.
  groupB = groupBox(parent, "groupB", nullptr, {192, 72, 200, 32});
  foPre = label(groupB, "fs", 4, 10, "foPre");
  fo = editNum(groupB, "fo", "Sample rate", {22, 6, 72, 21});
  foUnit = label(groupB, "Hz", 98, 10, "foUnit");
  useGlobalFs =
      checkBox(groupB, "useGlobalFs", "Global fs", "Use global fs (set in General settings)", {118, 6, 80, 21});
  fo->init("%1.2f", 1, maxRate, 1, 100, 0);
  // The field and the switch both report CHANGE_BLOCK_VALUE, so the subclass handles a new rate
  // and a toggled switch in the same branch.
  fo->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_VALUE, 0);
  useGlobalFs->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_VALUE, 0);
}

void TBlockWindow::makeBiquadGroup(QWidget* parent, QRect at, int types) {
  using namespace controls;
  groupF = groupBox(parent, "groupF", nullptr, at);
  const QStringList names = {"LP", "HP", "Parametric EQ", "Lo shelving EQ", "Hi shelving EQ", "Pole-shifter", "Allpass"};
  // Only the first `types` names are offered; with 7, that is all of them from LP to Allpass, and
  // the combo index is the sub-type number.
  biQuadType = comboBox(groupF, "biQuadType", names.mid(0, types), {4, 8, 122, 21});
  biQuadNLabel = label(groupF, "N", 132, 10, "biQuadNLabel");
  biQuadN = comboBox(groupF, "biQuadN", {"1", "2"}, {144, 8, 40, 21});
}

void TBlockWindow::makeGrid(QWidget* parent, int height) {
  groupC = controls::groupBox(parent, "groupC", nullptr, {0, -4, 192, height});
  QWidget* group = groupC;
  // GRID_ROWS (17) rows and three columns; the saved widths 57 + 62 + 27 = 146 fit inside the
  // 164-pixel table.
  componentList = new QTableWidget(GRID_ROWS, 3, group);
  componentList->setObjectName("componentList");
  componentList->setToolTip("Double left click to modify value, right click for more advanced settings");
  componentList->horizontalHeader()->hide();
  componentList->verticalHeader()->hide();
  componentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows as low as a line of the grid's font, whatever the style's least; the columns fill the width.
  componentList->verticalHeader()->setMinimumSectionSize(1);
  componentList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  componentList->setGeometry(4, 8, 164, 148);
  for (int c = 0; c < 3; ++c) componentList->setColumnWidth(c, savedWidths[c]);
  // At 18 pixels the 17 rows need 306 pixels, more than the 148 shown, so the table scrolls. The
  // boxes do not exist yet, and setRowPitch skips them.
  setRowPitch(18);
  // Keys arrive at the table itself and mouse releases at its viewport, so the filter is installed
  // on both.
  componentList->installEventFilter(this);
  componentList->viewport()->installEventFilter(this);
  connect(componentList, &QTableWidget::cellDoubleClicked, this, &TBlockWindow::componentListDblClick);
  connect(componentList, &QTableWidget::cellClicked, this, [this](int, int) { componentListClick(); });
  for (int i = 0; i < GRID_BOXES; ++i) {
    auto* cb = new TICheckBox(group, QString("optCb%1").arg(i));
    cb->setToolTip("Check to enable optimization");
    // Box i sits beside row i. The table starts at y 8, so with a pitch of 18, box 2 sits at y 44.
    cb->setGeometry(172, 8 + rowPitch_ * i, 16, rowPitch_);
    cb->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_BLOCK_OPT_BOX, 0);
    // Stays hidden until fillGridRows finds its entry visible.
    cb->hide();
    boxes[std::size_t(i)] = cb;
  }
}

void TBlockWindow::makeCoefficientList(QWidget* group, QRect list, QPoint picture) {
  biQuadCoeff = new QPlainTextEdit(group);
  biQuadCoeff->setObjectName("biQuadCoeff");
  biQuadCoeff->setReadOnly(true);
  biQuadCoeff->setGeometry(list);
  // Both pictures are made once, at the same spot, and hidden; showCoefficients shows the one that
  // fits the order.
  for (int order : {1, 2}) {
    auto* image = new QLabel(group);
    image->setObjectName(order == 1 ? "biQuadImage1" : "biQuadImage2");
    image->setPixmap(biquadStructure(order));
    image->move(picture);
    image->resize(image->pixmap().size());
    image->hide();
    (order == 1 ? biQuadImage1 : biQuadImage2) = image;
  }
}

void TBlockWindow::fillGridRows() {
  // The grid is fresh each time and filled from row 1 on. The box entries are reset first, so an
  // entry the block leaves unset keeps no binding from an earlier fill.
  TStringGrid grid;
  int row = 1;
  for (TGridBox& b : gridBoxes) b = TGridBox{};
  rblock->fillGrid(grid, row, false, gridBoxes.data());
  // Every row and column the grid has (the pole-zero section's last value is
  // in row 16; its page has two columns, and an item beyond them is not taken).
  for (int r = 0; r < componentList->rowCount(); ++r)
    for (int c = 0; c < componentList->columnCount(); ++c)
      componentList->setItem(r, c, new QTableWidgetItem(QString::fromStdString(grid.cell(c, r))));
  // Each box takes the binding and the visibility the block gave its entry.
  for (std::size_t i = 0; i < GRID_BOXES; ++i) {
    boxes[i]->setRef(gridBoxes[i].ref);
    boxes[i]->setVisible(gridBoxes[i].visible);
  }
  // Keeps the current row, or row 0 when no row is current (-1), and moves to column 1, the value
  // column.
  componentList->setCurrentCell(std::max(componentList->currentRow(), 0), 1);
}

void TBlockWindow::showCoefficients(double g, const double* b, const double* a, bool firstOrder) {
  // Fixed notation is used down to 0.001 and exponent form below that; g = 0.0005 shows as "g  =
  // 5.00000e-04".
  QString text = QString::fromStdString(cformat(std::fabs(g) >= 0.001 ? "g  = %2.8f" : "g  = %1.5e", g));
  biQuadImage1->setVisible(firstOrder);
  biQuadImage2->setVisible(!firstOrder);
  const int n = firstOrder ? 1 : 2;
  // b[0] and a[0] are not listed: order 1 gives b1 and a1, and order 2 gives b1, b2, a1 and a2.
  for (int d = 1; d <= n; ++d) text += QString::fromStdString(cformat("\nb%d = %2.10f", d, b[d]));
  for (int d = 1; d <= n; ++d) text += QString::fromStdString(cformat("\na%d = %2.10f", d, a[d]));
  biQuadCoeff->setPlainText(text);
}

void TBlockWindow::setRowPitch(int pitch) {
  rowPitch_ = pitch;
  for (int r = 0; r < componentList->rowCount(); ++r) componentList->setRowHeight(r, pitch);
  // Each box beside its row.
  for (int i = 0; i < GRID_BOXES; ++i)
    if (TICheckBox* cb = boxes[std::size_t(i)]) cb->setGeometry(172, 8 + pitch * i, 16, pitch);
}

void TBlockWindow::showThreeColumns(int height) {
  // Returns to an 18-pixel pitch and three columns after the pole-zero layout's 17-pixel pitch and
  // two columns.
  setRowPitch(18);
  componentList->setColumnCount(3);
  for (int c = 0; c < 3; ++c) componentList->setColumnWidth(c, savedWidths[c]);
  componentList->setFixedHeight(height);
  QWidget* group = componentList->parentWidget();
  group->resize(group->width(), height + 10);
}

void TBlockWindow::showRate(TEditNum* fo, bool global) {
  // The project's rate stands in the field while the global rate is used.
  if (global) {
    const TGenSettings* s = rblock->settings();
    // Only the text is set, showing 0.00 when there are no settings, and the field is locked
    // meanwhile.
    fo->setText(QString::fromStdString(cformat("%2.2f", s ? s->_fs : 0.0)));
    fo->setEnabled(false);
  } else {
    // Shows the bound value again and unlocks the field.
    fo->setValue();
    fo->setEnabled(true);
  }
}

std::intptr_t TBlockWindow::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // After detach, posted changes are dropped, so no handler reaches a block that may be gone.
  if (msg == WM_VALUE_CHANGED && !detached_) valueChanged(static_cast<std::uint32_t>(wParam));
  return 0;
}

void TBlockWindow::nickNameChange() {
  // ready is set at the end of construction, so edits reported while the window is being built are
  // ignored.
  if (!ready) return;
  rblock->nickName = nickName->text().toStdString();
  rblock->updateCurveNames();
  markModified();
  post(UPDATE_SCHEMATIC | UPDATE_GRAPHS);
}

void TBlockWindow::componentListClick() {
  // Whatever cell was clicked, column 1 stays selected and the row is scrolled into view.
  componentList->setCurrentCell(componentList->currentRow(), 1);
  componentList->scrollToItem(componentList->item(componentList->currentRow(), 0));
}

QPoint TBlockWindow::cellOnScreen(int row, int col) const {
  // Returns the cell's top-left corner in screen coordinates, where the popup is placed.
  const QRect cell = componentList->visualRect(componentList->model()->index(row, col));
  return componentList->viewport()->mapToGlobal(cell.topLeft());
}

void TBlockWindow::componentListDblClick(int row, int col) {
  // Only the value column opens a popup.
  if (col != 1) return;
  // keepNotify stays false while a popup is open, so when this window deactivates for the popup,
  // the block keeps reporting here. The flag returns to true only when the block offers no popup
  // or none opened.
  keepNotify = false;
  TParamPopup r;
  if (!rblock->gridValuePopup(row, false, r) || !openGridPopup(this, r, row, cellOnScreen(row, col)))
    keepNotify = true;
}

bool TBlockWindow::componentListKeyDown(int key) {
  // Three conditions must hold: the value column, the left or right arrow, and a block that
  // accepted the key. Anything else goes on to the table.
  if (componentList->currentColumn() != 1) return false;
  if (key != VK_LEFT && key != VK_RIGHT) return false;
  if (!rblock->gridKeyDown(componentList->currentRow(), key, false)) return false;
  markModified();
  // Unlike the posted updates, a stepped value refreshes the grid, solves the network, recomputes
  // the totals and redraws the main window straight away.
  fillGrid();
  if (TGenFilter* p = rblock->project) {
    p->solveNetwork(0);
    p->computeTotals();
  }
  if (TMainFormBase* mf = mainForm()) {
    mf->updateGraphs();
    mf->updateSchematic();
    mf->redesignEmulatorFilters();
  }
  return true;
}

void TBlockWindow::componentListMouseUp(Qt::MouseButton button, QPoint at) {
  if (button != Qt::RightButton) return;
  const int row = componentList->rowAt(at.y());
  if (row < 0) return;
  // The clicked row becomes current, in the current column or in column 1 when none is current.
  // The popup opens at the row's name cell, column 0.
  componentList->setCurrentCell(row, componentList->currentColumn() < 0 ? 1 : componentList->currentColumn());
  keepNotify = false;
  // Here the flag is set to true only when the bounds popup did open.
  if (TParamPopup r; boundsPopup(row, r) && openGridPopup(this, r, row, cellOnScreen(row, 0))) keepNotify = true;
}

bool TBlockWindow::event(QEvent* e) {
  // Posted messages arrive as events and go to handleMessage before anything else.
  if (dispatchMessageEvent(e, this)) return true;
  // A deactivation may have cleared the block's notify window; active again,
  // this window shows the block, so popups report here again.
  if (e->type() == QEvent::WindowActivate && !detached()) rblock->notifyWnd = this;
  return QWidget::event(e);
}

void TBlockWindow::closeEvent(QCloseEvent* e) {
  detach();
  QWidget::closeEvent(e);
}

bool TBlockWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == componentList && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Only the two arrow keys are mapped, and the key is consumed only when componentListKeyDown
    // handled it.
    const int vk = key == Qt::Key_Left ? VK_LEFT : key == Qt::Key_Right ? VK_RIGHT : 0;
    if (vk && componentListKeyDown(vk)) return true;
  }
  if (componentList && watched == componentList->viewport() && e->type() == QEvent::MouseButtonRelease) {
    const auto* m = static_cast<QMouseEvent*>(e);
    // The release is passed on afterwards as well, so the table still handles it.
    componentListMouseUp(m->button(), m->position().toPoint());
  }
  return QWidget::eventFilter(watched, e);
}

// ---- the structure pictures ----

namespace {

// A summing node at c, radius 7, with its plus sign.
void sumNode(QPainter& p, QPoint c) {
  p.drawEllipse(c, 7, 7);
  p.drawLine(c + QPoint(-4, 0), c + QPoint(4, 0));
  p.drawLine(c + QPoint(0, -4), c + QPoint(0, 4));
}

// A line from a to b with an arrow head at b.
void arrow(QPainter& p, QPoint a, QPoint b) {
  p.drawLine(a, b);
  // A line shorter than a pixel gets no head, since its length would nearly divide by zero.
  const double dx = b.x() - a.x(), dy = b.y() - a.y(), len = std::hypot(dx, dy);
  if (len < 1) return;
  const double ux = dx / len, uy = dy / len;
  // The head's back corners lie 6 pixels back along the line and 3 to each side; for a line from
  // (0,0) to (10,0) they are (4,-3) and (4,3).
  const QPointF tip(b), left(b.x() - 6 * ux + 3 * uy, b.y() - 6 * uy - 3 * ux),
      right(b.x() - 6 * ux - 3 * uy, b.y() - 6 * uy + 3 * ux);
  const QPointF head[] = {tip, left, right};
  // The head is filled, then the brush is cleared again so that circles and boxes drawn later stay
  // hollow.
  p.setBrush(Qt::black);
  p.drawPolygon(head, 3);
  p.setBrush(Qt::NoBrush);
}

void delay(QPainter& p, QPoint centre) {
  const QRect r(centre.x() - 13, centre.y() - 9, 26, 18);
  p.drawRect(r);
  p.drawText(r, Qt::AlignCenter, "z-1");
}

}  // namespace

// With order 2 the drawing reaches y 132 inside the 150-pixel image; with order 1 it ends at y 77.
QPixmap biquadStructure(int order) {
  constexpr int W = 190, H = 150;
  QPixmap image(W, H);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  QFont f("Liberation Sans");
  f.setPixelSize(10);
  p.setFont(f);
  // Input, gain g, the feed-forward sum on the left, the feedback sum on the
  // right, the output; delay lines below each sum.
  const int y0 = 22, xIn = 6, xGain = 30, xSumB = 80, xSumA = 120, xOut = 184;
  p.drawText(xIn, y0 - 6, "x");
  arrow(p, {xIn, y0}, {xGain - 10, y0});
  const QPolygon triangle({{xGain - 10, y0 - 9}, {xGain - 10, y0 + 9}, {xGain + 8, y0}});
  p.drawPolygon(triangle);
  p.drawText(xGain - 8, y0 - 12, "g");
  // The left taps leave the line between the gain and the left sum (x 38 to 73); the right taps
  // leave the output line after the right sum (x 127 to 184).
  const int xTapB = 56, xTapA = 150;
  arrow(p, {xGain + 8, y0}, {xSumB - 7, y0});
  sumNode(p, {xSumB, y0});
  arrow(p, {xSumB + 7, y0}, {xSumA - 7, y0});
  sumNode(p, {xSumA, y0});
  arrow(p, {xSumA + 7, y0}, {xOut, y0});
  p.drawText(xOut - 8, y0 - 6, "y");
  // Each delay's output goes across to a column that rises into its sum.
  const int yLast = y0 + order * 55;
  arrow(p, {xSumB, yLast}, {xSumB, y0 + 7});
  arrow(p, {xSumA, yLast}, {xSumA, y0 + 7});
  for (int k = 1; k <= order; ++k) {
    // Stage k starts where stage k-1 tapped, so the delays chain downward: k = 1 puts the delay at
    // 48 and the tap at 77, and k = 2 puts them at 103 and 132.
    const int yTop = y0 + (k - 1) * 55, yDelay = yTop + 26, yTap = yTop + 55;
    // Feed-forward: delayed input times b[k] into the left sum.
    p.drawLine(xTapB, yTop, xTapB, yDelay - 9);
    delay(p, {xTapB, yDelay});
    p.drawLine(xTapB, yDelay + 9, xTapB, yTap);
    arrow(p, {xTapB, yTap}, {xSumB, yTap});
    p.drawText(xTapB + 4, yTap - 4, QString("b%1").arg(k));
    // Feedback: delayed output times -a[k] into the right sum.
    p.drawLine(xTapA, yTop, xTapA, yDelay - 9);
    delay(p, {xTapA, yDelay});
    p.drawLine(xTapA, yDelay + 9, xTapA, yTap);
    arrow(p, {xTapA, yTap}, {xSumA, yTap});
    p.drawText(xSumA + 4, yTap - 4, QString("-a%1").arg(k));
  }
  return image;
}

}  // namespace trevum
