#include "model/genfilter.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "model/componentarray.h"
#include "model/curve.h"
#include "model/data.h"
#include "model/driverset.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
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

TGenFilter::TGenFilter(TMainFormBase* m, bool isSet) : isSet(isSet), mainForm(m) {
  // A filter set shares the settings of the project being read or shown; a
  // set made with no project to share with keeps settings of its own.
  TGenFilter* owner = (isSet && m) ? m->currentProject : nullptr;
  if (owner && owner->settings) {
    settings = owner->settings;
  } else {
    settings = new TGenSettings(m);
    ownsSettings_ = true;
    settings->ref.data = std::make_unique<TData>(m, 0, std::string());
    settings->power->data = std::make_unique<TData>(m, 0, std::string());
  }

  for (int i = 0; i < SET_SLOTS; ++i) setNames[i] = cformat("Unused %d", i);

  components = std::make_unique<TComponentArray>();
  driverSets = std::make_unique<TDriverSet>(components.get());
  driverSets->addSet();

  polarMapH = std::make_unique<TPolarMapData>();
  polarMapV = std::make_unique<TPolarMapData>();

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
  }

  components.reset();
  // The netlist (nodeChain) and the solver (matrices) are freed here once
  // they are built; until then both stay null.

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

    // The kinds that link to c. Collected first: a port's link resolution
    // rebuilds the lists.
    std::vector<int> dependantTypes;
    switch (c->type) {
      case COMP_TS_DRIVER: dependantTypes = {COMP_BOX_LOAD, COMP_RADIATION}; break;
      case COMP_BOX: dependantTypes = {COMP_PORT, COMP_ABR}; break;
      case COMP_PORT:
      case COMP_ABR:
      case COMP_HORN: dependantTypes = {COMP_RADIATION}; break;
      default: break;
    }
    std::vector<TComponentBase*> dependants;
    if (!dependantTypes.empty()) {
      for (TComponentBase* d : components->all) {
        if (d == c) continue;
        bool kind = false;
        for (int t : dependantTypes) kind = kind || d->type == t;
        if (!kind) continue;
        TComponentBase* linked = d->linkedComponent();
        if (linked == c || (!linked && d->refNum == c->num)) dependants.push_back(d);
      }
    }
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
  // The netlist is built over the components here (nodeChain) once it exists.
  if (components->head) components->head->updateAssembly();
  // The solver (matrices) is made anew here once it exists.
  if (mainForm) mainForm->bindGenSettingsControls();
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
  // The nodes are drawn here (showNodes) once the netlist exists.
  (void)showNodes;
  for (TComponentBase* c : components->all) c->drawLink(canvas, editMode);
}

void TGenFilter::reloadDataFiles() {
  if (components->head) components->head->reloadFiles();
}

void TGenFilter::showExportDialog() {
  if (mainForm) mainForm->showExportDialog();
}

}  // namespace trevum
