// Editing the schematic with the mouse: placing parts from the palette,
// picking, moving bodies, pins and text labels, moving a multi-selection by
// whole grid steps, the selection rectangle, the right-button menus, Rotate
// and Delete, and in simulate mode handing clicks to the parts' editors.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <algorithm>
#include <cstdio>

#include "app/schematic/schematic.h"
#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/driverset.h"
#include "model/genfilter.h"

namespace trevum {

namespace {

// Pixels per grid step for moving a multi-selection and for the rubber band's comparison; the
// read-out and drops use cellOf instead.
constexpr int SCALE = COMPONENT_SCALE;

// Whether the Rotate item turns c, the preview being placed or a placed part.
bool rotatable(const TComponentBase& c, bool preview) {
  // A part marked any can always be turned; one marked previewOnly can be turned only while it is
  // the preview being placed.
  const TRotation r = c.traits().rotation;
  return r == TRotation::any || (preview && r == TRotation::previewOnly);
}

}  // namespace

// ---- placing --------------------------------------------------------------------

void TSchematic::startPlacing(int code) {
  TGenFilter* p = project();
  if (!p) return;
  placeType = static_cast<unsigned char>(code);
  // Picks, pin drags and the drag background are dropped, and the image redrawn, before the
  // preview exists, so no earlier pick is left on the image.
  clearMultiSelection();
  pinDragging = false;
  dragBackgroundValid = false;
  draw(true);

  // A second startPlacing without a drop replaces the earlier preview instead of keeping both.
  delete placePreview;
  placePreview = createComponent(code, p);
  // If the factory refuses the code, placeType returns to 0 and placePreview stays null, so the
  // mouse code sees no placing.
  if (!placePreview) {
    placeType = 0;
    return;
  }
  // The preview never joins the project, so it must not count toward the
  // factory's limits: the drop of the last part allowed would fail.
  TComponentArray& store = *p->components;
  // Both counters are clamped at zero; for example createdOfKind 3 becomes 2 here, and the drop's
  // own createComponent brings it back to 3.
  store.createdSinceRebuild = std::max(0, store.createdSinceRebuild - 1);
  const int kind = code & 0xff;
  store.createdOfKind[kind] = std::max(0, store.createdOfKind[kind] - 1);
  placePreview->selected[0] = true;
  p->modified = true;
}

// The dropped part is a fresh component of placeType, not the preview; if creation fails the
// preview and placeType stay, so placing goes on.
void TSchematic::dropComponent(int x, int y) {
  TGenFilter* p = project();
  TComponentBase* c = createComponent(placeType, p);
  if (!c) return;
  if (c->traits().inDriverSets) p->driverSets->addComponent(c);
  // The origin comes from the click pixel, e.g. x = 100 gives 100 / 6 + 0.5 = 17.17, cell 17.
  c->pt[0] = {cellOf(x), cellOf(y)};
  // Turns made with Rotate while placing carry over to the placed part.
  c->rot = placePreview->rot;
  c->createFont();
  p->components->append(c);
  p->components->clearSelection();
  delete placePreview;
  placePreview = nullptr;
  dragAnchor = {x, y};
  rebuildNetlist();
  selection.clear();
  computeExtent();
  // Resetting placeType and nulling placePreview together end placing.
  placeType = 0;
}

// ---- mouse ------------------------------------------------------------------------

void TSchematic::ImageMouseMove(Qt::MouseButtons held, int x, int y) {
  TGenFilter* p = project();
  if (!p) return;
  followProject();
  // Clamped to the largest cell, e.g. x = 2000 gives cell 333, shown as 264.
  mouseCell = {std::min(cellOf(x), MAX_CELL_X), std::min(cellOf(y), MAX_CELL_Y)};
  char text[24];
  std::snprintf(text, sizeof text, "%3d %3d", mouseCell.x, mouseCell.y);
  statusPanel->setText(text);
  // In simulate mode a move only updates the read-out.
  if (!p->editMode) return;

  if (placePreview) {
    placePreview->pt[0] = mouseCell;
    // draw returns false while the mouse stays in the same cell, so the preview is drawn only onto
    // a freshly redrawn image.
    if (draw(true)) placePreview->draw(*image_, p->editMode);
    p->modified = true;
    return;
  }
  // Reset on every move; only a branch below that drags something sets it again.
  moving = false;
  // Shown only while a move holds a dragged pin or text at its reach.
  dragCapPanel->clear();
  if (!(held & Qt::LeftButton)) return;

  if (selection.size() >= 2) {
    p->modified = true;
    // Integer division truncates toward zero, so the pointer must travel a whole SCALE in either
    // direction before anything moves.
    const int dx = (x - dragAnchor.x) / SCALE, dy = (y - dragAnchor.y) / SCALE;
    if (dx == 0 && dy == 0) return;
    const int px = dx * SCALE, py = dy * SCALE;
    // The group moves only if its extent, shifted, stays strictly inside the image; the anchor
    // advances either way.
    if (selRect.left + px > 0 && selRect.top + py > 0 && selRect.right + px < IMAGE_WIDTH &&
        selRect.bottom + py < IMAGE_HEIGHT)
      for (TComponentBase* c : selection) c->moveBy(dx, dy);
    computeExtent();
    moving = true;
    draw(true);
    // The anchor advances by whole steps only, so the remainder below one SCALE carries into the
    // next move.
    dragAnchor.x += px;
    dragAnchor.y += py;
  } else if (selection.size() == 1) {
    p->modified = true;
    // dragTo reports whether the part changed; the image is redrawn only then.
    const bool changed = selection[0]->dragTo(x, y);
    computeExtent();
    moving = true;
    if (changed) draw(true);
  } else {
    // With no picked part, every part with any selected point (body, pin or text) is dragged; a
    // part dragged by a point other than its body sets pinDragging.
    pinDragging = false;
    bool changed = false, any = false;
    for (TComponentBase* c : p->components->all) {
      if (!c->anySelected()) continue;
      any = true;
      changed = c->dragTo(x, y) || changed;
      if (c->dragCapped)
        dragCapPanel->setText(QString::asprintf("Held at its longest reach: %d grid steps (%d px) from its part",
                                                c->maxOffset, c->maxOffset * c->scale));
      if (!c->selected[0]) pinDragging = moving = true;
    }
    computeExtent();
    if (changed) draw(true);
    // Nothing picked and nothing changed: the drag draws a rubber band from the anchor to the
    // pointer over a fresh image.
    if (!changed && !any) {
      rubberBand = true;
      draw(true);
      image_->drawFocusRect({std::min(dragAnchor.x, x), std::min(dragAnchor.y, y), std::max(dragAnchor.x, x),
                             std::max(dragAnchor.y, y)});
    }
  }
}

void TSchematic::ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  TGenFilter* p = project();
  if (!p) return;
  followProject();
  downCell = {cellOf(x), cellOf(y)};
  if (!p->editMode) {
    simulatePress(button, shift, x, y);
    return;
  }
  if (placePreview) {
    if (button == Qt::LeftButton) {
      dropComponent(x, y);
    } else if (button == Qt::RightButton) {
      // All items are disabled first, so while placing only Rotate can be offered.
      for (QAction* a : imageMenu->actions()) a->setEnabled(false);
      imageMenuRotate->setEnabled(rotatable(*placePreview, true));
      showMenu(imageMenu, x, y);
    }
    return;
  }
  if (button == Qt::LeftButton)
    leftPressEdit(shift, x, y);
  else if (button == Qt::RightButton)
    rightPressEdit(x, y);
}

