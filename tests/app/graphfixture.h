#pragma once
// A main window with its graph window, and helpers to put a curve into a
// plot's set, open separate windows and measure what a picture holds.
#include <QImage>
#include <memory>
#include <vector>

#include "app/graphs/graph.h"
#include "app/graphs/sgraph.h"
#include "model/curve.h"
#include "model/globals.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {

class GraphWindow : public ::testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TTrevumMainForm>(); }
  void TearDown() override {
    if (form)
      for (auto& s : form->leftSets) s.clear();
    form.reset();
  }
  TGraph& g() { return *form->graph; }
  // One curve of constant level in plot i's left set.
  void putCurve(int i, double level) {
    values.assign(MAX_POINTS, level);
    curve.values = values.data();
    curve.nPoints = getNumPoints();
    curve.lastIndex = getNumPoints();
    form->plots[i].left->clear();
    form->plots[i].left->add(&curve);
    form->plots[i].left->yMin = level - 50;
    form->plots[i].left->yMax = level + 10;
  }
  // Opens or closes plot i's separate window as the clone box does.
  void tick(int i, bool on) {
    g().cloneFlags[i] = on;
    sendMessage(&g(), WM_VALUE_CHANGED, CHANGE_GRAPH_CLONE, i);
  }
  // The smallest box holding every pixel that is not white.
  static QRect inked(const QImage& img) {
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xffffff) != 0xffffff) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
  }

  ShellEnv env;
  std::unique_ptr<TTrevumMainForm> form;
  std::vector<double> values;
  TCurve curve;
};

}  // namespace trevum::testing
