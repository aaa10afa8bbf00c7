#include "tools/templates/templates.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "acoustics/abr.h"
#include "acoustics/box.h"
#include "acoustics/port.h"
#include "acoustics/tsdriver.h"
#include "dialogs/core/boxalignment.h"
#include "dialogs/core/computemissing.h"
#include "dialogs/core/groupwizard.h"
#include "dialogs/core/passiveladder.h"
#include "model/active.h"
#include "model/basiccomponents.h"
#include "model/componentarray.h"
#include "model/constants.h"
#include "model/genfilter.h"
#include "model/globals.h"
#include "model/group.h"
#include "model/mainformbase.h"
#include "model/passive.h"
#include "model/pool.h"
#include "platform/canvas.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/textfile.h"
#include "platform/numtext.h"

namespace trevum {

namespace {

TPoint operator+(TPoint a, TPoint b) { return {a.x + b.x, a.y + b.y}; }

// Draws parts on the schematic grid around an origin, checking that each pin
// stands where the drawing means it to, so a slip in the layout fails the
// build instead of leaving a part unconnected. Parts made while `inGroup` is
// set become the members of the next group.
class Drawing {
 public:
  Drawing(TGenFilter& p, std::string& error) : p_(p), error_(error) {}

  bool ok() const { return error_.empty(); }
  void start(int page, TPoint origin) {
    p_.page = page;
    o_ = origin;
    members_.clear();
    bottom_ = origin.y;
  }

  TComponentBase* make(int code) {
    TComponentBase* c = ok() ? createComponent(code, &p_) : nullptr;
    if (!c && ok()) error_ = cformat("cannot make a part of type %d", code);
    return c;
  }
  // Lays the part out at its page and adds it to the project.
  void place(TComponentBase* c, std::initializer_list<TPoint> pins) {
    if (!c) return;
    c->setPage(p_.page);
    c->createFont();
    c->layout();
    int k = 1;
    for (TPoint at : pins) {
      const TPoint want = o_ + at, is = c->pointPos(k);
      if (!(is == want) && ok())
        error_ = cformat("pin %d of type %d at (%d, %d), meant for (%d, %d)", k, int(c->type), is.x, is.y, want.x,
                         want.y);
      ++k;
    }
    p_.components->append(c);
    p_.components->rebuild();
    if (inGroup) members_.push_back(c);
    // A ground's symbol hangs 4 below its origin.
    bottom_ = std::max(bottom_, c->pt[0].y + (c->traits().netRole == TNetRole::ground ? 4 : 0));
    for (int i = 1; i <= int(pins.size()); ++i) bottom_ = std::max(bottom_, c->pointPos(i).y);
  }
  // A two-pin part from a to b along one axis, an even number of grid
  // units apart (its leads reach the pins), left to right or top to bottom.
  TComponentBase* part(int code, TPoint a, TPoint b, const char* gname = "", double val = 0) {
    TComponentBase* c = make(code);
    if (!c) return nullptr;
    c->rot = a.y == b.y ? 0 : 1;
    const int half = (a.y == b.y ? b.x - a.x : b.y - a.y) / 2;
    c->pt[0] = o_ + TPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
    c->pt[1] = {-half, 0};
    c->pt[2] = {half, 0};
    c->gname = gname;
    // A lying part's name and value start just right of its left pin and end
    // high enough above the wire to clear the node numbers at its pins.
    if (auto* e = dynamic_cast<TPassiveComponent*>(c)) {
      if (c->rot == 0) c->pt[ANCHOR_INDEX] = {1 - half, -3};
      if (val > 0) e->current().val = val;
    }
    place(c, {a, b});
    return c;
  }
  TComponentBase* R(TPoint a, TPoint b, const char* name, double ohms = 0) {
    return part(COMP_RESISTOR, a, b, name, ohms);
  }
  TComponentBase* L(TPoint a, TPoint b, const char* name) { return part(COMP_INDUCTOR, a, b, name); }
  TComponentBase* C(TPoint a, TPoint b, const char* name) { return part(COMP_CAPACITOR, a, b, name); }
  // A wire drawn from a (its handle there) to b. Its first pin is a, or b
  // with `numberAtB`: the first wire of a node carries the node's number at
  // its first pin.
  void wire(TPoint a, TPoint b, bool numberAtB = false) {
    TComponentBase* c = make(COMP_WIRE);
    if (!c) return;
    c->pt[0] = o_ + a;
    c->rot = a.y == b.y ? 0 : 1;
    const TPoint far{a.y == b.y ? b.x - a.x : b.y - a.y, 0};
    c->pt[1] = numberAtB ? far : TPoint{0, 0};
    c->pt[2] = numberAtB ? TPoint{0, 0} : far;
    if (numberAtB)
      place(c, {b, a});
    else
      place(c, {a, b});
  }
  // Ground and generator stand on their pin, their body 4 units below.
  void ground(TPoint at) {
    TComponentBase* c = make(COMP_GND);
    if (!c) return;
    c->pt[0] = o_ + at + TPoint{0, 4};
    place(c, {at});
  }
  TComponentBase* generator(TPoint at) {
    const bool was = inGroup;
    inGroup = false;
    TComponentBase* c = make(COMP_GENERATOR);
    if (c) {
      c->pt[0] = o_ + at + TPoint{0, 4};
      place(c, {at});
    }
    inGroup = was;
    return c;
  }
  // The ideal op-amp at o: + at o + (-4, -2), - at o + (-4, 2), output at o + (4, 0).
  void opamp(TPoint at) {
    TComponentBase* c = make(COMP_OPAMP);
    if (!c) return;
    c->pt[0] = o_ + at;
    place(c, {at + TPoint{-4, -2}, at + TPoint{-4, 2}, at + TPoint{4, 0}});
  }
  // The Thiele/Small driver at `at`: input pins at (-7, -6) and (-7, -2),
  // the acoustic pins 3 to 6 at (6, -5), (6, -1), (6, 1), (6, 5).
  TTSDriverComponent* driver(TPoint at) {
    const bool was = inGroup;
    inGroup = false;
    auto* d = dynamic_cast<TTSDriverComponent*>(make(COMP_TS_DRIVER));
    if (d) {
      d->pt[0] = o_ + at;
      place(d, {at + TPoint{-7, -6}, at + TPoint{-7, -2}, at + TPoint{6, -5}, at + TPoint{6, -1}, at + TPoint{6, 1},
                at + TPoint{6, 5}});
      // Make and model further left, clear of the box icon beside it.
      d->pt[ANCHOR_INDEX + 2].x -= 5;
    } else if (ok()) {
      error_ = "no Thiele/Small driver";
    }
    inGroup = was;
    return d;
  }

