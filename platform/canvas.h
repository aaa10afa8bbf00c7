#pragma once
// A drawing surface that keeps the state a Windows device context keeps:
// pen, brush, font, current position, text alignment, background mode, the
// world-to-device mapping and a clip rectangle in device pixels. Coordinates
// given to the drawing operations are logical (world) units.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QImage;

namespace trevum {

using TColor = std::uint32_t;  // 0x00BBGGRR

constexpr TColor rgb(int r, int g, int b) {
  return TColor((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
constexpr int colorR(TColor c) { return int(c & 0xff); }
constexpr int colorG(TColor c) { return int((c >> 8) & 0xff); }
constexpr int colorB(TColor c) { return int((c >> 16) & 0xff); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xffffff;
constexpr TColor clSilver = 0xc0c0c0;
constexpr TColor clGray = 0x808080;
constexpr TColor clRed = 0x0000ff;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xff0000;

// Pen styles in file order.
enum TPenStyle : int { psSolid = 0, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle : int { bsSolid = 0, bsClear = 1 };

struct TPen {
  TColor color = clBlack;
  int style = psSolid;
  int width = 1;
  bool operator==(const TPen&) const = default;
};

struct TBrush {
  TColor color = clWhite;
  int style = bsSolid;
  bool operator==(const TBrush&) const = default;
};

struct TFont {
  std::string name = "Arial";  // "Arial" and "Times New Roman" map to the Liberation fonts
  int height = 13;             // character height in logical units
  int weight = 400;            // 700 bold
  bool italic = false;
  bool underline = false;
  int escapement = 0;          // tenths of a degree, counter-clockwise
  TColor color = clBlack;
  bool operator==(const TFont&) const = default;
};

// Text alignment (SetTextAlign).
enum : unsigned {
  TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
  TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
  TA_UPDATECP = 1,
};
// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// Mapping modes.
enum : int { MM_TEXT = 1, MM_ANISOTROPIC = 8 };
// DrawText formats.
enum : unsigned {
  DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
};

struct TPoint {
  int x = 0, y = 0;
  bool operator==(const TPoint&) const = default;
};
struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const TRect&) const = default;
};
struct TSize {
  int cx = 0, cy = 0;
};

class TCanvas {
 public:
  virtual ~TCanvas() = default;

  // State, read and set directly like the toolkit's canvas properties.
  TPen pen;
  TBrush brush;
  TFont font;
  unsigned textAlign = TA_LEFT | TA_TOP;
  int bkMode = OPAQUE;
  TColor bkColor = clWhite;

  // Mapping.
  void setMapMode(int mode) { mapMode_ = mode; }
  int mapMode() const { return mapMode_; }
  void setWindowOrg(int x, int y) { winOrg_ = {x, y}; }
  void setWindowExt(int cx, int cy) { winExt_ = {cx, cy}; }
  void setViewportOrg(int x, int y) { vpOrg_ = {x, y}; }
  void setViewportExt(int cx, int cy) { vpExt_ = {cx, cy}; }
  TPoint toDevice(double x, double y) const;  // rounded, kept within +-1e7 pixels
  void toDeviceExact(double x, double y, double& dx, double& dy) const;  // neither rounded nor limited
  double scaleX() const;  // device pixels per logical unit
  double scaleY() const;

  // Clip rectangle in device pixels; an empty rectangle turns clipping off.
  virtual void setClipRect(const TRect& r) { clip_ = r; }
  const TRect& clipRect() const { return clip_; }

  TPoint penPos() const { return pos_; }
  TPoint viewportOrg() const { return vpOrg_; }
  // Size of the whole target in device pixels; 0 x 0 when it has none.
  virtual TSize deviceSize() const { return {}; }

  // Drawing in logical units. Lines and rectangles exclude their last pixel.
  virtual void moveTo(int x, int y) { pos_ = {x, y}; }
  virtual void lineTo(int x, int y) = 0;
  virtual void polyline(const std::vector<TPoint>& pts) = 0;
  virtual void polygon(const std::vector<TPoint>& pts) = 0;  // outline with pen, filled with brush
  virtual void rectangle(int l, int t, int r, int b) = 0;      // pen outline, brush fill
  virtual void fillRect(const TRect& r) = 0;                   // brush only
  virtual void ellipse(int l, int t, int r, int b) = 0;
  virtual void setPixel(int x, int y, TColor c) = 0;
  // Aligned by textAlign; with TA_UPDATECP at the current position, which moves past the text.
  virtual void textOut(int x, int y, std::string_view text) = 0;
  // Draws text in a rectangle (DrawText); with DT_CALCRECT only measures and
  // widens/heightens the rectangle. Returns the text height.
  virtual int drawText(TRect& r, std::string_view text, unsigned format) = 0;
  virtual TSize textExtent(std::string_view text) = 0;  // logical units
  int textWidth(std::string_view t) { return textExtent(t).cx; }
  int textHeight(std::string_view t) { return textExtent(t).cy; }
  virtual void drawImage(int x, int y, const QImage& img) = 0;
  virtual void stretchImage(const TRect& r, const QImage& img) = 0;
  // Rectangle with corners rounded by an ellipse of cw x ch (RoundRect): pen outline, brush fill.
  virtual void roundRect(int l, int t, int r, int b, int cw, int ch) = 0;
  // The dotted outline that marks a focus (DrawFocusRect): every other pixel inverted.
  virtual void drawFocusRect(const TRect& r) = 0;
  // Text whose tabs advance to the next multiple of tabStop from x (TabbedTextOut), aligned by textAlign.
  virtual void tabbedTextOut(int x, int y, std::string_view text, int tabStop);
  TSize tabbedTextExtent(std::string_view text, int tabStop);

 protected:
  TPoint pos_;
  int mapMode_ = MM_TEXT;
  TPoint winOrg_{0, 0};
  TSize winExt_{1, 1};
  TPoint vpOrg_{0, 0};
  TSize vpExt_{1, 1};
  TRect clip_;
};

// Records every call with its logical arguments and the state it used, for tests.
class TRecordingCanvas : public TCanvas {
 public:
  enum Op {
    MoveTo, LineTo, Polyline, Polygon, Rectangle, FillRect, Ellipse, SetPixel, TextOut, DrawText, DrawImage,
    StretchImage, RoundRect, FocusRect, TabbedTextOut
  };
  struct Call {
    Op op;
    std::vector<TPoint> pts;  // the points or corners of the call
    std::string text;
    TPen pen;
    TBrush brush;
    TFont font;
    unsigned flags = 0;  // textAlign for TextOut, format for DrawText
    TColor color = 0;    // SetPixel
    int bkMode = OPAQUE;
  };
  std::vector<Call> calls;
  int charWidth = 7;  // fixed metrics so measured layouts are predictable
  TSize size;         // what deviceSize() answers

  TSize deviceSize() const override { return size; }

  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void polyline(const std::vector<TPoint>& pts) override;
  void polygon(const std::vector<TPoint>& pts) override;
  void rectangle(int l, int t, int r, int b) override;
  void fillRect(const TRect& r) override;
  void ellipse(int l, int t, int r, int b) override;
  void setPixel(int x, int y, TColor c) override;
  void textOut(int x, int y, std::string_view text) override;
  int drawText(TRect& r, std::string_view text, unsigned format) override;
  TSize textExtent(std::string_view text) override;
  void drawImage(int x, int y, const QImage& img) override;
  void stretchImage(const TRect& r, const QImage& img) override;
  void roundRect(int l, int t, int r, int b, int cw, int ch) override;  // corners {l,t},{r,b},{cw,ch}
  void drawFocusRect(const TRect& r) override;
  void tabbedTextOut(int x, int y, std::string_view text, int tabStop) override;  // pts {x,y},{tabStop,0}

  // Calls of one kind, in order.
  std::vector<Call> callsOf(Op op) const;

 private:
  Call make(Op op) const;
};

// Paints with QPainter on a QImage it owns (32-bit RGB).
class TImageCanvas : public TCanvas {
 public:
  TImageCanvas(int width, int height, TColor background = clWhite);
  ~TImageCanvas() override;
  TImageCanvas(const TImageCanvas&) = delete;
  TImageCanvas& operator=(const TImageCanvas&) = delete;
  QImage& image();
  TSize deviceSize() const override;

  void setClipRect(const TRect& r) override;
  // A lineTo that starts where the previous one ended, with the same pen,
  // continues its dash pattern; a moveTo starts it afresh.
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void polyline(const std::vector<TPoint>& pts) override;
  void polygon(const std::vector<TPoint>& pts) override;
  void rectangle(int l, int t, int r, int b) override;
  void fillRect(const TRect& r) override;
  void ellipse(int l, int t, int r, int b) override;
  void setPixel(int x, int y, TColor c) override;
  void textOut(int x, int y, std::string_view text) override;
  int drawText(TRect& r, std::string_view text, unsigned format) override;
  TSize textExtent(std::string_view text) override;
  void drawImage(int x, int y, const QImage& img) override;
  void stretchImage(const TRect& r, const QImage& img) override;
  void roundRect(int l, int t, int r, int b, int cw, int ch) override;
  void drawFocusRect(const TRect& r) override;

 private:
  void strokeDevice(const std::vector<std::pair<double, double>>& pts, double& phase);
  struct Impl;
  Impl* d_;
};

}  // namespace trevum
