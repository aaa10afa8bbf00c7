#pragma once
// The drawing of each box-system type around a Thiele/Small driver, grouped
// and assembled as the program assembles it: the members take the role
// names the wizard and the advanced box editor look for.
#include <gtest/gtest.h>

#include <vector>

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/port.h"
#include "dialogs/core/groupwizard.h"
#include "platform/msgbox.h"
#include "tests/dialogs_core/wizardfixture.h"

namespace trevum::testing {

enum { RAD = COMP_RADIATION, LOAD = COMP_BOX_LOAD, BOX = COMP_BOX, PORT = COMP_PORT, ABR = COMP_ABR };

struct BoxSystem : BoxSystemCircuit {
  explicit BoxSystem(int type, bool withVent = true, bool loadOnDriver = true)
      : BoxSystemCircuit(type == 11 || type == 12) {
    std::vector<TComponentBase*> m;
    auto add = [&](std::vector<TComponentBase*> parts) { m.insert(m.end(), parts.begin(), parts.end()); };
    switch (type) {
      case 7:
      case 8:
      case 9:
        add(chain({"f", "0"}, {RAD}));
        // A box load between two boxes meets no pin of the driver.
        add(loadOnDriver ? chain({"r", "b", "0"}, {LOAD, BOX}) : chain({"r", "b", "c", "0"}, {BOX, LOAD, BOX}));
        if (type != 7 && withVent) add(chain({"b", "p", "0"}, {type == 8 ? PORT : ABR, RAD}));
        break;
      case 10:
        add(chain({"f", "fb", "0"}, {LOAD, BOX}));
        if (withVent) add(chain({"fb", "p", "0"}, {PORT, RAD}));
        add(chain({"r", "rb", "0"}, {LOAD, BOX}));
        break;
      case 11:
        add(chain({"f", "x", "0"}, {LOAD, BOX}));
        add(chain({"q", "0"}, {LOAD}));
        add(chain({"r", "0"}, {BOX}));
        add(chain({"r", "pf", "0"}, {PORT, RAD}));
        add(chain({"x", "pr", "0"}, {PORT, RAD}));
        break;
      case 12: {
        add(chain({"f", "x", "0"}, {LOAD, BOX}));
        add(chain({"q", "0"}, {LOAD}));
        add(chain({"r", "0"}, {BOX}));
        add(chain({"r", "pf", "0"}, {PORT, RAD}));
        // The rear port joins the two chambers: from the rear box's node
        // back to the driver's pin 5, round the parts between.
        add(chain({"x", "r"}, {PORT}));
        const TPoint end = points.at("r");
        const TPoint below{end.x, row};
        wire("r", end, below);
        wire("r", below, {58, row});
        row += 8;
        break;
      }
      default: break;
    }
    addGroup(type);
    for (TComponentBase* c : m) intoGroup(c);
    build();
    // The project as the program holds it: computed and solved once.
    EXPECT_TRUE(solveGrid());
  }
  TBoxComponent* box(const char* name) { return dynamic_cast<TBoxComponent*>(group->findBox(name, false)); }
  TPortComponent* port(const char* name) { return dynamic_cast<TPortComponent*>(group->findPort(name, false)); }
  TABRComponent* abr() { return dynamic_cast<TABRComponent*>(group->findABR("ABR", false)); }
  // Apply as the wizard window runs it, with no box expected.
  void apply(int a = 0, int b = 0) {
    TGroupWizard w(group);
    w.aIndex = a;
    w.bIndex = b;
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(w.apply());
    for (const auto& call : boxes.calls()) ADD_FAILURE() << call.caption << ": " << call.text;
  }
};

}  // namespace trevum::testing
