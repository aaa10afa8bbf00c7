#pragma once
// Texts a window cuts off in the fonts this program uses: captions, check
// boxes, buttons and group titles narrower than their text, edit fields
// lower than a line, table columns narrower than a cell's text and rows
// lower than a line, widgets reaching past their parent's edge.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

namespace trevum::testing {

inline std::string widgetName(const QWidget* w, const QString& text) {
  const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
  return (name + " \"" + text + "\"").toStdString();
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
    } else if (qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QComboBox*>(w->parentWidget())) {
      const int need = w->minimumSizeHint().height();
      if (need > w->height()) report(static_cast<const QLineEdit*>(w)->text(), "too low", need, w->height());
    }
    // Placed by hand inside a plain parent: it must stay within it.
    const QWidget* p = w->parentWidget();
    if (p && !w->isWindow() && !p->layout() && w->width() > 0 &&
        !p->rect().contains(w->geometry()) && (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                                                 qobject_cast<const QLineEdit*>(w) || qobject_cast<const QGroupBox*>(w)))
      cut.push_back(widgetName(w, QString()) + ": past its parent's edge");
  }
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
