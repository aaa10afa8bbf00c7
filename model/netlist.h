#pragma once
// The netlist: a chain of nodes, each listing the (component, pin) pairs that
// meet in it, built from the schematic's geometry. Two pins meet when the end
// of one lies on a lead of the other on the same page; a wire joins its two
// ends, connectors join by their number across pages. Ground nodes are
// numbered 0, the others 1..K in chain order; every component learns the node
// of each pin through its `nodes` table.
namespace trevum {

class TCanvas;
class TComponentArray;
class TComponentBase;

struct TSolderPoint {
  TSolderPoint(TComponentBase* c, int p) : comp(c), pin(p) {}
  // Owns the rest of its list.
  ~TSolderPoint();
  TSolderPoint(const TSolderPoint&) = delete;
  TSolderPoint& operator=(const TSolderPoint&) = delete;

  TComponentBase* comp;  // not owned
  int pin;               // 1-based
  TSolderPoint* next = nullptr;
};

class TCompNode {
 public:
  TCompNode() = default;
  // Owns its points and the rest of the chain.
  ~TCompNode();
  TCompNode(const TCompNode&) = delete;
  TCompNode& operator=(const TCompNode&) = delete;

  // On the head: empties the chain and builds it anew from the store's list
  // of all components, numbers the nodes and fills every `nodes` table.
  void buildNetlist(TComponentArray& store);
  // From this node on, the first node holding pin `pin` of c; any pin of a wire matches.
  TCompNode* find(const TComponentBase* c, int pin);
  // A point of this node belongs to a ground symbol.
  bool hasGround() const;
  // Ground nodes 0, the others 1, 2, ... from this node on.
  void numberNodes();
  // The largest node number from this node on.
  int highestNodeNumber() const;
  // Grows `node` from pin `pin` of c by the schematic's joining rules; a pin
  // already placed anywhere in the chain from `head` is not placed again.
  static void collectConnections(TComponentBase* c, int pin, TComponentArray& store, TCompNode* node, TCompNode* head);
  // Open pins, junctions, node numbers and the warning for a block output
  // that meets passive parts, over the current page of the schematic.
  void draw(TCanvas& canvas, int scale);

  int nPoints = 0;
  int nodeNum = 0;
  TSolderPoint* points = nullptr;
  TCompNode* next = nullptr;

 private:
  struct Placement;
  static void grow(TComponentBase* c, int pin, TComponentArray& store, TCompNode* node, Placement& placed);
  // Appends (c, pin) at the end of the point list.
  void append(TComponentBase* c, int pin, Placement& placed);
  void clear();
};

}  // namespace trevum