void TSchematic::leftPressEdit(Qt::KeyboardModifiers mods, int x, int y) {
  TGenFilter* p = project();
  const bool shift = mods & Qt::ShiftModifier;
  // Compared afterwards: a changed selection forces a full redraw even if the mouse stayed in its
  // cell.
  const std::vector<TComponentBase*> before = selection;
  bool pinDrag = false;
  // With one picked part, its body flag is cleared and the press tested again, so a press on its
  // pin or text becomes a point drag; otherwise the body flag is restored.
  if (selection.size() == 1) {
    TComponentBase* e = selection[0];
    e->selected[0] = false;
    e->selectAt(x, y);
    if (e->anySelected() && !e->selected[0]) {
      selection.clear();
      pinDrag = true;
    } else {
      e->selected[0] = true;
    }
  }
  if (!pinDrag) {
    // Edges count here, but only the strict interior re-anchors below; a press on the edge keeps
    // the selection and recomputes the extent.
    const bool inside = x >= selRect.left && x <= selRect.right && y >= selRect.top && y <= selRect.bottom;
    if (!shift && !inside) {
      p->components->clearSelection();
      selection.clear();
    }
    if (selection.empty() || shift) {
      selection.clear();
      for (TComponentBase* c : p->components->all) {
        c->selectAt(x, y);
        if (c->selected[0]) selection.push_back(c);
        // Without Shift the scan stops at the first part hit at any point; with Shift every part
        // is tested.
        if (!shift && c->anySelected()) break;
      }
      computeExtent();
      dragAnchor = {x, y};
    } else if (x > selRect.left && x < selRect.right && y > selRect.top && y < selRect.bottom) {
      dragAnchor = {x, y};
    } else {
      computeExtent();
    }
  }
  if (selection != before) forceQuickRedraw();
  draw(true);
}

