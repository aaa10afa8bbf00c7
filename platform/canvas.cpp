#include "platform/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>

namespace trevum {

// ---- mapping -------------------------------------------------------------

double TCanvas::scaleX() const {
  if (mapMode_ != MM_ANISOTROPIC || winExt_.cx == 0) return 1.0;
  return double(vpExt_.cx) / double(winExt_.cx);
}
double TCanvas::scaleY() const {
  if (mapMode_ != MM_ANISOTROPIC || winExt_.cy == 0) return 1.0;
  return double(vpExt_.cy) / double(winExt_.cy);
}

TPoint TCanvas::toDevice(double x, double y) const {
  if (mapMode_ != MM_ANISOTROPIC) return {int(std::lround(x)), int(std::lround(y))};
  double dx = (x - winOrg_.x) * scaleX() + vpOrg_.x;
  double dy = (y - winOrg_.y) * scaleY() + vpOrg_.y;
  auto clampI = [](double v) { return int(std::lround(std::clamp(v, -1e7, 1e7))); };
  return {clampI(dx), clampI(dy)};
}

// ---- recording canvas ----------------------------------------------------

TRecordingCanvas::Call TRecordingCanvas::make(Op op) const {
  Call c;
  c.op = op;
  c.pen = pen;
  c.brush = brush;
  c.font = font;
  return c;
}

void TRecordingCanvas::moveTo(int x, int y) {
  TCanvas::moveTo(x, y);
  Call c = make(MoveTo);
  c.pts = {{x, y}};
  calls.push_back(c);
}
void TRecordingCanvas::lineTo(int x, int y) {
  Call c = make(LineTo);
  c.pts = {pos_, {x, y}};
  calls.push_back(c);
  pos_ = {x, y};
}
void TRecordingCanvas::polyline(const std::vector<TPoint>& pts) {
  Call c = make(Polyline);
  c.pts = pts;
  calls.push_back(c);
}
void TRecordingCanvas::polygon(const std::vector<TPoint>& pts) {
  Call c = make(Polygon);
  c.pts = pts;
  calls.push_back(c);
}
void TRecordingCanvas::rectangle(int l, int t, int r, int b) {
  Call c = make(Rectangle);
  c.pts = {{l, t}, {r, b}};
  calls.push_back(c);
}
void TRecordingCanvas::fillRect(const TRect& r) {
  Call c = make(FillRect);
  c.pts = {{r.left, r.top}, {r.right, r.bottom}};
  calls.push_back(c);
}
void TRecordingCanvas::ellipse(int l, int t, int r, int b) {
  Call c = make(Ellipse);
  c.pts = {{l, t}, {r, b}};
  calls.push_back(c);
}
void TRecordingCanvas::setPixel(int x, int y, TColor col) {
  Call c = make(SetPixel);
  c.pts = {{x, y}};
  c.color = col;
  calls.push_back(c);
}
void TRecordingCanvas::textOut(int x, int y, std::string_view text) {
  Call c = make(TextOut);
  c.pts = {{x, y}};
  c.text = std::string(text);
  c.flags = textAlign;
  calls.push_back(c);
}
int TRecordingCanvas::drawText(TRect& r, std::string_view text, unsigned format) {
  TSize s = textExtent(text);
  if (format & DT_CALCRECT) {
    r.right = std::max(r.right, r.left + s.cx);
    r.bottom = r.top + s.cy;
    return s.cy;
  }
  Call c = make(DrawText);
  c.pts = {{r.left, r.top}, {r.right, r.bottom}};
  c.text = std::string(text);
  c.flags = format;
  calls.push_back(c);
  return s.cy;
}
TSize TRecordingCanvas::textExtent(std::string_view text) {
  int lines = 1, longest = 0, cur = 0;
  for (char ch : text) {
    if (ch == '\n') {
      ++lines;
      longest = std::max(longest, cur);
      cur = 0;
    } else if (ch != '\r') {
      ++cur;
    }
  }
  longest = std::max(longest, cur);
  return {longest * charWidth, lines * std::abs(font.height)};
}
void TRecordingCanvas::drawImage(int x, int y, const QImage&) {
  Call c = make(DrawImage);
  c.pts = {{x, y}};
  calls.push_back(c);
}
void TRecordingCanvas::stretchImage(const TRect& r, const QImage&) {
  Call c = make(StretchImage);
  c.pts = {{r.left, r.top}, {r.right, r.bottom}};
  calls.push_back(c);
}
std::vector<TRecordingCanvas::Call> TRecordingCanvas::callsOf(Op op) const {
  std::vector<Call> r;
  for (const auto& c : calls)
    if (c.op == op) r.push_back(c);
  return r;
}

// ---- QImage canvas --------------------------------------------------------

namespace {

QColor toQ(TColor c) { return QColor(colorR(c), colorG(c), colorB(c)); }

QString familyFor(const std::string& name) {
  if (name == "Arial" || name == "Helvetica" || name == "MS Sans Serif") return QStringLiteral("Liberation Sans");
  if (name == "Times New Roman") return QStringLiteral("Liberation Serif");
  if (name == "Courier New") return QStringLiteral("Liberation Mono");
  return QString::fromStdString(name);
}

}  // namespace

struct TImageCanvas::Impl {
  QImage image;
};

TImageCanvas::TImageCanvas(int width, int height, TColor background) : d_(new Impl) {
  d_->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  d_->image.fill(toQ(background));
}

TImageCanvas::~TImageCanvas() { delete d_; }

QImage& TImageCanvas::image() { return d_->image; }

void TImageCanvas::setClipRect(const TRect& r) { TCanvas::setClipRect(r); }

namespace {

// Sets up a painter with the canvas state: device coordinates, clip, pen and brush.
struct Painter {
  QPainter p;
  Painter(QImage& img, const TCanvas& c, bool withPen, bool withBrush) : p(&img) {
    const TRect& cl = c.clipRect();
    if (cl.right > cl.left && cl.bottom > cl.top) p.setClipRect(QRect(cl.left, cl.top, cl.width(), cl.height()));
    if (withPen && c.pen.style != psClear) {
      // World widths of 1 or less are cosmetic one-pixel pens.
      double w = c.pen.width * std::fabs(c.scaleX());
      QPen qp(toQ(c.pen.color));
      qp.setWidthF(c.pen.width <= 1 ? 0.0 : std::max(1.0, w));
      qp.setCosmetic(c.pen.width <= 1);
      switch (c.pen.style) {
        case psDash: qp.setStyle(Qt::DashLine); break;
        case psDot: qp.setStyle(Qt::DotLine); break;
        case psDashDot: qp.setStyle(Qt::DashDotLine); break;
        case psDashDotDot: qp.setStyle(Qt::DashDotDotLine); break;
        default: qp.setStyle(Qt::SolidLine); break;
      }
      qp.setCapStyle(Qt::FlatCap);
      p.setPen(qp);
    } else {
      p.setPen(Qt::NoPen);
    }
    if (withBrush && c.brush.style != bsClear) p.setBrush(toQ(c.brush.color));
    else p.setBrush(Qt::NoBrush);
  }
};

QFont qfont(const TCanvas& c) {
  QFont f(familyFor(c.font.name));
  int px = std::max(1, int(std::lround(std::abs(c.font.height) * std::fabs(c.scaleY()))));
  f.setPixelSize(px);
  f.setWeight(c.font.weight >= 700 ? QFont::Bold : QFont::Normal);
  f.setItalic(c.font.italic);
  f.setUnderline(c.font.underline);
  return f;
}

}  // namespace

void TImageCanvas::lineTo(int x, int y) {
  TPoint a = toDevice(pos_.x, pos_.y), b = toDevice(x, y);
  pos_ = {x, y};
  if (a == b) return;
  Painter pp(d_->image, *this, true, false);
  // The end point itself is not drawn, as on Windows: stop one pixel short.
  double dx = b.x - a.x, dy = b.y - a.y;
  double len = std::hypot(dx, dy);
  QPointF end(b.x - dx / len, b.y - dy / len);
  if (len <= 1.0) pp.p.drawPoint(a.x, a.y);
  else pp.p.drawLine(QPointF(a.x, a.y), end);
}

void TImageCanvas::polyline(const std::vector<TPoint>& pts) {
  if (pts.empty()) return;
  TPoint save = pos_;
  moveTo(pts[0].x, pts[0].y);
  for (std::size_t i = 1; i < pts.size(); ++i) lineTo(pts[i].x, pts[i].y);
  pos_ = save;
}

void TImageCanvas::polygon(const std::vector<TPoint>& pts) {
  if (pts.size() < 2) return;
  Painter pp(d_->image, *this, true, true);
  QPolygon poly;
  for (auto& p : pts) {
    TPoint d = toDevice(p.x, p.y);
    poly << QPoint(d.x, d.y);
  }
  pp.p.drawPolygon(poly);
}

void TImageCanvas::rectangle(int l, int t, int r, int b) {
  TPoint a = toDevice(l, t), z = toDevice(r, b);
  int x0 = std::min(a.x, z.x), x1 = std::max(a.x, z.x), y0 = std::min(a.y, z.y), y1 = std::max(a.y, z.y);
  if (x1 - x0 < 1 || y1 - y0 < 1) return;
  // Right and bottom edges exclusive: the outline covers x0..x1-1, y0..y1-1.
  if (brush.style != bsClear) {
    Painter pp(d_->image, *this, false, true);
    pp.p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), toQ(brush.color));
  }
  if (pen.style != psClear) {
    Painter pp(d_->image, *this, true, false);
    pp.p.drawRect(QRectF(x0 + 0.5, y0 + 0.5, x1 - x0 - 1, y1 - y0 - 1));
  }
}