  // The members drawn since start() as a group of the wizard type with its
  // texts; the group's own texts stand below its parts.
  TComponentGroup* group(int wizardType, const char* nickName, const char* description, int textDrop) {
    if (!ok()) return nullptr;
    TComponentGroup* g = makeGroup(&p_, members_, wizardType, nickName);
    members_.clear();
    if (!g) {
      error_ = cformat("no group for wizard type %d", wizardType);
      return nullptr;
    }
    if (handle_) g->pt[0] = o_ + *handle_;
    handle_.reset();
    label(*g, nickName, description, textDrop);
    return g;
  }
  // The texts of a group, standing below everything drawn since start().
  void label(TComponentGroup& g, const char* nickName, const char* description, int textDrop) {
    g.activeSetting->nickName = nickName;
    g.activeSetting->dText = description;
    g.updateExtent();
    const int y = std::max(g.extent.bottom, bottom_) + textDrop;
    g.pt[ANCHOR_INDEX] = {g.extent.left - g.pt[0].x, y - g.pt[0].y};
    g.pt[ANCHOR_INDEX + 1] = {g.extent.left - g.pt[0].x, y + 1 - g.pt[0].y};
    g.setPage(p_.page);
    g.createFont();
  }
  // A note at `at` (schematic grid units, not from the origin), `width`
  // units wide; its text and height are set by writeNote once known.
  TUserNoteComponent* note(TPoint at, int width) {
    auto* n = dynamic_cast<TUserNoteComponent*>(make(COMP_USER_NOTE));
    if (!n) return nullptr;
    n->pt[0] = at;
    n->pt[1] = {width, 1};
    n->setPage(p_.page);
    p_.components->append(n);
    p_.components->rebuild();
    return n;
  }
  // The next group's handle at `local`, on free space among its parts
  // (the group makes it in their middle, where it may cover a text).
  void handleAt(TPoint local) { handle_ = local; }
  TPoint at(TPoint local) const { return o_ + local; }
  void shift(TPoint by) { o_ = o_ + by; }

  bool inGroup = true;

