#include "model/genfilter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "model/chain.h"
#include "model/componentarray.h"
#include "model/curve.h"
#include "model/data.h"
#include "model/driverset.h"
#include "model/gensettings.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "model/netlist.h"
#include "model/solver.h"
#include "platform/canvas.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/paths.h"

namespace trevum {
namespace {

std::unique_ptr<TCurve> makeCurve(double* values, int layer, int width, int style, const char* name) {
  auto c = std::make_unique<TCurve>(-1, -1);
  c->values = values;
  c->layer = layer;
  c->pen.color = randomCurveColor();
  c->pen.width = width;
  c->pen.style = style;
  c->name = name;
  return c;
}

// The separator a folder uses: '/' when it holds one, else '\'.
char separatorOf(const std::string& folder) { return folder.find('/') != std::string::npos ? '/' : '\\'; }

// Non-empty parts of text split at either separator.
int countParts(std::string_view text) {
  int k = 0;
  bool inPart = false;
  for (char ch : text) {
    if (isSeparator(ch)) {
      inPart = false;
    } else if (!inPart) {
      inPart = true;
      ++k;
    }
  }
  return k;
}

// Both characters equal, or both separators (folders and paths from Windows
// files may mix them).
bool sameChar(char a, char b) { return a == b || (isSeparator(a) && isSeparator(b)); }

// p lies in [begin, end); std::less orders pointers into different objects too.
template <class T>
bool inside(const T* p, const T* begin, const T* end) {
  return p && !std::less<const T*>()(p, begin) && std::less<const T*>()(p, end);
}

}  // namespace

// A filter set shares the settings of the project being read or shown.
TGenFilter::TGenFilter(TMainFormBase* m, bool isSet)
    : TGenFilter(m, isSet, (isSet && m && m->currentProject) ? m->currentProject->settings : nullptr) {}

TGenFilter::TGenFilter(TMainFormBase* m, bool isSet, TGenSettings* shared) : isSet(isSet), mainForm(m) {
  // A set made with nothing to share keeps settings of its own.
  if (isSet && shared) {
    settings = shared;
  } else {
    settings = new TGenSettings(m);
    ownsSettings_ = true;
    settings->ref.data = std::make_unique<TData>(m, 0, std::string());
    settings->power->data = std::make_unique<TData>(m, 0, std::string());
  }

  for (int i = 0; i < SET_SLOTS; ++i) setNames[i] = cformat("Unused %d", i);

  components = std::make_unique<TComponentArray>();
  components->radiatorTicks = radiator;
  nodeChain = new TCompNode;
  driverSets = std::make_unique<TDriverSet>(components.get());
  driverSets->addSet();

  polarMapH = std::make_unique_for_overwrite<TPolarMapData>();
  polarMapV = std::make_unique_for_overwrite<TPolarMapData>();

  components->rebuild();
  nickName = "New project";

  zMagCurve = makeCurve(zMag.data(), 4, 3, psSolid, "Total impedance, mag");
  zPhaseCurve = makeCurve(zPhase.data(), 4, 1, psDot, "Total impedance, phase");
  hMagCurve = makeCurve(hMag.data(), 4, 3, psSolid, "Total SPL, mag");
  hPhaseCurve = makeCurve(hPhase.data(), 4, 1, psDot, "Total SPL, phase");
  hGDelayCurve = makeCurve(hGroupDelay.data(), 4, 2, psSolid, "Total group delay");
  tfMagCurve = makeCurve(tfMag.data(), 3, 2, psSolid, "+++");
  tfPhaseCurve = makeCurve(tfPhase.data(), 3, 1, psDot, "+++,phase");

  zMag.fill(1.0);
  hMag.fill(1.0);
  tfMag.fill(1.0);

  for (int i = 0; i < NUM_GRAPHS; ++i) {
    legend[i] = {0.1, 0.1, 0.2, 0.2};
    callout[i] = {0.95, 0.01, 0.98, 0.06};
  }
}

TGenFilter::~TGenFilter() {
  if (mainForm) mainForm->projectEvent(this, TMainFormBase::TProjectEvent::closing);
  // Components destroyed in bulk leave each other's links alone.
  const bool clearLinks = clearLinksOnDelete;
  clearLinksOnDelete = false;

  // Nothing of the main window may keep pointing into a project that is gone.
  if (mainForm) {
    for (auto& p : mainForm->plots) {
      if (inside(p.legendBox, legend, legend + MAX_BOXES)) p.legendBox = nullptr;
      if (inside(p.textBox, callout, callout + MAX_BOXES)) p.textBox = nullptr;
      if (inside(p.text, &callOutText[0][0], &callOutText[0][0] + sizeof callOutText)) p.text = nullptr;
    }
    if (mainForm->currentProject == this) setModifiedTarget(nullptr);
    releasePlots();
  }

  components.reset();
  delete matrices;
  matrices = nullptr;
  delete nodeChain;
  nodeChain = nullptr;

  // The filter sets go before the settings they share (their components
  // reach the settings while they are destroyed).
  for (auto& s : sets) s.reset();

  zMagCurve.reset();
  zPhaseCurve.reset();
  hMagCurve.reset();
  hPhaseCurve.reset();
  hGDelayCurve.reset();
  tfMagCurve.reset();
  tfPhaseCurve.reset();
  driverSets.reset();
  if (ownsSettings_) delete settings;
  settings = nullptr;
  polarMapH.reset();
  polarMapV.reset();

  clearLinksOnDelete = clearLinks;
}

// Relative to `folder` only when the path shares more than a short top-level
// folder with it (the common part must end beyond index 5, as "C:\ab\" or
// "/home/" do); otherwise the path stays absolute.
void TGenFilter::makeRelativePath(std::string& path) const {
  if (!relativePaths || path.find('*') != std::string::npos) return;
  const char s = separatorOf(folder);
  const std::string up = std::string("..") + s;
  const std::string p = path;
  const std::size_t n = std::min(folder.size(), p.size());
  std::size_t common = 0;
  while (common < n && sameChar(p[common], folder[common])) ++common;

  // The common part has to end on a separator of both; a part of a name that
  // happens to match ("y" of "yy") does not count.
  std::size_t i = common;
  const bool boundary = i < p.size() && isSeparator(p[i]) && (i >= folder.size() || isSeparator(folder[i]));
  if (!boundary) {
    while (i > 0 && !(i < common && isSeparator(p[i]))) --i;
  }
  if (i <= 5) return;
  if (isSeparator(p[i]) && i + 1 < p.size()) ++i;

  std::string result;
  if (i < folder.size()) {
    int k = std::max(1, countParts(std::string_view(folder).substr(i)));
    for (int j = 0; j < k; ++j) result += up;
  }
  result += p.substr(i);
  path = result;
}

// Reads what makeRelativePath wrote, on either system: "../" and "..\" both
// climb, and an absolute path ("/...", "\\...", "C:...") stays as it is.
void TGenFilter::makeAbsolutePath(std::string& path) const {
  if (!relativePaths || path.find('*') != std::string::npos || path.empty() || folder.empty()) return;
  const char s = separatorOf(folder);
  int k = 0;
  std::size_t pos = 0;
  while (path.size() >= pos + 3 && path[pos] == '.' && path[pos + 1] == '.' && isSeparator(path[pos + 2])) {
    ++k;
    pos += 3;
  }
  std::string rest = path.substr(pos);
  // A relative path made on Windows opens here with the folder's separator.
  if (s == '/')
    for (char& ch : rest)
      if (ch == '\\') ch = '/';

  if (k > 0) {
    std::string f = folder;
    for (std::size_t j = f.size() >= 2 ? f.size() - 1 : 0; j-- > 0;) {
      if (isSeparator(f[j])) {
        --k;
        f.resize(j + 1);
        if (k == 0) break;
      }
    }
    path = f + rest;
    return;
  }
  if (isAbsolutePath(path)) return;
  path = isSeparator(folder.back()) ? folder + rest : folder + s + rest;
}

void TGenFilter::removeComponent(TComponentBase* c, bool destroy, bool& confirmed) {
  TComponentBase* prev = nullptr;
  TComponentBase* it = components->head;
  while (it && it != c) {
    prev = it;
    it = it->next;
  }
  if (!c || !it) {
    components->rebuild();
    return;
  }

  if (destroy && !confirmed) {
    int answer = messageBox("Do you really want to delete the component(s)", "Delete component(s)",
                            MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
      components->rebuild();
      return;
    }
  }
  modified = true;
  confirmed = true;

  if (destroy) {
    int r = components->radiators.indexOf(c);
    if (r >= 0) components->removeRadiator(r);

    // The components that link to c. Collected first: a port's link
    // resolution rebuilds the lists.
    std::vector<TComponentBase*> dependants;
    for (TComponentBase* d : components->all)
      if (d != c && d->linksTo(c)) dependants.push_back(d);
    for (TComponentBase* d : dependants) {
      d->refNum = -1;
      d->resolveLinks(false);
    }
  }

  if (prev)
    prev->next = c->next;
  else
    components->head = c->next;

  if (destroy) {
    driverSets->removeComponent(c);
    c->next = nullptr;
    c->prepareDelete();
    delete c;
  } else {
    c->next = nullptr;
  }
  components->rebuild();
}

void TGenFilter::rebuildNetwork() {
  components->rebuild();
  nodeChain->buildNetlist(*components);
  if (components->head) components->head->updateAssembly();
  delete matrices;
  matrices = new TAdmittanceMatrices(nodeChain, components.get());
  if (mainForm) {
    mainForm->bindGenSettingsControls();
    mainForm->projectEvent(this, TMainFormBase::TProjectEvent::rebuilt);
  }
}

void TGenFilter::adoptSettings(TGenFilter& old) {
  if (&old == this || old.settings != settings || !old.ownsSettings_) return;
  old.ownsSettings_ = false;
  ownsSettings_ = true;
}

void TGenFilter::shareSettings(TGenFilter& project) {
  if (!isSet || ownsSettings_ || &project == this) return;
  settings = project.settings;
}

void TGenFilter::activate() {
  if (mainForm && mainForm->openComponentDialog) mainForm->closeComponentDialog();
  setModifiedTarget(&modified);
  if (!mainForm) return;
  for (int i = 0; i < NUM_GRAPHS && i < TMainFormBase::NUM_GRAPH_PLOTS; ++i) {
    auto& p = mainForm->plots[i];
    p.legendBox = &legend[i];
    p.textBox = &callout[i];
    p.text = callOutText[i];
  }
  mainForm->fillSnapshotSourceList();
  mainForm->setSchematicScroll(scrollX, scrollY);
  mainForm->clearSchematicCurrentSet();
}

void TGenFilter::drawSchematic(TCanvas& canvas, bool showNodes) {
  for (TComponentBase* c : components->all) c->draw(canvas, editMode);
  canvas.brush = {clBlack, bsSolid};
  canvas.pen = {clBlack, psSolid, 1};
  canvas.brush.color = clWhite;
  if (showNodes && nodeChain) nodeChain->draw(canvas, COMPONENT_SCALE);
  for (TComponentBase* c : components->all) c->drawLink(canvas, editMode);
}

void TGenFilter::reloadDataFiles() {
  if (components->head) components->head->reloadFiles();
}

void TGenFilter::showExportDialog() {
  if (mainForm) mainForm->showExportDialog();
}

// ---------------------------------------------------------------------------
// Project file block

namespace {

constexpr int NICKNAME_CHARS = 49;
constexpr int AUTHOR_CHARS = 49;
constexpr int DESCRIPTION_CHARS = 199;
constexpr int STORE_TEXT_CHARS = 49;
constexpr int FIRST_SET = 1;
constexpr int LAST_SET = TGenFilter::SET_SLOTS - 1;
// Blocks of a release above this one come from a newer program.
constexpr double NEWEST_KNOWN_RELEASE = 6.341;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The first character after the leading blanks, 0 for a blank line.
char firstMark(std::string_view line) {
  for (char c : line)
    if (!isBlank(c)) return c;
  return 0;
}

// A key line with nothing after its "=": a text follows up to its end
// marker (or a block of numbers up to its own).
bool opensText(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  const std::size_t eq = line.find('=', i);
  if (eq == std::string_view::npos || eq == i) return false;
  for (std::size_t j = i; j < eq; ++j)
    if (isBlank(line[j])) return false;
  for (std::size_t j = eq + 1; j < line.size(); ++j)
    if (!isBlank(line[j])) return false;
  return true;
}

// Passes over the lines of a text or a block of numbers, its marker included.
void skipText(TextFile& f) {
  std::string l;
  while (f.readLine(l))
    if (l.find(END_OF_STRING) != std::string::npos || l.find(END_OF_DATA) != std::string::npos) return;
}

// A component block's header: first word "Component", second its type code.
bool componentHeader(std::string_view line, int& code) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  constexpr std::string_view word = "Component";
  if (line.substr(i, word.size()) != word) return false;
  i += word.size();
  if (i >= line.size() || !isBlank(line[i])) return false;
  while (i < line.size() && isBlank(line[i])) ++i;
  std::size_t used = 0;
  code = parseInt(line.substr(i), &used);
  return used > 0;
}

// Skips the rest of a top-level block from inside it (`depth` 1), or a whole
// block from its keyword line (`depth` 0): nested top-level blocks (filter
// sets) open and close with "{" and "}" at column 0; texts are passed over
// whole, so their lines never count as braces.
void skipBlock(TextFile& f, int depth) {
  std::string l;
  while (f.readLine(l)) {
    if (opensText(l)) {
      skipText(f);
    } else if (!l.empty() && l[0] == '{') {
      ++depth;
    } else if (!l.empty() && l[0] == '}') {
      if (--depth <= 0) return;
    }
  }
}

void writeTextValue(TextFile& f, std::string_view key, std::string_view text) {
  f.line("%s=", key);
  writeText(f, text);
  f.line(" %s ", END_OF_STRING);
}

}  // namespace