void TImageCanvas::fillRect(const TRect& r) {
  TPoint a = toDevice(r.left, r.top), z = toDevice(r.right, r.bottom);
  int x0 = std::min(a.x, z.x), x1 = std::max(a.x, z.x), y0 = std::min(a.y, z.y), y1 = std::max(a.y, z.y);
  if (x1 <= x0 || y1 <= y0) return;
  Painter pp(d_->image, *this, false, false);
  pp.p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), toQ(brush.color));
}

void TImageCanvas::ellipse(int l, int t, int r, int b) {
  TPoint a = toDevice(l, t), z = toDevice(r, b);
  Painter pp(d_->image, *this, true, true);
  pp.p.setRenderHint(QPainter::Antialiasing, false);
  pp.p.drawEllipse(QRectF(std::min(a.x, z.x) + 0.5, std::min(a.y, z.y) + 0.5, std::abs(z.x - a.x) - 1,
                          std::abs(z.y - a.y) - 1));
}

void TImageCanvas::setPixel(int x, int y, TColor c) {
  TPoint d = toDevice(x, y);
  const TRect& cl = clip_;
  if (cl.right > cl.left && (d.x < cl.left || d.x >= cl.right || d.y < cl.top || d.y >= cl.bottom)) return;
  if (d.x >= 0 && d.y >= 0 && d.x < d_->image.width() && d.y < d_->image.height())
    d_->image.setPixel(d.x, d.y, toQ(c).rgb());
}

