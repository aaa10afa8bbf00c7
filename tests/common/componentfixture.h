#pragma once
// What the component tests share: a main window that records what the
// components ask of it, a project with pool and settings made current on a
// main window, the factory, and a block's way through memory files.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <complex>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/standinkinds.h"
#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/pool.h"
#include "model/solver.h"
#include "model/windowregistry.h"
#include "platform/messages.h"
#include "platform/textfile.h"

namespace trevum::testing {

// The main window's services as the components call them.
struct RecordingMainForm : TMainFormBase {
  struct Popup {
    TComponentBase* component;
    QObject* control;
    TPoint at;
  };
  std::vector<Popup> popups;
  std::vector<std::string> report;
  int closes = 0;
  MessageTarget target;

  QObject* handle() override { return &target; }
  void closeComponentDialog() override {
    ++closes;
    TMainFormBase::closeComponentDialog();
  }
  void openValuePopup(TComponentBase* c, QObject* control, TPoint at) override { popups.push_back({c, control, at}); }
  void reportLine(const std::string& line) override { report.push_back(line); }
  // What clicks paint on their controls, and on which.
  TRecordingCanvas surface;
  std::vector<QObject*> paintedOn;
  void paintOn(QObject* control, const std::function<void(TCanvas&)>& paint) override {
    paintedOn.push_back(control);
    paint(surface);
  }
};

// A project with its pool, current on its main window.
template <class Form = TMainFormBase>
struct TestProject {
  Form mf;
  TDPoZeFiltList pool{&mf};
  std::unique_ptr<TGenFilter> p;

  TestProject() {
    mf.dFiltList = &pool;
    p = std::make_unique<TGenFilter>(&mf, false);
    mf.currentProject = p.get();
  }
  TGenSettings& settings() { return *p->settings; }
  TComponentArray& store() { return *p->components; }

  // Linked into the project and registered.
  TComponentBase* add(TComponentBase* c) {
    store().append(c);
    store().rebuild();
    return c;
  }
  // Made by the factory; null (and a failure) when the factory makes no T.
  template <class T>
  std::unique_ptr<T> make(int code) {
    TComponentBase* c = createComponent(code, p.get());
    T* t = dynamic_cast<T*>(c);
    EXPECT_NE(t, nullptr) << code;
    if (!t) delete c;
    return std::unique_ptr<T>(t);
  }
  // Made by the factory, linked into the project and registered.
  template <class T>
  T* add(int code) {
    T* t = make<T>(code).release();
    if (t) add(static_cast<TComponentBase*>(t));
    return t;
  }
};

// Components placed at their origin with the given rotation and pin offsets,
// built in any order and solved as the main window does it.
template <class Form = TMainFormBase>
struct OriginCircuit {
  using cplx = std::complex<double>;
  TestProject<Form> pr;
  std::vector<std::function<void()>> steps;

  template <class T>
  void place(T*& slot, int code, TPoint origin, int rot, std::initializer_list<TPoint> pins) {
    steps.push_back([this, &slot, code, origin, rot, pins = std::vector<TPoint>(pins)] {
      slot = pr.template make<T>(code).release();
      slot->pt[0] = origin;
      slot->rot = rot;
      int i = 1;
      for (TPoint p : pins) slot->pt[i++] = p;
      pr.store().append(slot);
    });
  }
  void build(bool reversed) {
    if (reversed) std::reverse(steps.begin(), steps.end());
    for (auto& s : steps) s();
    pr.p->rebuildNetwork();
    pr.p->editMode = false;
  }
  void solve() {
    pr.p->computeComponents();
    pr.p->solveNetwork(0);
  }
  cplx v(const TComponentBase* c, int pin) const {
    const auto& r = pr.p->matrices->result;
    const int k = c->nodes[pin];
    return k >= 0 && std::size_t(k) < r.size() ? r[k] : cplx(NAN, NAN);
  }
};

// A kind of the tests only: its block holds the common part, then its own
// lines between "  {" and "  }".
class TBlockStandIn : public TComponentBase {
 public:
  TBlockStandIn(int code, TGenFilter* p, int pins = 2) : TComponentBase(code, pins, COMPONENT_SCALE, p) {}
  void save(TextFile& f) override {
    TComponentBase::save(f);
    f.line("  {");
    saveOwn(f);
    f.line("  }");
    f.line(" }");
  }
  void load(TextFile& f) override {
    TComponentBase::load(f);
    std::string line;
    while (f.readLine(line) && !isBlockEnd(line, " }")) loadOwn(line);
  }