int componentCode(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  while (i < line.size() && !isBlank(line[i])) ++i;
  while (i < line.size() && isBlank(line[i])) ++i;
  std::size_t e = i;
  while (e < line.size() && !isBlank(line[e])) ++e;
  return parseInt(line.substr(i, e - i));
}

bool skipComponentBlock(TextFile& f, int code, std::string& line) {
  // Brace depth inside the block, and the depths at which the groups and
  // group settings met so far opened: their end markers put the depth back
  // where their layout says it is, whatever a member in between did.
  int depth = 0;
  std::vector<int> groups;
  std::vector<int> lists;
  // A group's block nests its settings' member blocks: the file format's
  // layout, known here even when the group kind is refused.
  if ((code & 0xff) == COMP_GROUP) groups.push_back(0);

  while (f.readLine(line)) {
    if (!line.empty() && (line[0] == '}' || line.starts_with("GenFilter"))) return true;
    if (line.find(END_OF_COMPONENT_LIST) != std::string::npos) {
      if (!lists.empty()) {
        while (!groups.empty() && groups.back() > lists.back()) groups.pop_back();
        depth = lists.back() + 1;  // inside the setting's "{"
        lists.pop_back();
      }
      continue;
    }
    if (line.find(END_OF_COMPONENT_GROUP) != std::string::npos) {
      if (!groups.empty()) {
        while (!lists.empty() && lists.back() > groups.back()) lists.pop_back();
        depth = groups.back() + 2;  // inside the group's " {" and "  {"
        groups.pop_back();
      }
      continue;
    }
    if (opensText(line)) {
      skipText(f);
      continue;
    }
    if (line.find("ComponentList") != std::string::npos) {
      lists.push_back(depth);
      continue;
    }
    int member = 0;
    if (componentHeader(line, member)) {
      if ((member & 0xff) == COMP_GROUP) groups.push_back(depth);
      continue;
    }
    const char mark = firstMark(line);
    if (mark == '{') {
      ++depth;
    } else if (mark == '}') {
      if (depth <= 1) return false;
      --depth;
    }
  }
  return false;
}

