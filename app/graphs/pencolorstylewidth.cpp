/*
 * Builds the pen dialog's controls and keeps the edited pen in step with them. The width field
 * writes into the member `width`, and its report copies that into the pen, while the style list
 * and colour button write the pen directly. Every change ends in changed(), which posts
 * UPDATE_GRAPHS to the notify window and repaints the sample line on the colour button. showStyle
 * runs after each width change, so the style list always matches the current width.
 */
#include "app/graphs/pencolorstylewidth.h"

#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "model/mainformbase.h"
#include "platform/dialogs.h"
#include "widgets/editnum.h"

namespace trevum {

TPenColorStyleWidth::TPenColorStyleWidth(QWidget* owner, HWND notifyWindow, TPen* pen)
    : QDialog(owner, Qt::Tool), pen(pen), notifyWindow(notifyWindow), width(pen->width) {
  setObjectName("PenColorStyleWidth");
  setWindowTitle("Pen");
  setModal(true);
  setFixedSize(115, 106);

  widthLabel = new QLabel("Width", this);
  widthLabel->setGeometry(8, 8, 36, 17);
  penWidth = new TEditNum(this, "penWidth");
  penWidth->setToolTip("Pen width");
  penWidth->setGeometry(48, 6, 57, 21);
  penWidth->init("%1.0f", 1, 10, 1, 1, TEditNum::modeAdd);
  penWidth->setNotifyParent(this, WM_VALUE_CHANGED, CHANGE_PEN_WIDTH, 0);
  penWidth->setRef(&width);

  penStyleCombo = new QComboBox(this);
  penStyleCombo->setObjectName("penStyleCombo");
  penStyleCombo->setToolTip("Penstyle");
  penStyleCombo->addItems({"Solid", "Dash", "Dot", "DashDot", "DashDotDot"});
  penStyleCombo->setGeometry(8, 34, 97, 21);
  // Only the user's choice changes the pen, not the list shown by the program.
  connect(penStyleCombo, &QComboBox::activated, this, [this](int i) { penStyleComboChange(i); });

  penColorBtn = new QPushButton(this);
  penColorBtn->setObjectName("penColorBtn");
  penColorBtn->setToolTip("Set pen color");
  penColorBtn->setGeometry(8, 62, 97, 36);
  connect(penColorBtn, &QPushButton::clicked, this, [this] { penColorBtnClick(); });

  showStyle();
  paintSample();
}

void TPenColorStyleWidth::showStyle() {
  // Styles other than solid draw only at width 1.
  const bool thin = pen->width < 2;
  // At width 2 or more the list shows its first entry, Solid, whatever the pen's style; at width 1
  // a style outside psSolid..psDashDotDot shows no entry (index -1).
  penStyleCombo->setCurrentIndex(thin ? (pen->style >= psSolid && pen->style <= psDashDotDot ? pen->style : -1) : 0);
  penStyleCombo->setEnabled(thin);
}

void TPenColorStyleWidth::changed() {
  postMessage(notifyWindow, WM_VALUE_CHANGED, UPDATE_GRAPHS, 0);
  paintSample();
}

std::intptr_t TPenColorStyleWidth::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  // Only the width field's report acts; any other message is answered with 0 and changes nothing.
  if (msg != WM_VALUE_CHANGED || !(wParam & CHANGE_PEN_WIDTH)) return 0;
  // The pen takes the new width before showStyle, so the style list is enabled or disabled for
  // that width.
  pen->width = width;
  showStyle();
  changed();
  return 0;
}

void TPenColorStyleWidth::penColorBtnClick() {
  // While this flag is set, changeEvent does not close the dialog, because the colour dialog takes
  // the activation.
  choosingColor_ = true;
  const std::optional<TColor> c = chooseColor(pen->color);
  choosingColor_ = false;
  // A cancelled choice leaves the colour as it was, yet changed() still posts a redraw.
  if (c) pen->color = *c;
  changed();
}

void TPenColorStyleWidth::penStyleComboChange(int index) {
  // This rejects the -1 index and any entry outside the pen style range.
  if (index < psSolid || index > psDashDotDot) return;
  pen->style = index;
  changed();
}

void TPenColorStyleWidth::FormDeactivate() {
  penWidth->DoExit();
  close();
}

void TPenColorStyleWidth::paintSample() {
  // The sample is 10 pixels smaller each way than the button and at least 1 by 1; the 97 by 36
  // button gives an 87 by 26 glyph.
  const int w = std::max(1, penColorBtn->width() - 10), h = std::max(1, penColorBtn->height() - 10);
  TImageCanvas c(w, h);
  c.brush = TBrush{clWhite, bsSolid};
  c.pen = TPen{clSilver, psSolid, 1};
  c.rectangle(0, 0, w, h);
  c.pen = *pen;
  c.moveTo(2, h / 2);
  c.lineTo(w - 2, h / 2);
  glyph = c.image().copy();
  penColorBtn->setIcon(QIcon(QPixmap::fromImage(glyph)));
  penColorBtn->setIconSize(glyph.size());
}

bool TPenColorStyleWidth::event(QEvent* e) {
  if (dispatchMessageEvent(e, this)) return true;
  return QDialog::event(e);
}

void TPenColorStyleWidth::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // The colour dialog of this dialog takes the activation without ending it.
  if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !choosingColor_) FormDeactivate();
}

}  // namespace trevum
