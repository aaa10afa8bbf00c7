// The impedance-from-file window: the file chosen through the file dialog,
// the scaled magnitude and phase, the axes, where the curve is drawn, and an
// unreadable file.
#include "dialogs/complexzd.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>

#include "model/data.h"
#include "model/passive.h"
#include "platform/dialogs.h"
#include "platform/imagewidget.h"
#include "platform/textfile.h"
#include "tests/dialogs/dialogfixture.h"

namespace trevum::testing {
namespace {

struct ComplexZdTest : DialogTest {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  TPassiveComponent* z = nullptr;
  TComplexZd* win = nullptr;

  ComplexZdTest() { z = place<TPassiveComponent>(COMP_COMPLEX_Z); }
  // "frequency magnitude phase" lines, phase in degrees.
  std::string file(const char* name, const std::string& text) {
    const std::string path = (dir.path() + "/" + name).toStdString();
    EXPECT_TRUE(TextFile::saveBytes(path, text));
    return path;
  }
  void openWith(const std::string& path, ScriptedDialogs& d) {
    win = open<TComplexZd>(z, "TComplexZd");
    posts();
    d.queueFile(path);
    win->impBrowse->click();
  }
  void openWith(const std::string& path) { openWith(path, dialogs); }
  double at(const std::array<double, MAX_POINTS>& a, int i) const { return a[std::size_t(i)]; }
};

TEST_F(ComplexZdTest, ScaledMagnitudeAndPhase) {
  struct Case {
    const char* name;
    const char* text;
    double scale;
    double mag, phase;
  };
  const Case cases[] = {
      {"flat.txt", "1 8 0\n100000 8 0\n", 2, 16, 0},
      {"lagging.txt", "1 8 -45\n100000 8 -45\n", 1, 8, -45},
      {"imaginary.txt", "1 5 90\n100000 5 90\n", 1, 5, 90},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedDialogs chooser;
    openWith(file(k.name, k.text), chooser);
    EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_SOLVE | UPDATE_TOTALS}));
    EXPECT_TRUE(pr.p->modified);
    EXPECT_TRUE(win->fileName->text().endsWith(k.name));
    ASSERT_EQ(chooser.fileCalls().size(), 1u);
    if (k.scale != 1) typeInto(win->scale, QString::number(k.scale));
    for (int i : {0, 25, 49}) {
      EXPECT_NEAR(at(win->magnitude, i), k.mag, 1e-9);
      EXPECT_NEAR(at(win->phaseDeg, i), k.phase, 1e-6);
    }
    // The component solves with the same scaled data.
    EXPECT_NEAR(std::abs(z->current().file->scale * z->current().file->data->values[10]), k.mag, 1e-9);
    win->close();
    settle();
    z->current().file->scale = 1;
  }
}

TEST_F(ComplexZdTest, OpeningMarksNothingAndAnUnreadableFileIsNotInUse) {
  win = open<TComplexZd>(z, "TComplexZd");
  EXPECT_EQ(win->windowTitle(), "Complex impedance");
  EXPECT_EQ(win->fileName->text(), "Not in use");
  EXPECT_FALSE(pr.p->modified);
  EXPECT_TRUE(posts().empty());
  // Without data the plot shows the scale as the magnitude.
  typeInto(win->scale, "3");
  EXPECT_NEAR(at(win->magnitude, 10), 3, 1e-12);
  EXPECT_NEAR(at(win->phaseDeg, 10), 0, 1e-12);
  EXPECT_EQ(posts(), (std::vector<std::uintptr_t>{UPDATE_SCHEMATIC | UPDATE_SOLVE | UPDATE_TOTALS}));
  // Outside 0.0001 to 10 the scale is refused.
  for (const char* refused : {"0", "11", "-1"}) {
    typeInto(win->scale, refused);
    EXPECT_EQ(z->current().file->scale, 3);
  }
  dialogs.queueFile((dir.path() + "/missing.txt").toStdString());
  win->impBrowse->click();
  EXPECT_EQ(win->fileName->text(), "Not in use");
  EXPECT_NEAR(at(win->magnitude, 10), 3, 1e-12);
  // A cancelled dialog changes nothing.
  pr.p->modified = false;
  posts();
  win->impBrowse->click();
  EXPECT_FALSE(pr.p->modified);
  EXPECT_TRUE(posts().empty());
}

TEST_F(ComplexZdTest, LongFileNamesShowTheirEnd) {
  const std::string name = std::string(90, 'n') + ".txt";
  openWith(file(name.c_str(), "1 8 0\n100000 8 0\n"));
  EXPECT_EQ(win->fileName->text().size(), TComplexZd::SHOWN_NAME_CHARS);
  EXPECT_TRUE(win->fileName->text().endsWith("nnn.txt"));
}

TEST_F(ComplexZdTest, TheMagnitudeAxisFitsTheDisplayRangeAndTheCurveSitsOnTheData) {
  // 100 ohm up to 12 Hz, falling to 8 ohm at 18 Hz: below the display range's 20 Hz.
  openWith(file("rising.txt", "1 100 0\n12 100 0\n18 8 0\n100000 8 0\n"));
  EXPECT_GT(at(win->magnitude, 0), 50);
  EXPECT_LT(win->magSet.yMax, 20);
  EXPECT_EQ(win->phaseSet.yMin, -90);
  EXPECT_EQ(win->phaseSet.yMax, 90);

  // A point in the display range drawn where its value and frequency put it.
  const int i = 30;
  const TPlotXY& p = win->plot;
  const double k = 1.0 / (win->magSet.yMax - win->magSet.yMin + 1e-32);
  const int x0 = int(p.originX), y0 = int(p.originY), w = int(p.plotWidth), h = int(p.plotHeight);
  const double X = ((w - 16) * p.xPos[i] + x0 + 8 + 0.5) * p.scaleX;
  const double Y = (k * (win->magSet.yMax - at(win->magnitude, i)) * (h - 8) + y0 + 0.5) * p.scaleY;
  const QImage& image = win->Image->canvas().image();
  bool red = false;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      const QColor c = image.pixelColor(int(X) + dx, int(Y) + dy);
      red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
    }
  EXPECT_TRUE(red) << "at " << X << ", " << Y;
}

}  // namespace
}  // namespace trevum::testing
