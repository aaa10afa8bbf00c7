#include "model/netlist.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "tests/common/standincircuit.h"

using namespace trevum;
using namespace trevum::testing;

namespace {

// The (component, pin) pairs of every chain node, in chain order.
std::vector<std::vector<std::pair<const TComponentBase*, int>>> nodesOf(TCompNode& head) {
  std::vector<std::vector<std::pair<const TComponentBase*, int>>> r;
  for (TCompNode* n = &head; n; n = n->next) {
    r.emplace_back();
    int count = 0;
    for (TSolderPoint* p = n->points; p; p = p->next, ++count) r.back().push_back({p->comp, p->pin});
    EXPECT_EQ(count, n->nPoints);
  }
  return r;
}

std::vector<int> numbersOf(TCompNode& head) {
  std::vector<int> r;
  for (TCompNode* n = &head; n; n = n->next) r.push_back(n->nodeNum);
  return r;
}

}  // namespace

TEST(Netlist, JoinsPinsAndNumbersNodesInChainOrder) {
  StandInCircuit c;
  // Resistor chain 1-2-3, the far end grounded, and a part that touches nothing.
  TPart* r1 = c.resistor(N(1), N(2), 1);
  TPart* r2 = c.resistor(N(2), N(3), 1);
  TPart* gnd = c.ground(N(3));
  TPart* lone = c.resistor(N(7), N(8), 1);
  c.build();

  EXPECT_EQ(r1->nodes[1], 1);
  EXPECT_EQ(r1->nodes[2], 2);
  EXPECT_EQ(r2->nodes[1], 2);
  EXPECT_EQ(r2->nodes[2], 0);
  EXPECT_EQ(gnd->nodes[1], 0);
  // An untouched part gives one node per pin, each numbered.
  EXPECT_EQ(lone->nodes[1], 3);
  EXPECT_EQ(lone->nodes[2], 4);
  EXPECT_EQ(c.head.highestNodeNumber(), 4);
  EXPECT_EQ(numbersOf(c.head), (std::vector<int>{1, 2, 0, 3, 4}));
  auto nodes = nodesOf(c.head);
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[1].size(), 2u);
  EXPECT_EQ(c.head.find(r2, 1), c.head.next);
  EXPECT_EQ(c.head.find(r1, 3), nullptr);
  EXPECT_TRUE(c.head.next->next->hasGround());
}

TEST(Netlist, GroundsWiresConnectorsAndNotes) {
  StandInCircuit c;
  // Two ground symbols on separate nets: two chain nodes, both 0.
  TPart* ra = c.resistor(N(1), G(1), 1);
  c.ground(G(1));
  TPart* rb = c.resistor(N(2), G(2), 1);
  c.ground(G(2));
  // A wire with a free end still holds both ends in one node.
  TPart* w = c.add(COMP_WIRE, {N(3), N(4)});
  TPart* rw = c.resistor(N(3), N(5), 1);
  // Connectors 7 on two pages are one node; connector 8 stands alone.
  TPart* k7a = c.add(COMP_CONNECTOR, {N(10)});
  TPart* k7b = c.add(COMP_CONNECTOR, {N(20)});
  k7b->page = 1;
  TPart* k8 = c.add(COMP_CONNECTOR, {N(30)});
  TPart* rk = c.resistor(N(20), N(21), 1);
  rk->page = 1;
  k7a->num = 7;
  k7b->num = 7;
  k8->num = 8;
  // A resistor numbered 8 does not join connector 8.
  TPart* r8 = c.resistor(N(30), N(31), 1);
  r8->page = 2;
  r8->num = 8;
  // A note's point is no pin of the network.
  TPart* note = c.add(COMP_USER_NOTE, {N(1)});
  note->nodes[1] = -5;
  c.build();

  EXPECT_EQ(ra->nodes[2], 0);
  EXPECT_EQ(rb->nodes[2], 0);
  EXPECT_NE(c.head.find(ra, 2), c.head.find(rb, 2));
  EXPECT_EQ(w->nodes[1], w->nodes[2]);
  EXPECT_EQ(rw->nodes[1], w->nodes[1]);
  EXPECT_EQ(c.head.find(w, 2), c.head.find(w, 1));
  EXPECT_EQ(k7a->nodes[1], k7b->nodes[1]);
  EXPECT_EQ(rk->nodes[1], k7a->nodes[1]);
  EXPECT_NE(k8->nodes[1], k7a->nodes[1]);
  EXPECT_NE(r8->nodes[1], k8->nodes[1]);
  EXPECT_EQ(note->nodes[1], -5);
  // Chain order: connector nodes first, then the wire's node, then the rest.
  EXPECT_EQ(k7a->nodes[1], 1);
  EXPECT_EQ(k8->nodes[1], 2);
  EXPECT_EQ(w->nodes[1], 3);
  EXPECT_EQ(ra->nodes[1], 4);
}

