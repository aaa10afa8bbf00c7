#pragma once
// Texts a window cuts off in the fonts this program uses: captions, check
// boxes, buttons and group titles narrower than their text, edit fields
// lower than a line or narrower than their number, table columns narrower
// than a cell's text and rows lower than a line, widgets reaching past their
// parent's edge, controls that touch or overlap a sibling, and a window title
// the window manager's title bar cuts.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QWidget>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/titlefit.h"

namespace trevum::testing {

inline std::string widgetName(const QWidget* w, const QString& text) {
  const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
  return (name + " \"" + text + "\"").toStdString();
}

// What a control shows of itself, to name it by.
inline QString shownText(const QWidget* w) {
  if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  return {};
}

// Qt's own composite widgets lay their parts edge to edge (a tab bar on its
// pages' frame, a view's headers on its viewport, a main window's menu bar on
// its centre): their parts are no one's controls.
inline bool partsTouchByDesign(const QWidget* parent) {
  return qobject_cast<const QAbstractScrollArea*>(parent) || qobject_cast<const QTabWidget*>(parent) ||
         qobject_cast<const QTabBar*>(parent) || qobject_cast<const QComboBox*>(parent) ||
         qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QMainWindow*>(parent) ||
         qobject_cast<const QToolBar*>(parent) || qobject_cast<const QStatusBar*>(parent) ||
         qobject_cast<const QSplitter*>(parent);
}

// A pane that tiles its window with others edge to edge (a scrolled view, a
// tab bar on its pages, a status bar, a bevel: a group box without a title):
// panes meet by design.
inline bool isPane(const QWidget* w) {
  const auto* g = qobject_cast<const QGroupBox*>(w);
  return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w) ||
         qobject_cast<const QStatusBar*>(w) || qobject_cast<const QTabWidget*>(w) || (g && g->title().isEmpty());
}

// A frame, picture or view drawn round controls placed beside it rather than
// in it (a group box, a bevel, a plain panel, a picture, a scrolled view with a
// control floating over its corner): a control wholly inside it is meant to be.
inline bool isPanel(const QWidget* w) {
  if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w) ||
      qobject_cast<const QAbstractScrollArea*>(w))
    return true;
  if (const auto* l = qobject_cast<const QLabel*>(w)) return !l->pixmap().isNull();
  const QByteArray kind = w->metaObject()->className();
  return kind == "QFrame" || kind == "QWidget";
}

// What a control draws, in its parent's pixels: a caption's text, a check
// box's or radio button's mark and text; an empty caption draws nothing; a
// plain holder draws only its controls. Other controls draw their whole
// rectangle.
inline QRect drawnRect(const QWidget* w) {
  QRect r = w->rect();
  if (QByteArray(w->metaObject()->className()) == "QWidget" && !w->autoFillBackground()) {
    QRect drawn;
    for (const QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!c->isWindow() && !c->isHidden()) drawn |= drawnRect(c);
    return (drawn & w->rect()).translated(w->pos());
  }
  if (const auto* l = qobject_cast<const QLabel*>(w); l && l->pixmap().isNull() && !l->frameWidth()) {
    if (l->text().isEmpty()) return {};
    if (!l->wordWrap() && l->textFormat() != Qt::RichText) {
      const QRect inside = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
      r = l->style()->itemTextRect(l->fontMetrics(), inside, int(l->alignment()), true, l->text()) & l->rect();
    }
  } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
    QStyleOptionButton o;
    o.initFrom(w);
    o.text = static_cast<const QAbstractButton*>(w)->text();
    const bool radio = qobject_cast<const QRadioButton*>(w);
    r = w->style()->subElementRect(radio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &o, w) &
        w->rect();
  }
  return r.translated(w->pos());
}

