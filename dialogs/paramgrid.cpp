#include "dialogs/paramgrid.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <algorithm>
#include <vector>

#include "model/componentbase.h"
#include "platform/messages.h"
#include "widgets/icheckbox.h"

namespace trevum {

namespace {
// The widths of the original windows, kept as the least.
constexpr int COLUMN_WIDTHS[TStringGrid::COLUMNS] = {57, 62, 40};
// The widest texts the windows put in each column: names as the box-side
// windows indent them, a volume of four decimals or a compliance in
// exponent form, units.
const std::vector<QString> WIDEST_TEXTS[TStringGrid::COLUMNS] = {
    {" LambdaS", " flare rate", " M area", " radius", " length"},
    {"100.0000", "1000.00", "-100.000", "4.226e-03"},
    {"cm^2", "msec", "Ns/m", "um/N", "smH", "Ohm", "m/s"}};

// The row height fits the small font the grid was made for: the same size in
// the Arial-compatible family, not the larger desktop font.
QFont gridFont() {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(11);
  return f;
}

// A column wide enough for its texts as the style lays out a cell, and the
// grid line.
int columnWidth(const QTableWidget& t, int col) {
  QStyleOptionViewItem o;
  o.initFrom(&t);
  o.font = t.font();
  o.fontMetrics = QFontMetrics(t.font());
  o.features = QStyleOptionViewItem::HasDisplay;
  o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  int w = COLUMN_WIDTHS[col];
  for (const QString& text : WIDEST_TEXTS[col]) {
    o.text = text;
    w = std::max(w, t.style()->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), &t).width() + 1);
  }
  return w;
}
}  // namespace

TParamGrid::TParamGrid(QWidget* parent, int rows, int boxes, QObject* window, std::uint32_t boxCode)
    : QWidget(parent) {
  componentList = new QTableWidget(std::max(rows, 0), TStringGrid::COLUMNS, this);
  componentList->setObjectName("componentList");
  componentList->setFont(gridFont());
  componentList->setToolTip("Double left click to modify value, right click for more advanced settings");
  componentList->horizontalHeader()->hide();
  componentList->verticalHeader()->hide();
  componentList->verticalHeader()->setMinimumSectionSize(1);
  componentList->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
  componentList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  componentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  componentList->setSelectionMode(QAbstractItemView::SingleSelection);
  componentList->setShowGrid(true);
  componentList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  componentList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int c = 0; c < TStringGrid::COLUMNS; ++c) componentList->setColumnWidth(c, columnWidth(*componentList, c));
  componentList->installEventFilter(this);
  componentList->viewport()->installEventFilter(this);
  connect(componentList, &QTableWidget::cellDoubleClicked, this, &TParamGrid::componentListDblClick);
  connect(componentList, &QTableWidget::cellClicked, this, [this](int, int) { componentListClick(); });
  for (int i = 0; i < boxes; ++i) {
    auto* cb = new TICheckBox(this, QString("optCb%1").arg(i));
    cb->setToolTip("Check to enable optimization");
    cb->setNotifyParent(window, WM_VALUE_CHANGED, boxCode, 0);
    cb->hide();
    optCb.push_back(cb);
  }
  place();
}

void TParamGrid::place() {
  const int n = componentList->rowCount();
  for (int r = 0; r < n; ++r) componentList->setRowHeight(r, ROW_HEIGHT);
  int w = 2;
  for (int c = 0; c < TStringGrid::COLUMNS; ++c) w += componentList->columnWidth(c);
  componentList->setGeometry(BOX_WIDTH + 2, 0, w, std::max(n, 1) * ROW_HEIGHT + 2);
  for (std::size_t i = 0; i < optCb.size(); ++i)
    optCb[i]->setGeometry(0, 1 + int(i) * ROW_HEIGHT, BOX_WIDTH, ROW_HEIGHT);
  resize(BOX_WIDTH + 2 + w, std::max(n, int(optCb.size())) * ROW_HEIGHT + 2);
}

void TParamGrid::setRows(int n) {
  componentList->setRowCount(std::clamp(n, 0, TStringGrid::MAX_ROWS));
  place();
}

