#pragma once
// For on-screen tests of the shell: a part placed low in the schematic's
// visible area, clicked in simulate mode as a user clicks it, and the window
// it opened once the window manager has framed it.
#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "app/schematic/schematic.h"
#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "tests/common/windowdriver.h"

namespace trevum::testing {

struct OpenedLow {
  TComponentBase* part = nullptr;
  QWidget* window = nullptr;
};

// Places a new part of `code` at grid column `across`, its top a little
// above the bottom of the visible schematic, and clicks near its corner.
inline OpenedLow openLowInSchematic(TTrevumMainForm& form, int code, int across) {
  OpenedLow opened;
  TSchematic& s = *form.schematic;
  TGenFilter& p = *form.currentProject;
  p.editMode = false;
  const int visibleBottom = s.ScrollBox->viewport()->height();
  TComponentBase* part = createComponent(code, &p);
  EXPECT_NE(part, nullptr);
  if (!part) return opened;
  part->pt[0] = {across, (visibleBottom - 40) / COMPONENT_SCALE};
  p.components->append(part);
  p.rebuildNetwork();
  form.updateSchematic();
  const QPoint click(part->bounds.left + 5, part->bounds.top + 5);
  EXPECT_LT(click.y(), visibleBottom);
  QTest::mouseClick(s.Image, Qt::LeftButton, Qt::NoModifier, click);
  opened.part = part;
  opened.window = qobject_cast<QWidget*>(form.openComponentDialog.data());
  EXPECT_NE(opened.window, nullptr);
  if (!opened.window) return opened;
  // Framed by the window manager: until then frameGeometry() is the inside
  // alone, and a check of where the frame went would pass without one.
  const QPointer<QWidget> w = opened.window;
  EXPECT_TRUE(waitFor("the window manager to frame the opened window", [w] {
    return !w || (w->windowHandle() && w->windowHandle()->isExposed() && w->frameGeometry() != w->geometry());
  }));
  EXPECT_FALSE(w.isNull()) << "the opened window closed by itself";
  opened.window = w;
  return opened;
}

}  // namespace trevum::testing