void TSchematic::ImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  TGenFilter* p = project();
  if (!p) return;
  followProject();
  // The netlist is rebuilt on every release.
  rebuildNetlist();
  moving = false;
  pinDragging = false;
  dragCapPanel->clear();
  // The rubber band selects top-level parts of the current page whose origin lies within it,
  // origins on its edges included.
  if (selection.empty() && rubberBand && !anySelected()) {
    // Origins compared in grid units as exact quotients, edges included.
    const double l = std::min(dragAnchor.x, x) / double(SCALE), r = std::max(dragAnchor.x, x) / double(SCALE);
    const double t = std::min(dragAnchor.y, y) / double(SCALE), b = std::max(dragAnchor.y, y) / double(SCALE);
    for (TComponentBase* c : p->components->topLevel) {
      if (c->page != p->page) continue;
      const TPoint o = c->pt[0];
      if (o.x >= l && o.x <= r && o.y >= t && o.y <= b) {
        c->clearSelection();
        c->selected[0] = true;
        selection.push_back(c);
      }
    }
    rubberBand = false;
  }
  if (placePreview) {
    computeExtent();
    if (draw(true)) placePreview->draw(*image_, p->editMode);
    return;
  }
  // The next drag builds a new background from the parts as they now stand.
  dragBackgroundValid = false;
  forceQuickRedraw();
  if (selection.empty())
    for (TComponentBase* c : p->components->all)
      if (c->anySelected()) c->clearSelection();
  computeExtent();
  draw(true);
}

void TSchematic::showMenu(QMenu* menu, int x, int y) {
  // With no execMenu set, no menu is shown and the call returns at once.
  if (execMenu) execMenu(menu, {x, y});
}

void TSchematic::rightPressEdit(int x, int y) {
  TGenFilter* p = project();
  for (QAction* a : imageMenu->actions()) a->setEnabled(false);
  // The first part whose body is hit becomes the only pick.
  auto pickFirst = [&] {
    for (TComponentBase* c : p->components->all) {
      c->selectAt(x, y);
      if (c->selected[0]) {
        selection.assign(1, c);
        return;
      }
    }
  };
  bool offerPaste = false;
  if (!selection.empty()) {
    if (x > selRect.left && x < selRect.right && y > selRect.top && y < selRect.bottom) {
      dragAnchor = {x, y};
      draw(true);
    } else {
      clearMultiSelection();
      pickFirst();
      offerPaste = selection.empty();
    }
  } else {
    pickFirst();
    offerPaste = selection.empty() && !copyText.empty();
  }
  // Decided before the menu: a Paste chosen in it fills the selection.
  const bool found = !selection.empty();
  // The Paste menu comes first; if Paste fills the selection, found stays false and pasteDone
  // below skips the insert menu once.
  if (offerPaste) {
    imageMenuPaste->setEnabled(true);
    showMenu(imageMenu, x, y);
  }
  if (found) {
    computeExtent();
    forceQuickRedraw();
    draw(true);
    imageMenuCopy->setEnabled(true);
    imageMenuCut->setEnabled(true);
    if (selection.size() == 1) {
      imageMenuRotate->setEnabled(rotatable(*selection[0], false));
      imageMenuUngroup->setEnabled(selection[0]->traits().group);
    }
    imageMenuDelete->setEnabled(true);
    imageMenuGroup->setEnabled(selection.size() >= 2);
    showMenu(imageMenu, x, y);
    return;
  }
  if (pasteDone) {
    pasteDone = false;
    return;
  }
  // Clamped like the read-out; the insert wizard places its filter at this cell.
  insertCell = {std::min(cellOf(x), MAX_CELL_X), std::min(cellOf(y), MAX_CELL_Y)};
  showMenu(imageMenu2, x, y);
}

void TSchematic::simulatePress(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
  TGenFilter* p = project();
  const bool shift = mods & Qt::ShiftModifier;
  // Parts are offered the click in list order, and the first that takes it ends the walk, so
  // earlier parts win where they overlap later ones.
  for (TComponentBase* c = p->components->head; c; c = c->next) {
    bool taken = false;
    if (button == Qt::LeftButton)
      taken = shift ? c->shiftLeftClick(Image, x, y) : c->leftClick(Image, x, y);
    else if (button == Qt::RightButton)
      taken = shift ? c->shiftRightClick(Image, x, y) : c->rightClick(Image, x, y);
    if (taken) break;
  }
}

// ---- menu commands ----------------------------------------------------------------

void TSchematic::imageMenuRotateClick() {
  TGenFilter* p = project();
  if (!p) return;
  p->modified = true;
  // The preview turns first; with two or more picked parts nothing turns, though the project is
  // still marked modified and redrawn.
  if (placePreview)
    placePreview->rotate();
  else if (selection.size() == 1)
    selection[0]->rotate();
  computeExtent();
  forceQuickRedraw();
  draw(true);
}

void TSchematic::imageMenuDeleteClick() {
  TGenFilter* p = project();
  if (!p) return;
  p->modified = true;
  bool confirmed = false;
  for (std::size_t i = 0; i < selection.size(); ++i) {
    // Each part is removed with asking enabled; confirmed reports the answer.
    p->removeComponent(selection[i], true, confirmed);
    if (confirmed) continue;
    // A "no" keeps this part and the later ones, unpicked.
    for (std::size_t k = i; k < selection.size(); ++k) selection[k]->clearSelection();
    break;
  }
  selection.clear();
  computeExtent();
  rebuildNetlist();
  draw(true);
}

}  // namespace trevum
