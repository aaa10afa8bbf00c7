#pragma once
// A separate window for one of the graph window's plots, so graphs can be
// seen side by side. It owns no plot: it draws the graph window's plot into
// its own image, so it shows the same curves, legend and call-out box.
#include <QWidget>
#include <string>

class QLabel;

namespace trevum {

class TTrevumMainForm;
class TGraph;
class TImageWidget;

class TSGraph : public QWidget {
 public:
  TSGraph(TTrevumMainForm* mainForm, int index, TGraph* graph);

  int index;
  TGraph* graph;
  TImageWidget* Image = nullptr;
  QLabel* statusPanel0 = nullptr;

  // The plot drawn into this window's image.
  void draw();
  std::string statusText() const;

  // ---- the form's handlers ----
  void ImageMouseMove(int shift, int x, int y);
  void ImageMouseDown(int button, int shift, int x, int y);
  // Ends a drag begun here, as the page's image does.
  void ImageMouseUp();
  void ImageDblClick() {}
  void FormMouseMove();
  void SizeChanged() { draw(); }
  void FormClose();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  TTrevumMainForm* mainForm_;
  std::string panel_;
};

}  // namespace trevum