// Pairs of shown controls of one parent whose drawn rectangles overlap or
// touch with no pixel between them (one line per pair). A parent's children
// are its controls; the children's own children are theirs, never its siblings.
inline std::vector<std::string> touchingSiblings(const QWidget& root) {
  std::vector<std::string> found;
  std::vector<const QWidget*> parents{&root};
  for (const QWidget* w : root.findChildren<QWidget*>())
    if (w->isVisibleTo(&root) && !w->isWindow()) parents.push_back(w);
  for (const QWidget* p : parents) {
    if (partsTouchByDesign(p)) continue;
    std::vector<std::pair<const QWidget*, QRect>> kids;
    for (const QWidget* c : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!c->isWindow() && c->isVisibleTo(&root) && !c->objectName().startsWith("qt_"))
        if (const QRect r = drawnRect(c); !r.isEmpty()) kids.emplace_back(c, r);
    for (std::size_t i = 0; i < kids.size(); ++i)
      for (std::size_t j = i + 1; j < kids.size(); ++j) {
        const auto [a, ra] = kids[i];
        const auto [b, rb] = kids[j];
        // Side by side or one above the other; corners that meet are apart.
        if (!ra.adjusted(-1, 0, 1, 0).intersects(rb) && !ra.adjusted(0, -1, 0, 1).intersects(rb)) continue;
        if ((isPanel(a) && ra.contains(rb)) || (isPanel(b) && rb.contains(ra))) continue;
        if (isPane(a) && isPane(b) && !ra.intersects(rb)) continue;
        // A tab bar stands on the frame of the pages it switches.
        if ((qobject_cast<const QTabBar*>(a) && isPanel(b)) || (qobject_cast<const QTabBar*>(b) && isPanel(a)))
          continue;
        found.push_back(widgetName(a, shownText(a)) + " and " + widgetName(b, shownText(b)) +
                        (ra.intersects(rb) ? ": overlap" : ": touch"));
      }
  }
  return found;
}

// The window's title, when its title bar cuts it.
inline std::vector<std::string> cutTitle(const QWidget& window) {
  if (!window.isWindow() || window.windowTitle().isEmpty()) return {};
  const int need = titleBarWidth(window.windowTitle());
  if (need <= window.width()) return {};
  return {widgetName(&window, window.windowTitle()) + ": title cut (" + std::to_string(need) + " for " +
          std::to_string(window.width()) + ")"};
}