 private:
  TGenFilter& p_;
  std::string& error_;
  TPoint o_;
  std::vector<TComponentBase*> members_;
  std::optional<TPoint> handle_;
  int bottom_ = 0;  // the lowest point drawn since start()
};

// ---- the texts ----------------------------------------------------------------

constexpr const char* ELECTRICAL_USE =
    "\nSelect the group, Copy, switch to your\nproject, Paste. Group properties >\nWizard designs it again.";
constexpr const char* BOX_USE =
    "Drag a frame round it, its driver\nand generator, Copy, switch to your\nproject, Paste; click the box to\ndesign it.";
// Band-pass II has no wizard calculation: its values are set by hand.
constexpr const char* BOX_BY_HAND =
    "Drag a frame round it, its driver\nand generator, Copy, switch to your\nproject, Paste; click the box to\nset its values by hand.";

struct Texts {
  const char* nickName;
  const char* what;
};
const std::map<int, Texts> TEXTS = {
    {1, {"Active 2nd order lowpass", "Sallen-Key lowpass, unity gain: fc, Q."}},
    {2, {"Active 2nd order highpass", "Sallen-Key highpass, unity gain: fc, Q."}},
    {3, {"Linkwitz transform EQ", "Moves a closed box's fo, Qo to fp, Qp\n(inverting)."}},
    {4, {"Passive allpass crossover", "1st order L and C into Znom loads;\nLP minus HP is an allpass."}},
    {5, {"Series resonance circuit", "R, L, C in series across the load:\na notch at fo."}},
    {6, {"Parallel resonance circuit", "R, L, C in parallel before the load:\na notch at fo."}},
    {7, {"Closed box", ""}},
    {8, {"Bass reflex box", ""}},
    {9, {"Passive radiator box", ""}},
    {10, {"Bandpass box type I", ""}},
    {11, {"Bandpass box type III", ""}},
    {12, {"Bandpass box type II", ""}},
    {13, {"Passive 2nd order lowpass", "Butterworth ladder into its Znom load."}},
};

std::string descriptionOf(int type) {
  const Texts& t = TEXTS.at(type);
  if (type == 12) return BOX_BY_HAND;
  return type >= 7 && type <= 12 ? std::string(BOX_USE) : std::string(t.what) + ELECTRICAL_USE;
}

// ---- the electrical templates --------------------------------------------------

// Each is drawn at its origin with its input at (0, 0); the group holds the
// network and its grounds, the loads stay outside. One generator feeds the
// templates of a page (feedPage): the solver takes at most MAX_SUBNETWORKS
// separate networks.

void sallenKey(Drawing& d, bool lowPass) {
  auto series = [&](TPoint a, TPoint b, const char* r, const char* c) { lowPass ? d.R(a, b, r) : d.C(a, b, c); };
  d.wire({0, 0}, {4, 0});
  series({4, 0}, {16, 0}, "R1", "C1");
  series({16, 0}, {28, 0}, "R2", "C2");
  // To ground from the + input: C2 of the low-pass, R2 of the high-pass.
  lowPass ? d.C({28, 0}, {28, 12}, "C2") : d.R({28, 0}, {28, 12}, "R2");
  d.ground({28, 12});
  d.wire({28, 0}, {40, 0});
  d.opamp({44, 2});
  // Feedback from the output to the middle node: C1 of the low-pass, R1 of the high-pass.
  d.wire({16, 0}, {16, -12});
  lowPass ? d.C({16, -12}, {28, -12}, "C1") : d.R({16, -12}, {28, -12}, "R1");
  d.wire({28, -12}, {48, -12});
  d.wire({48, -12}, {48, 10});
  d.wire({40, 4}, {40, 10});
  d.wire({40, 10}, {48, 10});
}

// An inverting stage between two bridged-T networks, R1-R1 with C1 to ground
// at the input and R3-R3 with C3 in the feedback, each bridged by R2 and C2:
// the zeros stand at fo, Qo and the poles at fp, Qp. The + input is held at
// ground through a resistor (the op-amp refuses a direct ground).
void linkwitzTransform(Drawing& d) {
  d.wire({0, 0}, {6, 0});
  d.shift({6, 0});
  d.R({0, 0}, {12, 0}, "R1");
  d.R({12, 0}, {24, 0}, "R1");
  d.C({12, 0}, {12, 12}, "C1");
  d.ground({12, 12});
  d.wire({0, 0}, {0, -12});
  d.C({0, -12}, {12, -12}, "C2");
  d.R({12, -12}, {24, -12}, "R2");
  d.wire({24, -12}, {24, 0});
  d.wire({24, 0}, {44, 0});
  d.opamp({48, -2});
  d.R({44, -16}, {44, -4}, "", 10000);
  d.wire({44, -16}, {36, -16});
  d.ground({36, -16});
  // The feedback network below.
  d.wire({32, 0}, {32, 40});
  d.R({32, 18}, {44, 18}, "R3");
  d.R({44, 18}, {56, 18}, "R3");
  d.C({44, 18}, {44, 30}, "C3");
  d.ground({44, 30});
  d.C({32, 40}, {44, 40}, "C2");
  d.R({44, 40}, {56, 40}, "R2");
  // The output's number at the bend, clear of the op-amp's name.
  d.wire({52, -2}, {56, -2}, true);
  d.wire({56, -2}, {56, 40});
}

// L to one load and C to the other, both Znom.
void allpassCrossover(Drawing& d) {
  // Between the two rows, above C's name.
  d.handleAt({10, 6});
  d.wire({0, 0}, {4, 0});
  d.wire({4, 0}, {4, 20});
  d.L({4, 0}, {16, 0}, "L");
  d.C({4, 20}, {16, 20}, "C");
  d.inGroup = false;
  d.R({16, 0}, {16, 12}, "Load LP", 8);
  d.ground({16, 12});
  d.R({16, 20}, {16, 32}, "Load HP", 8);
  d.ground({16, 32});
  d.inGroup = true;
}

// A source resistance, the load and the resonance circuit: across the load
// in series, or between source and load in parallel.
void resonance(Drawing& d, bool series) {
  d.inGroup = false;
  d.R({0, 0}, {12, 0}, "Source", 8);
  d.inGroup = true;
  if (series) {
    d.wire({12, 0}, {44, 0});
    d.R({24, 0}, {24, 12}, "R");
    d.L({24, 12}, {24, 24}, "L");
    d.C({24, 24}, {24, 36}, "C");
    d.ground({24, 36});
  } else {
    d.R({12, 0}, {24, 0}, "R");
    d.wire({12, 0}, {12, -14});
    d.L({12, -14}, {24, -14}, "L");
    d.wire({24, -14}, {24, 12});
    d.wire({12, 0}, {12, 12});
    d.C({12, 12}, {24, 12}, "C");
    d.wire({24, 0}, {44, 0});
  }
  d.inGroup = false;
  d.R({44, 0}, {44, 12}, "Load", 8);
  d.ground({44, 12});
  d.inGroup = true;
}

// ---- the box systems -----------------------------------------------------------

// A generic 8" woofer: Re, Le, Rms, Mmd, Cms, Sd and Bl given, the rest
// derived by the editor's Compute (fs about 35 Hz, Qts about 0.39, Vas
// about 44 l), with the limits of such a woofer: 5 mm one way and 40 W.
constexpr double WOOFER_XMAX = 0.005;
constexpr double WOOFER_PMAX = 40;
void woofer(TTSDriverComponent& d) {
  TTSSpeaker& u = *d.current;
  u.manufacturer = "Generic";
  u.model = "8 inch woofer";
  const std::pair<int, double> given[] = {{TTSSpeaker::RE, 6.0},    {TTSSpeaker::LE, 0.5e-3},
                                          {TTSSpeaker::RMS, 1.6},   {TTSSpeaker::MMD, 0.028},
                                          {TTSSpeaker::CMS, 6.9e-4}, {TTSSpeaker::SD, 0.0214},
                                          {TTSSpeaker::BL, 9.5}};
  for (const auto& [i, v] : given) {
    u.param(i).val = v;
    u.param(i).fixed = true;
  }
  computeMissing(d);
  for (const auto& [i, v] : given) u.param(i).fixed = false;
  u.param(TTSSpeaker::XMAX).val = WOOFER_XMAX;
  u.param(TTSSpeaker::PMAX).val = WOOFER_PMAX;
  u.fileName = TEMPLATE_WOOFER_FILE;
  u.modified = false;
}

// The box systems' generators drive their woofers at this level (volts, the
// templates' range keeps 1 V).
constexpr double DRIVE_VOLTS = 2.83;

enum { RAD = COMP_RADIATION, LOAD = COMP_BOX_LOAD, BOX = COMP_BOX, PORT = COMP_PORT, ABR = COMP_ABR };

// The driver fed by a generator; its acoustic pins 3 ("f"), 5 or 4 ("r")
// and, for band-pass II's second load, 6 ("q") are wired out to vertical
// wires at x 56, 58 and 60 from which the box-side parts hang in rows to the
// right, 8 units a part, close enough for the box icon to cover them. The
// wire that reaches lowest stands furthest left, so no wire crosses a row
// above its end. The wires from the pins and the pins' grounds stay outside
// the group, so its icon starts 9 units right of the pins and leaves them
// and their node numbers in view. Pin 4's ground stands between pin 3's and
// pin 5's wires, which bends down and passes below it.
class BoxDrawing {
 public:
  // Which of the driver's acoustic pins carry the box side. The cone's
  // front is pin 3 (against pin 4), its rear pin 5 (against pin 6), as the
  // closed box has its radiation on pin 3 and its box on pin 5.
  enum class Pins {
    rearOnPin5,    // pin 3 and pin 5 wired, pins 4 and 6 on ground
    pins356,       // pins 3, 5 and 6 wired, pin 4 on ground
    frontAndRear,  // the front on pin 3, the rear on pin 4, pins 5 and 6 on
                   // ground: the box on the (grounded) pin-5 node that the
                   // group calls "Front box" is then its first box
  };
  BoxDrawing(Drawing& d, Pins pins) : d_(d) {
    // At 2.83 V, the level drivers are rated at; the total impedance is
    // the driver's alone, not in parallel with what the generator sees.
    if (auto* g = dynamic_cast<TGeneratorComponent*>(d.generator({20, 14}))) {
      g->val = DRIVE_VOLTS;
      g->combineZ = false;
      // Name and level below the symbol, clear of the driver's ground and
      // its node number (the generator stands turned: local (y, -x)).
      g->pt[ANCHOR_INDEX] = {4, 4};
      g->pt[ANCHOR_INDEX + 1] = {6, 4};
    }
    d.inGroup = false;
    d.wire({20, 14}, {33, 14});
    d.ground({33, 18});
    driver = d.driver({40, 20});
    // Each wire from a pin ends at the room's edge, from where a stub of
    // the group's leads on to its column: the columns and the parts on
    // them stand inside the room, clear of its edge.
    auto stub = [&d](int y, int column) {
      d.inGroup = true;
      d.wire({ROOM, y}, {column, y});
      d.inGroup = false;
    };
    d.wire({46, 15}, {ROOM, 15});
    if (pins == Pins::frontAndRear) {
      stub(15, 58);
      d.wire({46, 19}, {ROOM, 19});
      stub(19, 56);
      // The ground's node numbered at pin 6, clear of pin 4's.
      d.wire({46, 25}, {50, 25});
      d.wire({46, 21}, {50, 21});
      d.wire({50, 21}, {50, 25});
      d.ground({50, 25});
      d.inGroup = true;
      at_ = {{"f", {58, 15}}, {"r", {56, 19}}};
      return;
    }
    d.wire({46, 19}, {51, 19});
    d.ground({51, 19});
    d.wire({46, 21}, {48, 21});
    d.wire({48, 21}, {48, 26});
    d.wire({48, 26}, {ROOM, 26});
    if (pins == Pins::pins356) {
      // Down from pin 6 and on below pin 5's wire.
      stub(15, 60);
      stub(26, 58);
      d.wire({46, 25}, {46, 30});
      d.wire({46, 30}, {ROOM, 30});
      stub(30, 56);
      at_ = {{"f", {60, 15}}, {"r", {58, 26}}, {"q", {56, 30}}};
    } else {
      stub(15, 58);
      stub(26, 56);
      d.ground({46, 25});
      at_ = {{"f", {58, 15}}, {"r", {56, 26}}};
    }
    d.inGroup = true;
  }

