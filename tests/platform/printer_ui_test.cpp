#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "platform/imagewidget.h"
#include "platform/printer.h"

using namespace trevum;

namespace {
// A 10 x 10 red bitmap with a blue top-left pixel.
QImage smallBitmap() {
  QImage b(10, 10, QImage::Format_RGB32);
  b.fill(QColor(255, 0, 0));
  b.setPixel(0, 0, qRgb(0, 0, 255));
  return b;
}
}  // namespace

TEST(PrinterCanvas, AnImagePageGetsTheStretchedBitmapThroughTheMappingWhenTheJobEnds) {
  PrintSetup s = ScriptedDialogs::imagePage(400, 300);
  TPrinterCanvas c(s);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.pageSize().cx, 400);
  EXPECT_EQ(c.pageSize().cy, 300);
  c.setMapMode(MM_ANISOTROPIC);
  c.setWindowExt(10, 10);
  c.setViewportExt(100, 50);
  c.setViewportOrg(20, 30);
  c.stretchImage({0, 0, 10, 10}, smallBitmap());
  EXPECT_EQ(s.page->pixel(50, 50), qRgb(255, 255, 255));  // nothing before the job ends
  ASSERT_TRUE(c.endDoc());
  EXPECT_FALSE(c.endDoc());  // once only
  EXPECT_EQ(s.page->pixel(19, 29), qRgb(255, 255, 255));
  EXPECT_EQ(s.page->pixel(21, 31), qRgb(0, 0, 255));     // the scaled top-left pixel
  EXPECT_EQ(s.page->pixel(119, 79), qRgb(255, 0, 0));
  EXPECT_EQ(s.page->pixel(121, 81), qRgb(255, 255, 255));
}

TEST(PrinterCanvas, APdfJobWritesAFileOfAnA4PageAndABadTargetFails) {
  QTemporaryDir dir;
  std::string file = QDir(dir.path()).filePath("page.pdf").toStdString();
  {
    TPrinterCanvas c(ScriptedDialogs::pdfFile(file));
    ASSERT_TRUE(c.ok());
    // A4 at the printer resolution, whole sheet.
    EXPECT_NEAR(c.pageSize().cx, 210 / 25.4 * TPrinterCanvas::kResolution, 2);
    EXPECT_NEAR(c.pageSize().cy, 297 / 25.4 * TPrinterCanvas::kResolution, 2);
    c.stretchImage({0, 0, 100, 100}, smallBitmap());
    ASSERT_TRUE(c.endDoc());
  }
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));

  TPrinterCanvas bad(ScriptedDialogs::pdfFile(QDir(dir.path()).filePath("no/such/dir/x.pdf").toStdString()));
  EXPECT_FALSE(bad.endDoc());
  PrintSetup noPage;
  noPage.target = PrintSetup::ImagePage;
  TPrinterCanvas none(noPage);
  EXPECT_FALSE(none.ok());
  EXPECT_FALSE(none.endDoc());
  // A job dropped without endDoc writes nothing.
  std::string dropped = QDir(dir.path()).filePath("dropped.pdf").toStdString();
  { TPrinterCanvas c(ScriptedDialogs::pdfFile(dropped)); }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dropped)));
}

TEST(ImageWidget, PaintsItsCanvasFollowsItsSizeAndHandsOnTheMouse) {
  TImageWidget w;
  w.resize(120, 80);
  EXPECT_EQ(w.canvas().deviceSize().cx, 120);
  EXPECT_EQ(w.canvas().deviceSize().cy, 80);
  w.canvas().brush.color = clRed;
  w.canvas().fillRect({10, 10, 20, 20});
  QImage shot = w.grab().toImage();
  EXPECT_EQ(shot.pixel(15, 15), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(30, 30), qRgb(255, 255, 255));

  struct Ev {
    char kind;
    int button, shift, x, y;
  };
  std::vector<Ev> evs;
  w.onMouseMove = [&](int s, int x, int y) { evs.push_back({'m', -1, s, x, y}); };
  w.onMouseDown = [&](int b, int s, int x, int y) { evs.push_back({'d', b, s, x, y}); };
  w.onMouseUp = [&](int b, int s, int x, int y) { evs.push_back({'u', b, s, x, y}); };
  QTest::mousePress(&w, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
  QTest::mouseRelease(&w, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
  QMouseEvent move(QEvent::MouseMove, QPointF(9, 10), QPointF(9, 10), Qt::NoButton, Qt::LeftButton,
                   Qt::ControlModifier);
  QApplication::sendEvent(&w, &move);
  ASSERT_EQ(evs.size(), 4u);
  EXPECT_EQ(evs[0].kind, 'd');
  EXPECT_EQ(evs[0].button, kButtonRight);
  EXPECT_EQ(evs[0].shift, kShiftShift | kShiftRight);
  EXPECT_EQ(evs[0].x, 5);
  EXPECT_EQ(evs[0].y, 6);
  EXPECT_EQ(evs[1].kind, 'u');
  EXPECT_EQ(evs[2].button, kButtonLeft);
  EXPECT_EQ(evs[3].kind, 'm');
  EXPECT_EQ(evs[3].shift, kShiftCtrl | kShiftLeft);
  EXPECT_EQ(evs[3].x, 9);

  w.resize(60, 40);
  EXPECT_EQ(w.canvas().deviceSize().cx, 60);
}
