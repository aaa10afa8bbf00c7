/*
 * Separate tool window that shows one plot of the graph window. The constructor builds an image
 * above a status bar and routes the image's mouse callbacks to the handlers. draw asks the graph
 * to paint plot `index` into that image. The mouse handlers bind the graph's plot to this image
 * before forwarding moves and presses, so read-outs and drags land here. Closing clears the
 * graph's clone flag and back-pointer and drops `graph`, after which every handler returns early.
 */
#include "app/graphs/sgraph.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/graphs/graph.h"
#include "app/shell/mainform.h"
#include "platform/imagewidget.h"
#include "plot/plotxybase.h"
#include "widgets/icheckbox.h"

namespace trevum {

TSGraph::TSGraph(TTrevumMainForm* mainForm, int index, TGraph* graph)
    : QWidget(mainForm, Qt::Tool), index(index), graph(graph), mainForm_(mainForm) {
  setObjectName("SGraph");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(TGraph::CAPTIONS[index]);
  setMaximumSize(680, 500);
  setMouseTracking(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Image = new TImageWidget(this);
  Image->setObjectName("Image");
  Image->onMouseMove = [this](int shift, int x, int y) { ImageMouseMove(shift, x, y); };
  Image->onMouseDown = [this](int button, int shift, int x, int y) { ImageMouseDown(button, shift, x, y); };
  Image->onMouseUp = [this](int, int, int, int) { ImageMouseUp(); };
  Image->onDblClick = [this] { ImageDblClick(); };
  layout->addWidget(Image, 1);
  auto* sb = new QStatusBar(this);
  statusPanel0 = addStatusPanels(sb);
  layout->addWidget(sb);
  // A client area of 700 x 480 asked for; the size limit takes the width to 680.
  resize(700, 480);
}

void TSGraph::draw() {
  // Nothing is drawn until the graph reports ready; a closed window, whose graph is null, draws
  // nothing.
  if (graph && graph->ready) graph->drawInto(index, *Image);
}

std::string TSGraph::statusText() const { return statusPanel0->text().toStdString(); }

void TSGraph::ImageMouseMove(int shift, int x, int y) {
  if (!graph) return;
  // The plot edits the text in place, starting from the last text shown, so a move that leaves it
  // alone keeps the previous read-out on the panel.
  std::string text = panel_;
  graph->bindTo(index, *Image).mouseMove(shift, x, y, &Image->canvas(), &text);
  panel_ = text;
  statusPanel0->setText(QString::fromStdString(text));
}

void TSGraph::ImageMouseDown(int button, int shift, int x, int y) {
  if (!graph) return;
  graph->bindTo(index, *Image).mouseDown(mainForm_, mainForm_->handle(), button, shift, x, y, &Image->canvas(), Image);
  // A right press is followed by a move at the same point, so the panel shows the read-out for the
  // press position at once.
  if (button == kButtonRight) ImageMouseMove(shift, x, y);
  Image->refresh();
}

void TSGraph::ImageMouseUp() {
  if (graph) graph->plots[index]->mouseUp();
}

void TSGraph::FormMouseMove() {
  // A move over the window outside the image clears both the kept text and the panel.
  panel_.clear();
  statusPanel0->setText(QString());
}

void TSGraph::FormClose() {
  if (!graph) return;
  // The clone slot is released only while it still points at this window; the box's set() then
  // runs with the flag already false, and graph is nulled last so later events do nothing.
  graph->cloneFlags[index] = false;
  if (graph->clones[index] == this) graph->clones[index] = nullptr;
  graph->cloneBoxes[index]->set();
  graph = nullptr;
}

void TSGraph::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  SizeChanged();
}

void TSGraph::closeEvent(QCloseEvent* e) {
  // FormClose runs before the base handler, so the graph forgets this window before
  // WA_DeleteOnClose deletes it.
  FormClose();
  QWidget::closeEvent(e);
}

void TSGraph::mouseMoveEvent(QMouseEvent*) { FormMouseMove(); }

}  // namespace trevum
