#pragma once
// A plot: no window, but a fixed world coordinate system drawn through an
// anisotropic mapping into whatever canvas it is handed (an image, a bitmap, a
// printer page), and the mouse events its owner forwards from that image.
#include <array>
#include <string>

#include "model/rectd.h"
#include "platform/canvas.h"
#include "platform/messages.h"

class QObject;

namespace trevum {

// Shift state of a mouse event.
enum : int { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
enum : int { mbLeft = 0, mbRight = 1 };

class TPlot1 {
 public:
  static constexpr int TEXT_SIZE = 1000;  // the call-out text buffer

  TPlot1(int worldWidth, int worldHeight);
  virtual ~TPlot1() = default;
  TPlot1(const TPlot1&) = delete;
  TPlot1& operator=(const TPlot1&) = delete;

  TCanvas* canvas = nullptr;  // target of the current pass, not owned
  int deviceWidth = 0, deviceHeight = 0;
  double worldWidth, worldHeight;
  double originX, originY;
  double plotWidth, plotHeight;
  double scaleX = 1, scaleY = 1;
  int plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
  TRectD* legendBox;  // never null
  double legendDragX = 0, legendDragY = 0;
  int legendCount = 0;
  bool showLegend = true;
  TRectD* textBox;  // null: no call-out box
  char* text = nullptr;  // a buffer of TEXT_SIZE characters
  bool showTextBox = false;
  double textDragX = 0, textDragY = 0;
  bool draggingLegend = false, draggingText = false;
  double cursorX = 0, cursorY = 0;

  // image: redrawn during a drag (may be null); statusPanel: the read-out (may be null).
  virtual void mouseMove(int shift, int x, int y, TCanvas* image, std::string* statusPanel);
  // owner, notifyWindow: the dialogs' owner and the window told of their changes;
  // image: redrawn; control: the clicked image, where the dialogs are placed.
  virtual void mouseDown(QObject* owner, HWND notifyWindow, int button, int shift, int x, int y, TCanvas* image,
                         QObject* control = nullptr) {}
  virtual void mouseUp();
  virtual void drawToBitmap(TCanvas& bitmap);
  // width -1: the whole image.
  virtual void drawToImage(TCanvas& image, int width = -1, int height = -1, int x = 0, int y = 0);
  virtual void drawLegend() {}
  virtual void drawTextBox() {}
  virtual void prepareImage(TCanvas& image);
  virtual void prepareImageRegion(TCanvas& image, int width, int height, int x, int y);
  virtual void prepareBitmap(TCanvas& bitmap);
  virtual void drawContent() {}

  // Points the boxes and text at an owner's storage; a null legend box is the
  // plot's own, a null call-out box none.
  void setBoxes(TRectD* legend, TRectD* callOut, char* callOutText);

  // Font size in points of the current pass.
  int fontSize() const { return fontSize_; }
  void setFont(const char* name, int points);
  void setFontSize(int points);

 protected:
  // The call-out text, never read past its buffer.
  std::string_view textView() const;
  int worldX(double fraction) const { return int(fraction * worldWidth); }
  int worldY(double fraction) const { return int(fraction * worldHeight); }

 private:
  void prepare(TCanvas& target, int width, int height, int x, int y);
  TRectD ownLegend_{0.1, 0.1, 0.2, 0.2};
  TRectD ownTextBox_{0.95, 0.01, 0.98, 0.06};
  std::array<char, TEXT_SIZE> ownText_{};
  int fontSize_ = 12;
};

}  // namespace trevum
