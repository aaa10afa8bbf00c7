#pragma once
// A vented box behind a Thiele/Small driver with a box load, drawn and
// solvable; in a second project, off any circuit, the other box-side kinds
// (a passive radiator with a box, a horn, a radiation component with a
// two-unit driver and a port to link to, a baffle). Their windows open as
// the main window opens them; both main windows record their refreshes and
// post to `main`.
#include <QCoreApplication>
#include <QPointer>
#include <functional>
#include <memory>

#include "acoustics/abr.h"
#include "acoustics/baffle.h"
#include "acoustics/box.h"
#include "acoustics/boxload.h"
#include "acoustics/horn.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "dialogs/register.h"
#include "model/windowregistry.h"
#include "tests/acoustics/enclosurefixture.h"
#include "tests/common/gridfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/compd.h"

namespace trevum::testing {

// Counts the popups' reports that reach a window.
struct PopupReportCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == MessageEvent::eventType()) {
      const auto* m = static_cast<MessageEvent*>(e);
      if (m->msg == WM_VALUE_CHANGED && m->wParam == CHANGE_POPUP_VALUE) ++count;
    }
    return false;
  }
};

// The bounds popup a window owns, null when none.
inline TCompD* boundsPopupOf(QWidget* w) { return popupOf<TCompD>(w); }

struct BoxSideRig : EnclosureCircuit {
  TBoxComponent* box = nullptr;
  TPortComponent* port = nullptr;
  TBoxLoadComponent* load = nullptr;
  // The second project: their windows need only the project.
  TestProject<CircuitForm> other;
  TBoxComponent* abrBox = nullptr;
  TABRComponent* abr = nullptr;
  THornComponent* horn = nullptr;
  TRadiationComponent* rad = nullptr;
  TBaffleComponent* baffle = nullptr;
  TTSDriverComponent* twin = nullptr;
  TTSDriverComponent* single = nullptr;
  TPortComponent* loosePort = nullptr;
  TBoxLoadComponent *loadA = nullptr, *loadB = nullptr;
  MessageTarget main;

  BoxSideRig() {
    box = between<TBoxComponent>(COMP_BOX, 21);
    port = between<TPortComponent>(COMP_PORT, 11);
    load = between<TBoxLoadComponent>(COMP_BOX_LOAD, 1);
    box->data.V.val = 0.03;
    port->refNum = box->num;
    load->refNum = d->num;
    abrBox = loose<TBoxComponent>(COMP_BOX);
    abr = loose<TABRComponent>(COMP_ABR);
    abr->refNum = abrBox->num;
    horn = loose<THornComponent>(COMP_HORN);
    rad = loose<TRadiationComponent>(COMP_RADIATION);
    baffle = loose<TBaffleComponent>(COMP_BAFFLE);
    twin = loose<TTSDriverComponent>(COMP_TS_DRIVER);
    twin->nUnits = 2;
    single = loose<TTSDriverComponent>(COMP_TS_DRIVER);
    single->nickName = "Tweeter";
    loosePort = loose<TPortComponent>(COMP_PORT);
    loadA = loose<TBoxLoadComponent>(COMP_BOX_LOAD);
    loadB = loose<TBoxLoadComponent>(COMP_BOX_LOAD);
    loadA->refNum = loadB->refNum = twin->num;
    other.p->components->head->resolveLinks(true);
    other.p->modified = false;
    other.mf.target = &main;
    setLogGrid(other.settings(), 10, 1000, 40);
    grid(10, 1000, 40);
    build();
    tp.p->components->head->resolveLinks(true);
    EXPECT_TRUE(solveGrid());
    tp.p->modified = false;
    tp.mf.target = &main;
    registerDialogWindows();
  }
  ~BoxSideRig() {
    for (TMainFormBase* mf : {static_cast<TMainFormBase*>(&tp.mf), static_cast<TMainFormBase*>(&other.mf)})
      if (QObject* w = mf->openComponentDialog) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A component of the second project.
  template <class T>
  T* loose(int code) {
    auto* c = other.make<T>(code).release();
    other.add(c);
    return c;
  }

  // The window the component's click opens, as the main window's click
  // does; opening it is no edit.
  template <class W>
  W* open(TComponentBase* c, const char* name) {
    c->project->modified = false;
    postedCodes(main);
    EXPECT_TRUE(openWindowFor(*c, name, nullptr, {40, 50})) << name;
    auto* w = dynamic_cast<W*>(c->mainForm()->openComponentDialog.data());
    EXPECT_NE(w, nullptr) << name;
    EXPECT_FALSE(c->project->modified) << name;
    EXPECT_TRUE(postedCodes(main).empty()) << name;
    return w;
  }

  std::vector<std::uintptr_t> posts() { return postedCodes(main); }

  // A WM_VALUE_CHANGED code sent to a window as its controls send it.
  static void send(QObject* w, std::uint32_t code) { sendMessage(w, WM_VALUE_CHANGED, code, 0); }

  // What each code does in a window: `change(k)` alters what the component
  // computes from without computing (a new value for each case), and
  // `result()` reads what its computation gave.
  struct CodeCase {
    std::uint32_t code;
    bool modified;
    bool recomputed;
    std::vector<std::uintptr_t> posts;
  };
  void expectCodes(QObject* w, TGenFilter& p, const std::vector<CodeCase>& cases, const std::function<void(int)>& change,
                   const std::function<double()>& result) {
    int k = 0;
    for (const CodeCase& c : cases) {
      SCOPED_TRACE(c.code);
      p.modified = false;
      posts();
      const double before = result();
      change(++k);
      send(w, c.code);
      EXPECT_EQ(p.modified, c.modified);
      EXPECT_EQ(result() != before, c.recomputed);
      EXPECT_EQ(posts(), c.posts);
    }
  }
};

}  // namespace trevum::testing