TEST(Netlist, RenumbersWhenGroundOrAnEarlierComponentIsAdded) {
  StandInCircuit c;
  TPart* r1 = c.resistor(N(1), N(2), 1);
  TPart* r2 = c.resistor(N(3), N(4), 1);
  c.build();
  EXPECT_EQ(r2->nodes[1], 3);

  // A ground on node 2 turns it into 0 and moves the later nodes down by one.
  c.ground(N(2));
  c.build();
  EXPECT_EQ(r1->nodes[2], 0);
  EXPECT_EQ(r2->nodes[1], 2);
  EXPECT_EQ(r2->nodes[2], 3);

  // A component placed at the head of the list starts the chain.
  auto* first = static_cast<TPart*>(createComponent(COMP_RESISTOR, c.project.get()));
  first->at[1] = N(3);
  first->at[2] = N(9);
  first->next = c.store().head;
  c.store().head = first;
  c.build();
  EXPECT_EQ(first->nodes[1], 1);
  EXPECT_EQ(r2->nodes[1], 1);
  EXPECT_EQ(first->nodes[2], 2);
  EXPECT_EQ(r1->nodes[1], 3);
}

TEST(Netlist, ConnectorReachedBeforeItsTurnJoinsItsNumber) {
  // Connector 5 is wired (on page 0) to connector 6, which comes first in the
  // list; connector 5's twin on page 1 comes before both. All three and what
  // touches them must end in one node.
  StandInCircuit c;
  TPart* twin5 = c.add(COMP_CONNECTOR, {N(40)});
  twin5->page = 1;
  twin5->num = 5;
  TPart* k6 = c.add(COMP_CONNECTOR, {N(1)});
  k6->num = 6;
  TPart* k5 = c.add(COMP_CONNECTOR, {N(1)});
  k5->num = 5;
  TPart* load = c.resistor(N(40), N(41), 1);
  load->page = 1;
  c.build();
  EXPECT_EQ(k5->nodes[1], twin5->nodes[1]);
  EXPECT_EQ(k6->nodes[1], twin5->nodes[1]);
  EXPECT_EQ(load->nodes[1], twin5->nodes[1]);
  EXPECT_EQ(c.head.highestNodeNumber(), 2);
  int points = 0;
  for (TCompNode* n = &c.head; n; n = n->next) points += n->nPoints;
  EXPECT_EQ(points, 5);  // each pin once
}

TEST(Netlist, LeadGeometryJoinsOnOnePageOnly) {
  // Parts with the base layout: pin 1 at origin + (-4, 0), pin 2 at origin +
  // (2, 0), each lead running to the origin.
  StandInCircuit c;
  struct Plain : TComponentBase {
    explicit Plain(TGenFilter* p) : TComponentBase(COMP_RESISTOR, 2, COMPONENT_SCALE, p) {}
  };
  auto add = [&](int x, int y, int rot, int page) {
    auto* p = new Plain(c.project.get());
    p->pt[0] = {x, y};
    p->rot = rot;
    p->page = page;
    c.store().append(p);
    return p;
  };
  Plain* a = add(20, 20, 0, 0);   // pin 1 (16,20), lead to (20,20)
  Plain* b = add(18, 24, 1, 0);   // rotated: pin 1 at (18,20), on a's pin-1 lead
  Plain* d = add(14, 20, 0, 0);   // pin 2 at (16,20): a's pin-1 end lies on d's pin-2 lead
  Plain* e = add(18, 24, 1, 1);   // as b, on another page
  c.build();
  EXPECT_EQ(b->nodes[1], a->nodes[1]);
  EXPECT_EQ(d->nodes[2], a->nodes[1]);
  EXPECT_NE(e->nodes[1], a->nodes[1]);
  EXPECT_NE(a->nodes[2], a->nodes[1]);
}

