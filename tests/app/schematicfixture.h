#pragma once
// The schematic window of a started main window, with the mouse as a user
// moves it: presses, moves and releases at image pixels, and the menus a
// press opens recorded instead of shown.
#include <QAction>
#include <QMenu>
#include <QTextEdit>
#include <functional>
#include <string>
#include <vector>

#include "app/schematic/schematic.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/group.h"
#include "platform/msgbox.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {

struct SchematicWindow {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  TTrevumMainForm form;
  TSchematic& s = *form.schematic;

  // Each menu a press opened: its object name and its enabled items' captions.
  struct Menu {
    std::string name;
    std::vector<std::string> enabled;
  };
  std::vector<Menu> menus;
  // Run on each menu shown, e.g. to trigger one of its items.
  std::function<void(QMenu*)> onMenu;

  SchematicWindow() {
    s.execMenu = [this](QMenu* m, TPoint) {
      Menu rec{m->objectName().toStdString(), {}};
      for (QAction* a : m->actions())
        if (a->isEnabled() && !a->menu()) rec.enabled.push_back(a->text().toStdString());
      menus.push_back(rec);
      if (onMenu) onMenu(m);
    };
  }

  TGenFilter& p() { return *form.currentProject; }
  TComponentArray& store() { return *p().components; }

  static int px(int cell) { return cell * COMPONENT_SCALE; }

  void press(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
    s.ImageMouseDown(b, m, x, y);
  }
  void move(int x, int y, Qt::MouseButtons held = Qt::LeftButton) { s.ImageMouseMove(held, x, y); }
  void release(int x, int y, Qt::MouseButton b = Qt::LeftButton) { s.ImageMouseUp(b, Qt::NoModifier, x, y); }
  void click(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(x, y, b, m);
    release(x, y, b);
  }
  // Press, a few moves on the way, release.
  void drag(TPoint from, TPoint to) {
    press(from.x, from.y);
    for (int k = 1; k <= 4; ++k) move(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
    release(to.x, to.y);
  }
  // Places a part with the mouse as a user does: palette button, pointer
  // over the image, press.
  TComponentBase* place(int code, int x, int y) {
    s.startPlacing(code);
    move(x, y, Qt::NoButton);
    click(x, y);
    return store().head ? last() : nullptr;
  }
  TComponentBase* last() {
    TComponentBase* c = store().head;
    while (c && c->next) c = c->next;
    return c;
  }
  // A part made in code at a cell, appended and registered.
  TComponentBase* make(int code, TPoint at, int page = 0) {
    TComponentBase* c = createComponent(code, &p());
    if (!c) return nullptr;
    c->pt[0] = at;
    c->setPage(page);
    store().append(c);
    p().rebuildNetwork();
    return c;
  }
  // A group at `at` holding the given parts (made in code), registered.
  TComponentGroup* group(TPoint at, std::vector<TPoint> members) {
    std::vector<TComponentBase*> parts;
    for (TPoint m : members) {
      parts.push_back(createComponent(COMP_RESISTOR, &p()));
      parts.back()->pt[0] = m;
    }
    TComponentGroup* g = makeGroup(&p(), parts);
    g->pt[0] = at;
    p().rebuildNetwork();
    return g;
  }
  std::vector<std::string> reportLines() const {
    return split(form.RichEdit1->toPlainText().toStdString());
  }
  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    if (text.empty()) return lines;
    while (true) {
      const std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
};

}  // namespace trevum::testing
