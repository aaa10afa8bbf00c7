// Feeds arbitrary bytes to the project-file reader as the main window reads a
// file: block after block, each project made current, its netlist and solver
// built, computed on a small grid, its curves handed over, drawn and written
// back; parts of every kind added and deleted. With FUZZ_ROUNDTRIP set, what
// it wrote must settle into a text that reads back and writes unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/componentarray.h"
#include "model/componentbase.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/canvas.h"
#include "platform/textfile.h"
#include "tests/fuzz/fuzzenv.h"

namespace {

using namespace trevum;

// Enough blocks to reach what one block leaves behind for the next.
constexpr int MAX_PROJECTS = 3;
// Points of the grid a run computes on: enough for every branch, few for speed.
constexpr int FUZZ_POINTS = 20;

std::unique_ptr<TGenFilter> readProject(fuzz::Env& env, TextFile& f) {
  auto p = std::make_unique<TGenFilter>(&env.form, false);
  p->folder = env.folder;
  env.form.currentProject = p.get();
  p->load(f);
  TGenSettings& s = *p->settings;
  s.currentRange->nPoint = std::min(s.currentRange->nPoint, FUZZ_POINTS);
  s.buildFrequencyGrid();
  p->rebuildNetwork();
  p->activate();
  return p;
}

// What the schematic does with a project just read: drawn in both modes,
// its extent and a hit test taken.
void draw(TGenFilter& p) {
  for (bool edit : {true, false}) {
    p.editMode = edit;
    TRecordingCanvas canvas;
    p.drawSchematic(canvas, true);
  }
  TRect r{0, 0, 0, 0};
  if (p.components->head) p.components->head->extendRect(r, true);
  for (TComponentBase* c : p.components->all) c->hitPoint(120, 120);
}

// A part of every kind added to what was read, and deleted again.
void addEveryKind(TGenFilter& p) {
  static const int codes[] = {COMP_GROUP,    COMP_USER_NOTE, COMP_GND,   COMP_CONNECTOR, COMP_SWITCH,
                              COMP_WIRE,     COMP_RESISTOR,  COMP_INDUCTOR, COMP_CAPACITOR, COMP_COMPLEX_Z,
                              COMP_TRAFO,    COMP_TRAFO3,    COMP_GENERATOR, COMP_OPAMP,  COMP_SUM2,
                              COMP_SUM3,     COMP_DELAY,     COMP_GAIN,      COMP_GS};
  for (int code : codes) {
    TComponentBase* c = createComponent(code, &p);
    if (!c) continue;
    p.components->append(c);
    p.components->rebuild();
    bool confirmed = true;
    p.removeComponent(c, true, confirmed);
  }
}

std::string savedText(TGenFilter& p) {
  auto w = TextFile::memoryWriter();
  p.includeSets = true;
  p.save(*w);
  return w->contents();
}

}  // namespace


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Env& env = fuzz::setUp();
  // Both answers to the newer-release question, by the input's length.
  fuzz::answerNo() = size % 2 == 1;
  auto f = TextFile::memoryReader(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::unique_ptr<TGenFilter>> projects;
  std::vector<std::string> texts;
  while (int(projects.size()) < MAX_PROJECTS && TGenFilter::findBlock(*f)) {
    auto p = readProject(env, *f);
    p->editMode = false;
    p->computeAll();
    p->assignCurves();
    draw(*p);
    p->editMode = false;
    texts.push_back(savedText(*p));
    addEveryKind(*p);
    projects.push_back(std::move(p));
  }

  // What was written reads back and writes the same text again. The first
  // rewrite may still settle a value the format does not keep (an empty
  // name that reads back as the kind's default); the second must not change.
  if (std::getenv("FUZZ_ROUNDTRIP")) {
    for (const std::string& text : texts) {
      auto rewrite = [&env](const std::string& t) {
        auto r = TextFile::memoryReader(t);
        if (!TGenFilter::findBlock(*r)) std::abort();
        auto q = readProject(env, *r);
        q->editMode = false;
        return savedText(*q);
      };
      const std::string once = rewrite(text);
      const std::string twice = rewrite(once);
      if (twice != once) {
        std::fprintf(stderr, "---- first\n%s---- second\n%s", once.c_str(), twice.c_str());
        std::abort();
      }
    }
  }

  // Gone in the reverse order, as the main window closes them.
  while (!projects.empty()) {
    env.form.currentProject = projects.back().get();
    projects.pop_back();
  }
  fuzz::answerNo() = false;
  env.restoreGlobals();
  return 0;
}