int TParamGrid::rows() const { return componentList->rowCount(); }

void TParamGrid::fill(const TStringGrid& grid, const TGridBox* boxes) {
  const int n = rows();
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < TStringGrid::COLUMNS; ++c) {
      const QString text = QString::fromStdString(grid.cell(c, r));
      if (QTableWidgetItem* item = componentList->item(r, c))
        item->setText(text);
      else
        componentList->setItem(r, c, new QTableWidgetItem(text));
    }
  for (std::size_t i = 0; i < optCb.size(); ++i) {
    const TGridBox b = boxes ? boxes[i] : TGridBox{};
    optCb[i]->setRef(b.ref);
    optCb[i]->setVisible(b.visible);
  }
  if (n > 0) componentList->setCurrentCell(std::clamp(componentList->currentRow(), 0, n - 1), 1);
}

void TParamGrid::setTitleRow() {
  if (rows() < 1) return;
  const char* titles[TStringGrid::COLUMNS] = {"Name", "Value", "Unit"};
  for (int c = 0; c < TStringGrid::COLUMNS; ++c) {
    auto* item = new QTableWidgetItem(titles[c]);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(componentList->palette().button());
    componentList->setItem(0, c, item);
  }
  if (currentRow() < 1 && rows() > 1) setCurrent(1, 1);
}

int TParamGrid::currentRow() const { return componentList->currentRow(); }
int TParamGrid::currentColumn() const { return componentList->currentColumn(); }
void TParamGrid::setCurrent(int row, int col) { componentList->setCurrentCell(row, col); }

QPoint TParamGrid::cellOnScreen(int row, int col) const {
  const QRect cell = componentList->visualRect(componentList->model()->index(row, col));
  return componentList->viewport()->mapToGlobal(cell.topLeft());
}

void TParamGrid::componentListClick() {
  const int row = currentRow();
  if (row < 0) return;
  componentList->setCurrentCell(row, 1);
  componentList->scrollToItem(componentList->item(row, 0));
}

void TParamGrid::componentListDblClick(int row, int col) {
  if (col != 1 || row < 0 || row >= rows() || !actions.valuePopup) return;
  actions.valuePopup(row, cellOnScreen(row, col));
}

bool TParamGrid::componentListKeyDown(int key) {
  const int row = currentRow();
  if (currentColumn() != 1 || row < 0) return false;
  if (key != TComponentBase::VK_LEFT && key != TComponentBase::VK_RIGHT) return false;
  if (!actions.step || !actions.step(row, key)) return false;
  if (actions.stepped) actions.stepped(row);
  if (actions.refresh) actions.refresh();
  // The whole project at once: a held key repeats faster than messages would be handled.
  if (actions.solve) actions.solve();
  return true;
}

void TParamGrid::componentListMouseUp(Qt::MouseButton button, QPoint at) {
  if (button != Qt::RightButton) return;
  // The row whose cell holds the pointer's height, top edge in, bottom edge out.
  const int col = std::max(currentColumn(), 0);
  int row = -1;
  for (int r = 0; r < rows(); ++r) {
    const QRect cell = componentList->visualRect(componentList->model()->index(r, col));
    if (at.y() >= cell.top() && at.y() < cell.top() + cell.height()) row = r;
  }
  if (row < 0) return;
  componentList->setCurrentCell(row, col);
  if (actions.boundsPopup) actions.boundsPopup(row, cellOnScreen(row, 0));
}

bool TParamGrid::eventFilter(QObject* watched, QEvent* e) {
  if (watched == componentList && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    const int vk = key == Qt::Key_Left    ? TComponentBase::VK_LEFT
                   : key == Qt::Key_Right ? TComponentBase::VK_RIGHT
                                          : 0;
    // A step swallows the key, so the selection stays where it is.
    if (vk && componentListKeyDown(vk)) return true;
  }
  if (watched == componentList->viewport() && e->type() == QEvent::MouseButtonRelease) {
    const auto* m = static_cast<QMouseEvent*>(e);
    componentListMouseUp(m->button(), m->position().toPoint());
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace trevum