TEST(Netlist, RebuildEmptiesTheChainAndCollectConnectionsSkipsPlacedPins) {
  StandInCircuit c;
  TPart* r1 = c.resistor(N(1), N(2), 1);
  TPart* r2 = c.resistor(N(2), N(3), 1);
  c.build();
  c.build();
  EXPECT_EQ(nodesOf(c.head).size(), 3u);

  // Growing node 2 again finds nothing new: every pin is placed already.
  TCompNode* n2 = c.head.find(r1, 2);
  ASSERT_NE(n2, nullptr);
  TCompNode::collectConnections(r1, 2, c.store(), n2, &c.head);
  EXPECT_EQ(n2->nPoints, 2);
  // A fresh node grown from r1's pin 2 outside the chain takes r2's pin 1,
  // and from there r1's pin 2 itself.
  TCompNode loose;
  TCompNode::collectConnections(r1, 2, c.store(), &loose, &loose);
  ASSERT_EQ(loose.nPoints, 2);
  EXPECT_EQ(loose.points->comp, r2);
  EXPECT_EQ(loose.points->pin, 1);
  EXPECT_EQ(loose.points->next->comp, r1);
  EXPECT_EQ(loose.points->next->pin, 2);
}

TEST(Netlist, DrawsOpenPinsJunctionsNumbersAndTheDrivenOutputWarning) {
  StandInCircuit c;
  TPart* open = c.resistor(N(1), N(2), 1);       // two open pins
  c.add(COMP_GS, {N(5), N(6)});                 // output pin 2 on node 6
  c.resistor(N(6), N(7), 1);                     // a passive part on that output
  TPart* hidden = c.resistor(N(20), N(21), 1);   // other page
  hidden->page = 1;
  c.build();

  TRecordingCanvas cv;
  c.head.draw(cv, COMPONENT_SCALE);
  const int s = COMPONENT_SCALE;

  // Red crosses: the two open pins of `open`, block pin 1 and r's pin 2 (4 x 2 lines).
  int crossLines = 0;
  for (auto& k : cv.callsOf(TRecordingCanvas::LineTo))
    if (k.pen.color == clRed && k.pen.width == 2) ++crossLines;
  // The warning adds a cross of two lines at each of the node's two points.
  EXPECT_EQ(crossLines, 4 * 2 + 2 * 2);

  auto texts = cv.callsOf(TRecordingCanvas::TextOut);
  int warnings = 0;
  std::set<std::string> numbers;
  for (auto& t : texts) {
    if (t.text == "Cannot connect directly to passive components") {
      ++warnings;
      EXPECT_EQ(t.font.color, clRed);
      EXPECT_EQ(t.flags, unsigned(TA_LEFT | TA_BOTTOM));
    } else {
      numbers.insert(t.text);
      EXPECT_EQ(t.flags, unsigned(TA_RIGHT | TA_BOTTOM));
    }
  }
  EXPECT_EQ(warnings, 2);
  // Node numbers of the visible nodes; the other page's are not drawn.
  EXPECT_EQ(numbers, (std::set<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(texts.front().pts.front(), (TPoint{open->at[1].x * s - 1, open->at[1].y * s - 1}));

  // Junction dots: two grey ellipses at each point of the two-point node.
  int grey = 0;
  for (auto& e : cv.callsOf(TRecordingCanvas::Ellipse))
    if (e.pen.color == clGray) ++grey;
  EXPECT_EQ(grey, 4);
  EXPECT_EQ(cv.pen.color, clBlack);
  EXPECT_EQ(cv.pen.width, 1);

  // Without node numbers in the settings, none are written.
  c.project->settings->showNodeNum = false;
  TRecordingCanvas quiet;
  c.head.draw(quiet, COMPONENT_SCALE);
  for (auto& t : quiet.callsOf(TRecordingCanvas::TextOut))
    EXPECT_EQ(t.text, "Cannot connect directly to passive components");
}