 protected:
  virtual void saveOwn(TextFile& f) = 0;
  virtual void loadOwn(std::string& line) = 0;
};

// A box-side stand-in that links by number like the real kinds: box load
// (81) and radiation (82) keep their link on a cleared pair, port (84) and
// passive radiator (85) drop it. It keeps the linked component and writes
// its link in its block.
class TLinkStandIn : public TBlockStandIn {
 public:
  using TBlockStandIn::TBlockStandIn;
  TComponentBase* linked = nullptr;

  bool linking() const {
    return type == COMP_BOX_LOAD || type == COMP_RADIATION || type == COMP_PORT || type == COMP_ABR;
  }
  void setLink(TComponentBase* t) override {
    TComponentBase::setLink(t);
    linked = t;
  }
  TComponentBase* linkedComponent() const override { return linked; }
  bool linksTo(const TComponentBase* c) const override { return standInLinksTo(this, c); }
  void registerIn(TComponentArray& store) override { standInRegisterIn(this, store); }
  void collectLinks(TLinkPairs& l) override {
    if (linking()) collectLinkPair(l);
    TComponentBase::collectLinks(l);
  }
  void renumberLinks(TLinkPairs& l) override {
    if (linking()) renumberLinkPair(l, type == COMP_BOX_LOAD || type == COMP_RADIATION);
    TComponentBase::renumberLinks(l);
  }
  void resolveLinks(bool chain) override {
    linked = nullptr;
    for (TComponentBase* c : project->components->all)
      if (c != this && c->radiating && c->num == refNum) linked = c;
    if (!linked) refNum = -1;
    TComponentBase::resolveLinks(chain);
  }

 protected:
  void saveOwn(TextFile& f) override { f.line("   refNum=%d", refNum); }
  void loadOwn(std::string& line) override { readInt(line, "refNum", refNum); }
};

// Lines of a block as they stand on file.
inline std::string onFile(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

// What a component or a project writes.
template <class T>
std::string saved(T& x) {
  auto f = TextFile::memoryWriter();
  x.save(*f);
  return f->contents();
}

// The parent reader has taken the " Component %d" line. Answers the line
// after the block (empty at the end).
inline std::string loadFrom(TComponentBase& c, const std::string& text) {
  auto f = TextFile::memoryReader(text);
  std::string line;
  f->readLine(line);
  c.load(*f);
  line.clear();
  f->readLine(line);
  return line;
}

// A block read by a fresh component of the kind writes back to the letter.
inline void expectWrittenBackAsRead(TGenFilter& p, int code, const std::string& block) {
  SCOPED_TRACE(block);
  std::unique_ptr<TComponentBase> c(createComponent(code, &p));
  ASSERT_TRUE(c);
  loadFrom(*c, block);
  EXPECT_EQ(saved(*c), block);
}

// A dark pixel at or next to (x, y) of a picture.
inline bool darkNear(const QImage& img, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (img.valid(x + dx, y + dy) && QColor(img.pixel(x + dx, y + dy)).lightness() < 128) return true;
  return false;
}

// The schematic control that clicks come from.
inline QObject* const CONTROL = reinterpret_cast<QObject*>(0x1234);

// Records the configuration windows that clicks ask for; unregisters them at the end.
struct WindowLog {
  std::vector<TWindowRequest> requests;
  std::vector<std::string> names;
  explicit WindowLog(std::initializer_list<const char*> windows) {
    for (const char* w : windows) {
      names.push_back(w);
      registerComponentWindow(w, [this](const TWindowRequest& r) {
        requests.push_back(r);
        return true;
      });
    }
  }
  ~WindowLog() {
    for (const auto& n : names) registerComponentWindow(n, {});
  }
  WindowLog(const WindowLog&) = delete;
  WindowLog& operator=(const WindowLog&) = delete;
};

}  // namespace trevum::testing