TSize TImageCanvas::textExtent(std::string_view text) {
  QFontMetrics fm(qfont(*this));
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  QRect br = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, s);
  double sx = std::fabs(scaleX()), sy = std::fabs(scaleY());
  return {int(std::lround(br.width() / (sx > 0 ? sx : 1))), int(std::lround(std::max(br.height(), fm.height()) / (sy > 0 ? sy : 1)))};
}

void TImageCanvas::textOut(int x, int y, std::string_view text) {
  QFont f = qfont(*this);
  QFontMetrics fm(f);
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  TPoint d = toDevice(x, y);
  int w = fm.horizontalAdvance(s);
  int dx = 0, dy = 0;
  unsigned h = textAlign & 6;
  if (h == TA_CENTER) dx = -w / 2;
  else if (h == TA_RIGHT) dx = -w;
  unsigned v = textAlign & 24;
  if (v == TA_BASELINE) dy = 0;
  else if (v == TA_BOTTOM) dy = -fm.descent();
  else dy = fm.ascent();
  Painter pp(d_->image, *this, false, false);
  pp.p.setFont(f);
  if (font.escapement != 0) {
    pp.p.translate(d.x, d.y);
    pp.p.rotate(-font.escapement / 10.0);
    d = {0, 0};
  }
  if (bkMode == OPAQUE) {
    int top = d.y + dy - fm.ascent();
    pp.p.fillRect(QRect(d.x + dx, top, w, fm.height()), toQ(bkColor));
  }
  pp.p.setPen(toQ(font.color));
  pp.p.drawText(QPoint(d.x + dx, d.y + dy), s);
  if (textAlign & TA_UPDATECP) pos_.x = x + int(std::lround(w / (std::fabs(scaleX()) > 0 ? std::fabs(scaleX()) : 1)));
}

int TImageCanvas::drawText(TRect& r, std::string_view text, unsigned format) {
  QFont f = qfont(*this);
  QFontMetrics fm(f);
  QString s = QString::fromUtf8(text.data(), int(text.size())).remove(QChar('\r'));
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & DT_SINGLELINE) flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  else flags |= Qt::AlignTop;
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  TPoint a = toDevice(r.left, r.top), z = toDevice(r.right, r.bottom);
  QRect qr(a.x, a.y, std::max(0, z.x - a.x), std::max(0, z.y - a.y));
  QRect br = fm.boundingRect(qr.width() > 0 ? qr : QRect(a.x, a.y, 100000, 100000), flags, s);
  double sy = std::fabs(scaleY()) > 0 ? std::fabs(scaleY()) : 1;
  double sx = std::fabs(scaleX()) > 0 ? std::fabs(scaleX()) : 1;
  if (format & DT_CALCRECT) {
    r.right = r.left + int(std::lround(br.width() / sx));
    r.bottom = r.top + int(std::lround(br.height() / sy));
    return int(std::lround(br.height() / sy));
  }
  Painter pp(d_->image, *this, false, false);
  if (!(format & DT_NOCLIP)) pp.p.setClipRect(qr, Qt::IntersectClip);
  pp.p.setFont(f);
  if (bkMode == OPAQUE) pp.p.fillRect(br, toQ(bkColor));
  pp.p.setPen(toQ(font.color));
  pp.p.drawText(qr, flags, s);
  return int(std::lround(br.height() / sy));
}

void TImageCanvas::drawImage(int x, int y, const QImage& img) {
  TPoint d = toDevice(x, y);
  Painter pp(d_->image, *this, false, false);
  pp.p.drawImage(QPoint(d.x, d.y), img);
}

void TImageCanvas::stretchImage(const TRect& r, const QImage& img) {
  TPoint a = toDevice(r.left, r.top), z = toDevice(r.right, r.bottom);
  Painter pp(d_->image, *this, false, false);
  pp.p.drawImage(QRect(a.x, a.y, z.x - a.x, z.y - a.y), img);
}

}  // namespace trevum