// What does not fit, one line per widget ("name "text": why").
inline std::vector<std::string> clippedTexts(const QWidget& root) {
  std::vector<std::string> cut;
  for (const QWidget* w : root.findChildren<QWidget*>()) {
    // A page not shown is not laid out yet; its turn comes when it is shown.
    if (!w->isVisibleTo(&root)) continue;
    const QFontMetrics fm = w->fontMetrics();
    const auto report = [&](const QString& text, const char* why, int need, int has) {
      cut.push_back(widgetName(w, text) + ": " + why + " (" + std::to_string(need) + " for " + std::to_string(has) + ")");
    };
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
      if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText) continue;
      if (l->sizeHint().width() > l->width()) report(l->text(), "too narrow", l->sizeHint().width(), l->width());
      if (fm.height() > l->height()) report(l->text(), "too low", fm.height(), l->height());
    } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
      const auto* b = static_cast<const QAbstractButton*>(w);
      if (b->text().isEmpty()) continue;
      if (b->sizeHint().width() > b->width()) report(b->text(), "too narrow", b->sizeHint().width(), b->width());
      if (fm.height() > b->height()) report(b->text(), "too low", fm.height(), b->height());
    } else if (const auto* b = qobject_cast<const QPushButton*>(w)) {
      if (b->text().isEmpty()) continue;
      QStyleOptionButton o;
      o.initFrom(b);
      o.features = QStyleOptionButton::None;
      // The text's own room; the style's minimum button width is no part of it.
      const QSize need =
          b->style()->sizeFromContents(QStyle::CT_PushButton, &o, QSize(fm.horizontalAdvance(b->text()), fm.height()), b);
      if (need.width() > b->width()) report(b->text(), "too narrow", need.width(), b->width());
      if (fm.height() > b->height()) report(b->text(), "too low", fm.height(), b->height());
    } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
      const int need = fm.horizontalAdvance(g->title()) + 12;
      if (!g->title().isEmpty() && need > g->width()) report(g->title(), "too narrow", need, g->width());
    } else if (const auto* t = qobject_cast<const QTableView*>(w)) {
      const QAbstractItemModel* m = t->model();
      if (!m) continue;
      const int gridLine = t->showGrid() ? 1 : 0;
      for (int c = 0; c < m->columnCount(); ++c) {
        if (t->isColumnHidden(c)) continue;
        // The delegate's own measure of the texts, as the view's sizing uses it.
        const int need = static_cast<const QAbstractItemView*>(t)->sizeHintForColumn(c);
        QString widest;
        for (int r = 0; r < m->rowCount(); ++r) {
          const QString text = m->index(r, c).data().toString();
          if (fm.horizontalAdvance(text) > fm.horizontalAdvance(widest)) widest = text;
        }
        if (need > t->columnWidth(c)) report(widest, "column too narrow", need, t->columnWidth(c));
      }
      for (int r = 0; r < m->rowCount(); ++r)
        if (!t->isRowHidden(r) && fm.height() > t->rowHeight(r) - gridLine)
          report(m->index(r, 0).data().toString(), "row too low", fm.height(), t->rowHeight(r) - gridLine);
      // A table sits in a plain holder of its own: every widget up to the
      // window must hold it whole.
      for (const QWidget* a = t->parentWidget(); a && !t->isWindow(); a = a->parentWidget()) {
        if (!a->rect().contains(QRect(t->mapTo(a, QPoint(0, 0)), t->size())))
          cut.push_back(widgetName(t, QString()) + ": past " + widgetName(a, QString()) + "'s edge");
        if (a == &root || a->isWindow()) break;
      }
    } else if (const auto* e = qobject_cast<const QLineEdit*>(w);
               e && !qobject_cast<const QComboBox*>(w->parentWidget())) {
      const int need = w->minimumSizeHint().height();
      if (need > w->height()) report(e->text(), "too low", need, w->height());
      // A number shows whole: its first digits cut off read as another number.
      bool number = false;
      e->text().toDouble(&number);
      if (number) {
        QStyleOptionFrame o;
        o.initFrom(e);
        o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
        const QMargins m = e->textMargins();
        // Qt's line edit keeps 2 px free either side of its text.
        const int has = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).width() - m.left() -
                        m.right() - 4;
        const int needWide = fm.horizontalAdvance(e->text());
        if (needWide > has) report(e->text(), "number cut", needWide, has);
      }
    }
    // Placed by hand inside a plain parent: it must stay within it. A group
    // box without a title is a bevel that may hide an edge under its parent's.
    const QWidget* p = w->parentWidget();
    const auto* bevel = qobject_cast<const QGroupBox*>(w);
    if (bevel && bevel->title().isEmpty()) continue;
    if (p && !w->isWindow() && !p->layout() && w->width() > 0 &&
        !p->rect().contains(w->geometry()) && (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                                                 qobject_cast<const QLineEdit*>(w) || qobject_cast<const QGroupBox*>(w)))
      cut.push_back(widgetName(w, QString()) + ": past its parent's edge");
  }
  for (std::string& t : touchingSiblings(root)) cut.push_back(std::move(t));
  for (std::string& t : cutTitle(root)) cut.push_back(std::move(t));
  return cut;
}

// The same for a shown window with every page of its tabs shown in turn.
inline std::vector<std::string> clippedTextsOnEveryPage(QWidget& root) {
  root.show();
  QCoreApplication::processEvents();
  std::set<std::string> cut;
  for (const std::string& c : clippedTexts(root)) cut.insert(c);
  for (QTabWidget* tabs : root.findChildren<QTabWidget*>()) {
    const int kept = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QCoreApplication::processEvents();
      for (const std::string& c : clippedTexts(root)) cut.insert(c);
    }
    tabs->setCurrentIndex(kept);
  }
  return {cut.begin(), cut.end()};
}

// Of `cut`, the lines about widgets named `name`.
inline std::vector<std::string> clippedOf(const std::vector<std::string>& cut, const std::string& name) {
  std::vector<std::string> of;
  for (const std::string& c : cut)
    if (c.rfind(name + " ", 0) == 0) of.push_back(c);
  return of;
}

}  // namespace trevum::testing