void TGenFilter::clearComponents() {
  // Detached first, so the lists never point at a component being deleted.
  TComponentBase* c = components->head;
  components->head = nullptr;
  components->rebuild();
  const bool clearLinks = clearLinksOnDelete;
  clearLinksOnDelete = false;
  deleteChain(c, [this](TComponentBase* m) {
    driverSets->removeComponent(m);
    m->prepareDelete();
  });
  clearLinksOnDelete = clearLinks;
}

void TGenFilter::save(TextFile& f) {
  for (int i = 0; i < 4; ++i) release[i] = FILE_RELEASE.v[i];
  f.line("%s", isSet ? "GenFilter Set" : "GenFilter");
  f.line("{");
  if (!isSet) settings->save(f);
  f.line(" release=%d %d %d %d", release[0], release[1], release[2], release[3]);
  f.line(" editMode=%d", int(editMode));
  writeTextValue(f, " nickName", nickName);
  writeTextValue(f, " storeText", storeText);
  writeTextValue(f, " author", author);
  writeTextValue(f, " description", description);
  f.line("  delComp=%1.9e", delComp);
  f.line(" tfShow=%d", int(tfShow));
  f.line(" tfNum=%d %d", tfNum[0], tfNum[1]);
  f.line(" tfDen=%d %d", tfDen[0], tfDen[1]);
  f.line(" page=%d", page);
  std::string flags = " radiator=";
  for (bool r : radiator) flags += r ? " 1" : " 0";
  f.line("%s", flags);
  writePen(f, " zCurveMag", zMagCurve->pen);
  writePen(f, " zCurvePhase", zPhaseCurve->pen);
  writePen(f, " hCurveMag", hMagCurve->pen);
  writePen(f, " hCurvePhase", hPhaseCurve->pen);
  writePen(f, " hCurveGDelay", hGDelayCurve->pen);
  writePen(f, " tfCurveMag", tfMagCurve->pen);
  writePen(f, " tfCurvePhase", tfPhaseCurve->pen);
  for (int i = 0; i < NUM_GRAPHS; ++i) {
    const TRectD& l = legend[i];
    const TRectD& c = callout[i];
    f.line(" %s.legend=%e %e %e %e", PLOT_NAMES[i], l.left, l.top, l.right, l.bottom);
    f.line(" %s.callout=%e %e %e %e", PLOT_NAMES[i], c.left, c.top, c.right, c.bottom);
    writeTextValue(f, cformat(" %s.callOutText", PLOT_NAMES[i]),
                   std::string_view(callOutText[i], strnlen(callOutText[i], CALLOUT_TEXT_SIZE)));
  }
  // The top-level chain itself, which is what the top-level list holds after
  // every rebuild; walking it never meets a component already deleted.
  for (TComponentBase* c = components->head; c; c = c->next)
    if (!c->inGroup) c->save(f);
  if (includeSets) {
    for (int i = FIRST_SET; i <= LAST_SET; ++i) {
      if (!setUsed[i] || !sets[i]) continue;
      TGenFilter& s = *sets[i];
      s.storeText = setNames[i];
      s.setNum = i;
      s.folder = folder;
      s.save(f);
    }
  }
  if (setNum > 0) f.line(" setNum=%d", setNum);
  modified = false;
  f.line("}");
}

