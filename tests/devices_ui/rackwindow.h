#pragma once
// A DriveRack block on a project with a grid, its window opened through the
// registry as a click opens it; the window's controls reached by name, typed
// values committed with Enter, the main window's posts collected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/shell/editnum.h"
#include "app/shell/icheckbox.h"
#include "devices/driverackblocks.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "model/windowregistry.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"

namespace trevum::testing {

template <class Block, class Window>
struct RackWindow {
  GlobalsGuard guard;
  TestProject<RecordingMainForm> pr;
  Block* block = nullptr;
  QPointer<Window> w;

  RackWindow(int code, const char* windowName, int model = 0) {
    pr.settings().buildFrequencyGrid();
    setModifiedTarget(&pr.p->modified);
    block = pr.template add<Block>(code);
    block->channel().model = std::uint8_t(model);
    block->applyModel();
    block->compute(pr.settings().jOmega);
    EXPECT_TRUE(openWindowFor(*block, windowName, nullptr, {10, 20}));
    w = dynamic_cast<Window*>(pr.mf.openComponentDialog);
    EXPECT_TRUE(w);
    pr.p->modified = false;
    QApplication::processEvents();
    pr.mf.target.received.clear();
  }
  ~RackWindow() {
    delete w.data();
    setModifiedTarget(nullptr);
  }
  template <class T>
  T* find(const char* name) const {
    T* c = w->template findChild<T*>(name);
    EXPECT_TRUE(c) << name;
    return c;
  }
  TEditNum* edit(const char* name) const { return find<TEditNum>(name); }
  // Typed and committed with Enter, as the user does it.
  void type(const char* name, const char* text) const {
    TEditNum* e = edit(name);
    e->setText(text);
    e->KeyDown(Qt::Key_Return, Qt::NoModifier);
  }
  std::string shown(const char* name) const { return edit(name)->text().toStdString(); }
  void choose(const char* box, const char* text) const {
    auto* b = find<QComboBox>(box);
    const int i = b->findText(text);
    ASSERT_GE(i, 0) << text;
    b->setCurrentIndex(i);
  }
  void click(const char* box) const { find<TICheckBox>(box)->click(); }
  // The bits of every WM_VALUE_CHANGED the main window got since the last call.
  std::vector<std::uintptr_t> posts() {
    QApplication::processEvents();
    std::vector<std::uintptr_t> bits;
    for (const auto& m : pr.mf.target.received)
      if (m.msg == WM_VALUE_CHANGED) bits.push_back(m.wParam);
    pr.mf.target.received.clear();
    return bits;
  }
  // Runs the deferred deletes, as the event loop does after a close.
  static void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

}  // namespace trevum::testing