  // Parts from node `nodes[0]`, part k between nodes[k] and nodes[k + 1]; a
  // last node "0" stands on a ground symbol. From the driver's wires the row
  // starts on the wire, from another node a wire leads down to the row. The
  // rows follow one another, or stand at row `row` (from 0) where the parts
  // are made in another order than they are drawn.
  void chain(std::initializer_list<const char*> nodeList, std::initializer_list<int> codes, int row = -1) {
    std::vector<std::string> nodes(nodeList.begin(), nodeList.end());
    const int y = rowAt(row);
    const TPoint from = at_.at(nodes[0]);
    TPoint at{from.x, y};
    if (nodes[0] == "f" || nodes[0] == "r" || nodes[0] == "q")
      reach(nodes[0], y);
    else
      d_.wire(from, at);
    std::size_t k = 0;
    for (int code : codes) {
      const TPoint next{at.x + 8, at.y};
      d_.part(code, at, next);
      at = next;
      at_[nodes[++k]] = at;
    }
    if (nodes.back() == "0") d_.ground(at);
  }
  // A wire from the point of node n down to this row and left to the
  // driver's wire `to`, which then reaches down to it.
  void back(const char* n, const char* to, int row = -1) {
    const int y = rowAt(row);
    const TPoint end = at_.at(n);
    d_.wire(end, {end.x, y});
    d_.wire({end.x, y}, {at_.at(to).x, y});
    reach(to, y);
  }
  // The driver's wires down to the last row that hangs from them.
  void finish() {
    for (const auto& [n, y] : ends_) {
      const TPoint top = at_.at(n);
      d_.wire(top, {top.x, y});
    }
  }

