// The layout check itself: small windows it must and must not complain about.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/titlefit.h"
#include "tests/common/clippedtexts.h"

namespace trevum::testing {
namespace {

// Two 40 x 20 edit boxes on a plain window, the second `dx`, `dy` from the first.
std::vector<std::string> twoFields(int dx, int dy) {
  QWidget w;
  w.resize(300, 200);
  auto* a = new QLineEdit("A", &w);
  a->setObjectName("a");
  a->setGeometry(10, 10, 40, 20);
  auto* b = new QLineEdit("B", &w);
  b->setObjectName("b");
  b->setGeometry(10 + dx, 10 + dy, 40, 20);
  w.show();
  return touchingSiblings(w);
}

TEST(LayoutCheck, SiblingsThatTouchOrOverlap) {
  struct Case {
    int dx, dy;
    const char* found;  // null: nothing
  } cases[] = {
      {39, 0, "a \"A\" and b \"B\": overlap"},  // one pixel over its neighbour
      {40, 0, "a \"A\" and b \"B\": touch"},    // edge to edge, no pixel between
      {41, 0, nullptr},                         // one pixel between
      {0, 19, "a \"A\" and b \"B\": overlap"},  // one above the other
      {0, 20, "a \"A\" and b \"B\": touch"},
      {0, 21, nullptr},
      {40, 20, nullptr},  // only the corners meet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    const std::vector<std::string> found = twoFields(c.dx, c.dy);
    EXPECT_EQ(found, c.found ? std::vector<std::string>{c.found} : std::vector<std::string>{});
  }
}

// A container's own children are not its siblings; a control drawn over a
// group box or panel beside it is inside it as meant; hidden ones are not shown.
TEST(LayoutCheck, ContainersAndHiddenControlsAreNoNeighbours) {
  QWidget w;
  w.resize(300, 200);
  auto* group = new QGroupBox("Group", &w);
  group->setGeometry(10, 10, 200, 100);
  (new QLabel("inside", group))->setGeometry(0, 0, 200, 20);
  (new QLabel("over", &w))->setGeometry(20, 30, 60, 20);
  auto* hidden = new QLineEdit(&w);
  hidden->setGeometry(10, 10, 50, 22);
  hidden->hide();
  w.show();
  EXPECT_EQ(touchingSiblings(w), std::vector<std::string>{});

  // A label half over the group box's edge is a fault.
  auto* edge = new QLabel("edge", &w);
  edge->setGeometry(190, 30, 60, 20);
  edge->show();
  EXPECT_EQ(touchingSiblings(w), std::vector<std::string>{"QGroupBox \"Group\" and QLabel \"edge\": overlap"});
}

// A title wider than the title bar leaves is reported, until the window is
// fitted to it; a number wider than its field is reported.
TEST(LayoutCheck, CutTitlesAndNumbers) {
  QWidget w;
  w.setWindowTitle("Box configuration");
  // As a window that no one fitted.
  w.setMinimumWidth(0);
  w.resize(120, 80);
  ASSERT_LT(w.width(), titleBarWidth(w.windowTitle()));
  EXPECT_EQ(cutTitle(w).size(), 1u);
  fitTitle(w);
  EXPECT_EQ(w.width(), titleBarWidth(w.windowTitle()));
  EXPECT_EQ(cutTitle(w), std::vector<std::string>{});

  auto* e = new QLineEdit("123456.789", &w);
  e->setGeometry(10, 10, 30, 22);
  w.show();
  const std::vector<std::string> cut = clippedTexts(w);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].rfind("QLineEdit \"123456.789\": number cut", 0), 0u) << cut[0];
  e->setGeometry(10, 10, 120, 22);
  EXPECT_EQ(clippedTexts(w), std::vector<std::string>{});
}

}  // namespace
}  // namespace trevum::testing
