#pragma once
// What the device window tests do through a window's named controls: find
// them, type and commit a value as the user does, choose an entry, and read
// the bits the window posted to the main window. A project with a grid holds
// the block; a DriveRack block's window opens through the registry as a
// click opens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "devices/driverackblocks.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/windowregistry.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tests/common/windowdriver.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {

template <class Window>
struct WindowControls {
  QPointer<Window> w;
  RecordingMainForm* mf = nullptr;

  template <class T>
  T* find(const char* name) const {
    T* c = w->template findChild<T*>(name);
    EXPECT_TRUE(c) << name;
    return c;
  }
  TEditNum* edit(const char* name) const { return find<TEditNum>(name); }
  // Typed and committed with Return.
  void type(const char* name, const char* text) const { typeInto(edit(name), text); }
  std::string shown(const char* name) const { return edit(name)->text().toStdString(); }
  void choose(const char* box, const char* text) const {
    auto* b = find<QComboBox>(box);
    const int i = b->findText(text);
    ASSERT_GE(i, 0) << text;
    trevum::testing::choose(b, i);
  }
  void click(const char* box) const { find<TICheckBox>(box)->click(); }
  // The update bits posted since the last call.
  std::vector<std::uintptr_t> posts() const { return postedCodes(mf->target); }
  // Runs the deferred deletes, as the event loop does after a close.
  static void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// A project with a frequency grid whose modified flag the windows set; the
// window is freed with the fixture.
template <class Window>
struct WindowProject : WindowControls<Window> {
  GlobalsGuard guard;
  TestProject<RecordingMainForm> pr;

  WindowProject() {
    this->mf = &pr.mf;
    pr.settings().buildFrequencyGrid();
    setModifiedTarget(&pr.p->modified);
  }
  ~WindowProject() {
    delete this->w.data();
    setModifiedTarget(nullptr);
  }
};

// A DriveRack block on `model`, computed, its window opened; the test starts
// with no posts and the project unmarked.
template <class Block, class Window>
struct RackWindow : WindowProject<Window> {
  Block* block = nullptr;

  RackWindow(int code, const char* windowName, int model = 0) {
    auto& pr = this->pr;
    block = pr.template add<Block>(code);
    block->channel().model = std::uint8_t(model);
    block->applyModel();
    block->compute(pr.settings().jOmega);
    EXPECT_TRUE(openWindowFor(*block, windowName, nullptr, {10, 20}));
    this->w = dynamic_cast<Window*>(pr.mf.openComponentDialog.data());
    EXPECT_TRUE(this->w);
    pr.p->modified = false;
    QApplication::processEvents();
    pr.mf.target.received.clear();
  }
};

// A value typed into a field of a new window on `model`, and the text the
// field shows after its commit.
struct TypedCase {
  int model;
  const char* field;
  const char* typed;
  const char* shown;
};
template <class Fixture>
void expectTyped(std::initializer_list<TypedCase> cases) {
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed + " model " + std::to_string(c.model));
    Fixture f(c.model);
    f.type(c.field, c.typed);
    EXPECT_EQ(f.shown(c.field), c.shown);
  }
}

// An action on an open window and the posts it makes; the project is marked
// modified exactly when something is posted.
struct PostCase {
  const char* what;
  std::function<void()> act;
  std::vector<std::uintptr_t> posts;
};
template <class Fixture>
void expectPosts(Fixture& f, std::initializer_list<PostCase> cases) {
  for (const PostCase& c : cases) {
    SCOPED_TRACE(c.what);
    f.pr.p->modified = false;
    c.act();
    EXPECT_EQ(f.posts(), c.posts);
    EXPECT_EQ(f.pr.p->modified, !c.posts.empty());
  }
}

// Arrow presses in `field`, bound to `value` (a table entry), up to the
// table's last entry and down to its first: each press, after the window's
// snap, moves to another entry, by at most `maxMove` entries.
inline void walkTable(TEditNum& field, const std::vector<double>& table, const double& value, int maxMove) {
  auto indexOf = [&](double v) {
    for (std::size_t i = 0; i < table.size(); ++i)
      if (std::fabs(table[i] - v) < 1e-9) return int(i);
    return -1;
  };
  field.setValue();
  for (int key : {Qt::Key_Up, Qt::Key_Down}) {
    const int end = key == Qt::Key_Up ? int(table.size()) - 1 : 0;
    for (int steps = 0;; ++steps) {
      const int at = indexOf(value);
      ASSERT_GE(at, 0) << value;
      if (at == end) break;
      ASSERT_LT(steps, 2 * int(table.size())) << "stuck";
      field.KeyDown(key, Qt::NoModifier);
      const int next = indexOf(value);
      ASSERT_GE(next, 0) << value;
      const int moved = key == Qt::Key_Up ? next - at : at - next;
      EXPECT_GE(moved, 1) << table[std::size_t(at)];
      EXPECT_LE(moved, maxMove) << table[std::size_t(at)];
    }
  }
}

}  // namespace trevum::testing