  TTSDriverComponent* driver = nullptr;

 private:
  Drawing& d_;
  // The left edge of the group's parts, and so of its icon's room.
  static constexpr int ROOM = 55;
  static constexpr int ROW = 5, FIRST_ROW = 28;
  // The y of row `row`, or of the row after the last one drawn.
  int rowAt(int row) {
    next_ = row >= 0 ? row : next_;
    return FIRST_ROW + ROW * next_++;
  }
  void reach(const std::string& n, int y) { ends_[n] = std::max(ends_[n], y); }
  int next_ = 0;
  std::map<std::string, TPoint> at_;
  std::map<std::string, int> ends_;
};

void boxSystem(Drawing& d, int type, TTSDriverComponent*& driver) {
  // At the top right of the icon's room (46 units wide from its edge at
  // x 55, from 2 above the columns' top at y 15), where no part stands.
  d.handleAt({97, 17});
  BoxDrawing b(d, type == 11 ? BoxDrawing::Pins::frontAndRear
                 : type == 12 ? BoxDrawing::Pins::pins356
                              : BoxDrawing::Pins::rearOnPin5);
  driver = b.driver;
  switch (type) {
    case 7:
    case 8:
    case 9:
      b.chain({"f", "0"}, {RAD});
      b.chain({"r", "b", "0"}, {LOAD, BOX});
      if (type != 7) b.chain({"b", "p", "0"}, {type == 8 ? PORT : ABR, RAD});
      break;
    case 10:
      b.chain({"f", "fb", "0"}, {LOAD, BOX});
      b.chain({"fb", "p", "0"}, {PORT, RAD});
      b.chain({"r", "rb", "0"}, {LOAD, BOX});
      break;
    case 11:
      // The front box, its port and radiation first: the group names them
      // by that order where both boxes share the ground.
      b.chain({"f", "xf", "0"}, {LOAD, BOX});
      b.chain({"xf", "pf", "0"}, {PORT, RAD});
      b.chain({"r", "xr", "0"}, {LOAD, BOX});
      b.chain({"xr", "pr", "0"}, {PORT, RAD});
      break;
    case 12:
      // Made in the order the group names them by (both ports touch the
      // front box's node), drawn so that no wire crosses a row.
      b.chain({"f", "x", "0"}, {LOAD, BOX}, 0);
      b.chain({"q", "0"}, {LOAD}, 5);
      b.chain({"r", "0"}, {BOX}, 3);
      b.chain({"r", "pf", "0"}, {PORT, RAD}, 4);
      // The rear port joins the chambers: from the rear box's node back
      // to the driver's pin 5.
      b.chain({"x", "r2"}, {PORT}, 1);
      b.back("r2", "r", 2);
      break;
    default: break;
  }
  b.finish();
}

// Type 12 has no calculation of its own. The series-tuned 6th-order
// band-pass: the rear box, closed but for the rear port into the front box,
// and the front box with its port outside; volumes over Vas, each box's
// tuning with its own port over fs. An equal-ripple design on the lossless
// lumped model (driver, two boxes, two port masses): the widest pass band
// within +-0.5 dB at the level of the woofer on an infinite baffle, so that
// it stays within +-1 dB from BP2_LOW to BP2_HIGH times fs with the losses
// and with parts a few per cent off.
struct SeriesBandpass {
  double vRear, hRear, vFront, hFront;
};
constexpr SeriesBandpass BP2 = {0.35, 0.94, 0.36, 1.8};
constexpr double BP2_LOW = 1.08, BP2_HIGH = 3.0;

void sizeBandpass2(TComponentGroup& g, const TTSSpeaker& u) {
  auto* front = dynamic_cast<TPortComponent*>(g.findPort("Front port", false));
  auto* rear = dynamic_cast<TPortComponent*>(g.findPort("Rear port", false));
  auto* frontBox = dynamic_cast<TBoxComponent*>(g.findBox("Front box", false));
  auto* rearBox = dynamic_cast<TBoxComponent*>(g.findBox("Rear box", false));
  if (!front || !rear || !frontBox || !rearBox) return;
  const double vas = u.value(TTSSpeaker::VAS), fs = u.value(TTSSpeaker::FS);
  frontBox->data.V.val = BP2.vFront * vas;
  rearBox->data.V.val = BP2.vRear * vas;
  sizePort(*front, requiredAcousticMass(frontBox->data.V.val, BP2.hFront * fs));
  sizePort(*rear, requiredAcousticMass(rearBox->data.V.val, BP2.hRear * fs));
  for (TComponentBase* c : {static_cast<TComponentBase*>(front), static_cast<TComponentBase*>(rear)})
    if (auto* port = dynamic_cast<TPortComponent*>(c)) port->updateTuning();
}

// The passive radiator: a 10" one, larger than the woofer's cone, with
// the excursion of such a part.
constexpr double RADIATOR_AREA = 0.033;  // m²
constexpr double RADIATOR_XMAX = 8;      // mm

// Port noise sets in near 5 % of the speed of sound; the ports are sized
// for a little less at the woofer's rated power.
constexpr double PORT_SPEED_LIMIT = 17;
constexpr double PORT_SPEED_AIM = 16;

std::vector<TPortComponent*> portsOf(TComponentGroup& g) {
  std::vector<TPortComponent*> ports;
  for (TComponentBase* c = g.activeSetting ? g.activeSetting->members : nullptr; c; c = c->next)
    if (auto* port = dynamic_cast<TPortComponent*>(c)) ports.push_back(port);
  return ports;
}

void setRadius(TPortComponent& port, double r) {
  port.data.radius.val = r;
  port.data.area.val = PI * r * r;
}

// The port's highest air speed at the woofer's rated power: the program's
// air-speed curve, computed at the generator's level, grows with the
// voltage, and the rated power is reckoned into Re.
double speedAtRatedPower(const TPortComponent& port, const TTSSpeaker& u, double volts) {
  double most = 0;
  for (int i = 0; i < getNumPoints(); i += getPointStep()) most = std::max(most, port.airSpeed[std::size_t(i)]);
  return most * std::sqrt(u.value(TTSSpeaker::PMAX) * u.value(TTSSpeaker::RE)) / volts;
}

// ---- the box systems' notes -------------------------------------------------

// The text, one paragraph the note wraps, and the note as high as the
// schematic's font needs for it.
void writeNote(TUserNoteComponent& n, const std::string& text) {
  n.text = {text};
  TImageCanvas measure(1, 1);
  TRect r{0, 0, n.pt[1].x * COMPONENT_SCALE - 4, 0};
  measure.drawText(r, text, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
  n.pt[1].y = (r.height() + 4 + COMPONENT_SCALE - 1) / COMPONENT_SCALE + 1;
}

constexpr int NOTE_WIDTH = 62;  // grid units

std::string boxNote(TComponentGroup& g, const TTSSpeaker& u) {
  const double fs = u.value(TTSSpeaker::FS);
  std::string what;
  switch (g.wizardType) {
    case 7: what = "Closed box of Qtc 0.707 (Butterworth), the alignment the wizard offers first."; break;
    case 8:
      what = "SBB4 alignment, fb = fs, with the losses of a lined box (box Q 7, 30 % filling): its -3 dB point is "
             "the textbook one for these losses.";
      break;
    case 9:
      if (auto* abr = dynamic_cast<TABRComponent*>(g.findABR("ABR", false)))
        what = cformat("The passive radiator (%.0f cm^2, Xmax %.0f mm) is larger than the woofer's cone (%.0f cm^2); "
                       "the wizard tunes it.",
                       abr->data.Sd.val * 1e4, abr->data.xmax, u.value(TTSSpeaker::SD) * 1e4);
      break;
    case 10: what = "The wizard's 4th-order band-pass: 0.0 dB ripple, 0 dB sensitivity."; break;
    case 11: what = "The wizard's 6th-order band-pass with a port on either box."; break;
    case 12:
      what = cformat(
          "Designed by hand: the wizard has nothing to calculate for this type. A series-tuned 6th-order band-pass, "
          "flat within +-1 dB from %.0f to %.0f Hz: the rear box (%.2f Vas) opens through the rear port into the "
          "front box, tuned together to %.2f fs; the front box (%.2f Vas) with its port to %.2f fs. Keep these "
          "ratios for another woofer. A higher front tuning lifts the top of the band into a peak, a lower one "
          "opens a dip in its middle; a larger rear box does too.",
          BP2_LOW * fs, BP2_HIGH * fs, BP2.vRear, BP2.hRear, BP2.vFront, BP2.hFront);
      break;
    default: break;
  }
  std::string text = what;
  text += cformat(" Its generator drives the woofer at %.2f V; the total impedance is the woofer's alone (the "
                  "generator is not combined). The woofer is rated %.0f W, Xmax %.0f mm.",
                  DRIVE_VOLTS, u.value(TTSSpeaker::PMAX), u.value(TTSSpeaker::XMAX) * 1000);
  if (!portsOf(g).empty())
    text += cformat(" The ports keep below %.0f m/s at %.0f W. The Fb shown counts the box's filling (its air "
                    "1 + 0.2 x fill times as compliant), an end correction of 0.73 x the diameter and a boundary "
                    "layer inside the pipe: cut the length drawn, shorter than a plain Helmholtz formula gives.",
                    PORT_SPEED_LIMIT, u.value(TTSSpeaker::PMAX));
  return text;
}

// ---- the pages -------------------------------------------------------------------

struct Place {
  int type, page;
  TPoint origin;
};
// Three electrical templates a page, two box systems a page, one above the other.
// Electrical templates have their input at the origin, box systems their
// drawing's corner 10 units left of and 4 above it.
constexpr Place PLACES[] = {
    {1, 0, {20, 24}},   {2, 0, {20, 84}},  {3, 0, {104, 30}}, {4, 1, {20, 20}},   {5, 1, {20, 92}},
    {6, 1, {104, 34}},  {13, 2, {20, 20}}, {7, 3, {-10, -4}}, {8, 3, {-10, 76}},  {9, 4, {-10, -4}},
    {10, 4, {-10, 76}}, {11, 5, {-10, -4}}, {12, 5, {-10, 76}},
};

// The generator of a page's electrical templates at its top left on a bus
// along the top, and from it a wire down to the left of each input.
void feedPage(Drawing& d, int page) {
  std::map<int, int> lowest;  // the wire down at x reaches y
  std::vector<TPoint> inputs;
  for (const Place& at : PLACES)
    if (at.page == page && (at.type <= 6 || at.type == 13)) {
      inputs.push_back(at.origin);
      int& y = lowest[at.origin.x - 6];
      y = std::max(y, at.origin.y);
    }
  if (inputs.empty()) return;
  d.start(page, {0, 0});
  d.inGroup = false;
  const int top = 4, left = lowest.begin()->first;
  // Right of the first wire down, so that wire does not cross its caption.
  d.generator({left + 8, top});
  d.wire({left, top}, {std::max(lowest.rbegin()->first, left + 8), top});
  for (const auto& [x, y] : lowest) d.wire({x, top}, {x, y});
  for (TPoint in : inputs) d.wire({in.x - 6, in.y}, in);
  d.inGroup = true;
}

// The passive filter wizard's own drawing of a 2nd order low-pass, its
// series row from (6, 0) and its output 20 further, and the Znom load.
TComponentGroup* ladder(Drawing& d, TGenFilter& p, std::string& error) {
  d.inGroup = false;
  d.wire({0, 0}, {6, 0});
  d.shift({6, 0});
  TPassiveLadder design;
  design.nLP = 2;
  design.group = true;
  const TPassiveLadderResult r = placePassiveLadder(&p, d.at({0, 0}), design);
  if (r.outcome != TPassiveLadderResult::placed || !r.group) {
    error = "no passive ladder";
    return nullptr;
  }
  d.wire({20, 0}, {32, 0});
  d.R({32, 0}, {32, 12}, "Load", design.z);
  d.ground({32, 12});
  d.inGroup = true;
  return d.ok() ? r.group : nullptr;
}

constexpr std::uint32_t TEMPLATES_SEED = 1;
// The bass reflex's box Q list: "Q=7", a lined box.
constexpr int REFLEX_LINED_BOX = 1;

bool design(TComponentGroup& g, std::string& error) {
  TGroupWizard w(&g);
  if (g.wizardType == 2) {
    // 10 nF gives resistors of some kilohms, as the low-pass's 10 kOhm: a
    // load any op-amp drives.
    w.parameter(2, 2)->val = 10e-9;
  }
  if (g.wizardType == 3) {
    // The defaults ask for fp = fo, which has no design: a closed box of
    // 50 Hz, Q 0.707 taken down to 25 Hz, Q 0.5.
    w.parameter(3, 2)->val = 25;
    w.parameter(3, 3)->val = 0.5;
    w.parameter(3, 0)->val = 50;
  }
  // The bass reflex with the losses of a lined box (Q 7, 30 % filling).
  if (g.wizardType == 8) w.bIndex = REFLEX_LINED_BOX;
  ScriptedMessageBoxes boxes;
  const bool done = w.apply();
  for (const MessageBoxCall& c : boxes.calls()) error += c.caption + ": " + c.text + "\n";
  if (!done && error.empty()) error = "a design was refused";
  return done && error.empty();
}

// Designs a box system, then widens its ports until none is faster than
// the aim at the woofer's rated power and designs it again for them.
bool designBoxSystem(TGenFilter& p, TComponentGroup& g, const TTSSpeaker& u, std::string& error) {
  for (int round = 0; round < 20; ++round) {
    if (g.wizardType == 12) sizeBandpass2(g, u);
    if (!design(g, error)) return false;
    p.computeAll();
    bool wider = false;
    for (TPortComponent* port : portsOf(g)) {
      const double speed = speedAtRatedPower(*port, u, DRIVE_VOLTS);
      if (speed <= PORT_SPEED_AIM) continue;
      // Whole millimetres of radius, as a builder's pipe.
      setRadius(*port, std::ceil(port->data.radius.val * std::sqrt(speed / PORT_SPEED_AIM) * 1000) / 1000);
      wider = true;
    }
    if (!wider) return true;
  }
  error = "the ports do not settle";
  return false;
}

}  // namespace

bool buildTemplates(TGenFilter& p, std::string& error) {
  error.clear();
  Drawing d(p, error);
  struct Made {
    TComponentGroup* g;
    TTSDriverComponent* driver;
    TUserNoteComponent* note;
  };
  std::vector<Made> made;
  for (const Place& at : PLACES) {
    d.start(at.page, at.origin);
    TTSDriverComponent* driver = nullptr;
    int textDrop = 4;
    switch (at.type) {
      case 1:
      case 2: sallenKey(d, at.type == 1); break;
      case 3: linkwitzTransform(d); break;
      case 4: allpassCrossover(d); break;
      case 5:
      case 6: resonance(d, at.type == 5); break;
      case 13: break;
      default: boxSystem(d, at.type, driver); break;
    }
    if (!d.ok()) return false;
    const std::string description = descriptionOf(at.type);
    TComponentGroup* g = at.type == 13 ? ladder(d, p, error)
                                       : d.group(at.type, TEXTS.at(at.type).nickName, description.c_str(), textDrop);
    if (!g) return false;
    if (at.type == 13) d.label(*g, TEXTS.at(13).nickName, description.c_str(), textDrop);
    TUserNoteComponent* note = nullptr;
    if (driver) {
      woofer(*driver);
      g->useAdvWizard = true;
      // Beside the box's panel, its top level with the panel's.
      g->updateExtent();
      note = d.note({g->extent.left + g->iconWidth + 3, g->extent.top - 2}, NOTE_WIDTH);
    }
    made.push_back({g, driver, note});
  }
  for (int page = 0; page < 3; ++page) feedPage(d, page);
  if (!d.ok()) return false;
  p.page = 0;
  p.rebuildNetwork();
  p.editMode = false;
  p.computeComponents();
  for (auto& [g, driver, note] : made) {
    if (driver) {
      for (TPortComponent* port : portsOf(*g)) setRadius(*port, port->data.radius.val);
      if (auto* abr = dynamic_cast<TABRComponent*>(g->findABR("ABR", false))) {
        abr->data.Sd.val = RADIATOR_AREA;
        abr->data.xmax = RADIATOR_XMAX;
      }
    }
    if (!(driver ? designBoxSystem(p, *g, *driver->current, error) : design(*g, error))) {
      error = cformat("wizard type %d: ", int(g->wizardType)) + error;
      return false;
    }
    if (note) writeNote(*note, boxNote(*g, *driver->current));
  }
  p.computeAll();
  if (p.singular) {
    error = "the templates' network is singular";
    return false;
  }
  p.modified = false;
  return true;
}

namespace {

// The pages in use, drawn as the schematic draws them in simulate and in
// edit mode.
bool drawPages(TGenFilter& p, const std::string& folder) {
  for (int page = 0; page < templatePages(); ++page)
    for (bool edit : {false, true}) {
      TImageCanvas cv(1200, 1000);
      drawTemplatePage(p, page, edit, cv);
      const std::string name = cformat(edit ? "page%d-edit.png" : "page%d.png", page);
      if (!cv.image().save(QString::fromStdString(joinPath(folder, name)))) return false;
    }
  return true;
}

}  // namespace

int templatePages() {
  int last = 0;
  for (const Place& at : PLACES) last = std::max(last, at.page);
  return last + 1;
}

void drawTemplatePage(TGenFilter& p, int page, bool editMode, TCanvas& cv) {
  const int keepPage = p.page;
  const bool keepMode = p.editMode;
  p.page = page;
  p.editMode = editMode;
  cv.bkMode = TRANSPARENT;
  p.drawSchematic(cv, true);
  if (!editMode)
    for (TComponentBase* c : p.components->topLevel)
      if (TComponentGroup* g = asGroup(c)) g->drawBoxIcon(cv);
  p.page = keepPage;
  p.editMode = keepMode;
}

bool writeTemplates(const std::string& folder, std::string& error, const std::string& pictures) {
  // The curves' colours are drawn at random: the same seed makes the same file.
  seedRandom(TEMPLATES_SEED);
  TMainFormBase mf;
  TDPoZeFiltList pool(&mf);
  mf.dFiltList = &pool;
  auto p = std::make_unique<TGenFilter>(&mf, false);
  mf.currentProject = p.get();
  p->activate();
  p->nickName = "Templates";
  if (!buildTemplates(*p, error)) return false;

  // Every driver names the one unit file; it is written once.
  for (TComponentBase* c : p->components->all)
    if (auto* d = dynamic_cast<TTSDriverComponent*>(c)) {
      if (d->current->saveUnt(joinPath(folder, TEMPLATE_WOOFER_FILE)) != 0) {
        error = "cannot write the driver's unit file";
        return false;
      }
      break;
    }
  for (TComponentBase* c : p->components->all)
    if (auto* d = dynamic_cast<TTSDriverComponent*>(c)) d->current->fileName = TEMPLATE_WOOFER_FILE;

  auto f = TextFile::openWrite(joinPath(folder, TEMPLATES_PROJECT_FILE));
  if (!f) {
    error = "cannot write the templates";
    return false;
  }
  p->save(*f);
  if (!f->close()) {
    error = "cannot write the templates";
    return false;
  }
  if (!pictures.empty() && !drawPages(*p, pictures)) {
    error = "cannot write the pictures";
    return false;
  }
  mf.currentProject = nullptr;
  return true;
}

}  // namespace trevum