void TGenFilter::load(TextFile& f) {
  std::string line;
  f.readLine(line);  // "{"
  clearComponents();

  bool more = f.readLine(line);
  if (!more) line.clear();
  // Data files of the settings that cannot be found are not listed as missing.
  if (mainForm) mainForm->collectMissing = false;
  if (!isSet) {
    const bool block = line.find("GenSettings") != std::string::npos;
    settings->load(line, f);
    if (block) more = f.readLine(line);
  }
  if (mainForm) mainForm->collectMissing = true;

  bool asked = false;
  int k = 0;  // slot of the last filter set read
  std::string text;
  while (more && !(!line.empty() && line[0] == '}')) {
    bool pending = false;  // set when `line` already holds the next line to try
    if (readInts(line, "release", std::span<int>(release, 4))) {
      const double version = release[0] + release[1] * 0.01;
      if (version > NEWEST_KNOWN_RELEASE && !asked) {
        asked = true;
        const int answer = messageBox(cformat("Project file (release %2.2f) might not open up correctly with this "
                                              "release.\nDo you want to continue opening this file?",
                                              version),
                                      "Project created in newer release of Trevum 6", MB_YESNO | MB_ICONQUESTION);
        if (answer != IDYES) {
          // The rest of the block stays unread, its filter sets included, so
          // none of them opens later as a project of its own.
          skipBlock(f, 1);
          break;
        }
      }
    } else if (readBool(line, "editMode", editMode)) {
    } else if (readText(line, f, "nickName", nickName, NICKNAME_CHARS)) {
    } else if (readText(line, f, "storeText", storeText, STORE_TEXT_CHARS)) {
    } else if (readText(line, f, "author", author, AUTHOR_CHARS)) {
    } else if (readText(line, f, "description", description, DESCRIPTION_CHARS)) {
    } else if (readDouble(line, "delComp", delComp)) {
    } else if (readBool(line, "tfShow", tfShow)) {
    } else if (readInts(line, "tfNum", std::span<int>(tfNum, 2))) {
    } else if (readInts(line, "tfDen", std::span<int>(tfDen, 2))) {
    } else if (readInt(line, "page", page)) {
    } else if (readBools(line, "radiator", std::span<bool>(radiator, MAX_RADIATORS))) {
    } else if (readPen(line, "zCurveMag", zMagCurve->pen) || readPen(line, "zCurvePhase", zPhaseCurve->pen) ||
               readPen(line, "hCurveMag", hMagCurve->pen) || readPen(line, "hCurvePhase", hPhaseCurve->pen) ||
               readPen(line, "hCurveGDelay", hGDelayCurve->pen) || readPen(line, "tfCurveMag", tfMagCurve->pen) ||
               readPen(line, "tfCurvePhase", tfPhaseCurve->pen)) {
    } else if (keyMatches(line, "P_")) {
      for (int i = 0; i < NUM_GRAPHS; ++i) {
        const std::string name = PLOT_NAMES[i];
        double r[4] = {legend[i].left, legend[i].top, legend[i].right, legend[i].bottom};
        if (readDoubles(line, name + ".legend", r)) {
          legend[i] = {r[0], r[1], r[2], r[3]};
          break;
        }
        r[0] = callout[i].left, r[1] = callout[i].top, r[2] = callout[i].right, r[3] = callout[i].bottom;
        if (readDoubles(line, name + ".callout", r)) {
          callout[i] = {r[0], r[1], r[2], r[3]};
          break;
        }
        if (readText(line, f, name + ".callOutText", text, CALLOUT_TEXT_SIZE - 1)) {
          std::memcpy(callOutText[i], text.c_str(), text.size() + 1);
          break;
        }
      }
    } else if (line.find("Component") != std::string::npos) {
      const int code = componentCode(line);
      if (TComponentBase* c = createComponent(code, this)) {
        c->load(f);
        components->append(c);
      } else {
        // The factory has said why; the block's lines must not be read as
        // the project's own keys.
        pending = skipComponentBlock(f, code, line);
      }
    } else if (line.find("DriverSet") != std::string::npos) {
      driverSets->load(f);
    } else if (line.find("GenFilter Set") != std::string::npos) {
      if (isSet) {
        // Filter sets do not nest.
        skipBlock(f, 0);
      } else {
        std::unique_ptr<TGenFilter> s(new TGenFilter(mainForm, true, settings));
        s->folder = folder;
        s->readBlock(f);
        const int slot = s->setNum >= FIRST_SET ? s->setNum : (k < LAST_SET ? k + 1 : k);
        k = slot;
        setNames[slot] = s->storeText;
        sets[slot] = std::move(s);
        setUsed[slot] = true;
      }
    } else if (int n = 0; readInt(line, "setNum", n)) {
      // A slot outside 1 to 8 is ignored.
      if (n >= FIRST_SET && n <= LAST_SET) setNum = n;
    }
    if (!pending) more = f.readLine(line);
  }
  if (!more) cutAtLine = std::max<std::size_t>(f.lineNumber(), 1);

  {
    TComponentArray::TFlagsAsRead asRead(*components);
    components->rebuild();
    if (components->head) components->head->resolveLinks(true);
    components->rebuild();
  }
  modified = false;
}

bool TGenFilter::findBlock(TextFile& f) {
  std::string line;
  while (f.readLine(line))
    if (line.find("GenFilter") != std::string::npos) return true;
  return false;
}

void TGenFilter::readBlock(TextFile& f) {
  load(f);
  rebuildNetwork();
  if (settings && settings->currentRange) setNumPoints(settings->currentRange->nPoint);
  // A filter set is only a stored variant: computing it would overwrite the
  // results its project keeps in the shared settings.
  if (!isSet && !editMode) computeAll();
}

}  // namespace trevum
