// What both DriveRack windows share, run on each: the mouse on the plots
// reaching the plot of the page in view with the read-out in the status bar,
// a block deleted while its window is open, and screenshots on a real display.
#include "devices/ui/driverackwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <string>
#include <vector>

#include "devices/ui/driverack260i.h"
#include "devices/ui/driverack260o.h"
#include "platform/imagewidget.h"
#include "tests/devices_ui/windowfixture.h"

namespace trevum {
namespace {

using namespace trevum::testing;

struct EqKind {
  using Fixture = RackWindow<TDriveRackEQComponent, TDriveRack260i>;
  static constexpr int code = COMP_DRIVERACK_EQ;
  static constexpr const char* window = "TDriveRack260i";
  static constexpr const char* partPage = "TabSheet3";
  static constexpr const char* partImage = "eqImage";
  static constexpr const char* field = "eqGain";
  static constexpr const char* shotName = "driverack_eq";
  static void prepare(const Fixture& f) { f.type("eqGain", "6"); }
};
struct XoKind {
  using Fixture = RackWindow<TDriveRackXOComponent, TDriveRack260o>;
  static constexpr int code = COMP_DRIVERACK_XO;
  static constexpr const char* window = "TDriveRack260o";
  static constexpr const char* partPage = "settingsRange";
  static constexpr const char* partImage = "xoImage";
  static constexpr const char* field = "hpFreq";
  static constexpr const char* shotName = "driverack_xo";
  static void prepare(const Fixture& f) {
    f.choose("hpType", "L-R 24");
    f.type("hpFreq", "200");
    f.choose("lpType", "BW 12");
    f.type("lpFreq", "2000");
  }
};

template <class Kind>
struct RackWindowTest : ::testing::Test {
  typename Kind::Fixture f{Kind::code, Kind::window};
};
using Kinds = ::testing::Types<EqKind, XoKind>;
TYPED_TEST_SUITE(RackWindowTest, Kinds);

void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at) {
  const QPointF p(at);
  QMouseEvent e(type, p, w->mapToGlobal(p), button, type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The mouse over an image reaches the plot of the page in view; its read-out
// (frequency, level and phase at the cursor) goes to the status bar's first panel.
TYPED_TEST(RackWindowTest, PlotMouseReachesThePageInViewsPlot) {
  auto& f = this->f;
  ASSERT_TRUE(f.w);
  TDriveRackWindow* w = f.w;
  QLabel* panel = w->statusPanel0;
  const struct {
    QWidget* page;
    const char* image;
    TPlotXY* plot;
    TPlotXY* other;
  } pages[] = {
      {w->generalPage, "totImage", w->totPlot.get(), w->partPlot.get()},
      {f.template find<QWidget>(TypeParam::partPage), TypeParam::partImage, w->partPlot.get(), w->totPlot.get()}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.image);
    f.template find<QTabWidget>("settings")->setCurrentWidget(p.page);
    auto* image = f.template find<TImageWidget>(p.image);
    const double otherX = p.other->cursorX;
    const bool otherRef = p.other->refActive;
    // Left edge of the plot area: the range's lower end.
    panel->clear();
    sendMouse(image, QEvent::MouseMove, Qt::NoButton, {p.plot->plotLeft + 8, image->height() / 2});
    const std::string left = panel->text().toStdString();
    ASSERT_FALSE(left.empty());
    EXPECT_NEAR(std::stod(left), f.pr.settings().currentRange->fLow, 0.05 * f.pr.settings().currentRange->fLow) << left;
    EXPECT_NE(left.find("Hz"), std::string::npos) << left;
    EXPECT_NE(left.find("dB"), std::string::npos) << left;
    EXPECT_NE(left.find("deg"), std::string::npos) << left;
    EXPECT_EQ(p.other->cursorX, otherX);
    // Outside the plot area there is nothing to read.
    sendMouse(image, QEvent::MouseMove, Qt::NoButton, {2, 2});
    EXPECT_EQ(panel->text(), "---");
    // A right click sets the reference level: the read-out turns relative.
    sendMouse(image, QEvent::MouseMove, Qt::NoButton, {image->width() / 2, image->height() / 2});
    sendMouse(image, QEvent::MouseButtonPress, Qt::RightButton, {image->width() / 2, image->height() / 2});
    sendMouse(image, QEvent::MouseButtonRelease, Qt::RightButton, {image->width() / 2, image->height() / 2});
    EXPECT_TRUE(p.plot->refActive);
    EXPECT_EQ(p.other->refActive, otherRef);
    sendMouse(image, QEvent::MouseMove, Qt::NoButton, {image->width() / 2, image->height() / 4});
    EXPECT_NE(panel->text().toStdString().find("REL:"), std::string::npos) << panel->text().toStdString();
  }
}

// The optimizer targets: filled from the block's flags with the project's
// radiators, enabled with "Optimize", a tick read back and posted as 1.
TYPED_TEST(RackWindowTest, ResponseListHoldsTheBlocksTargets) {
  auto& f = this->f;
  auto* woofer = f.pr.template add<TDriveRackXOComponent>(COMP_DRIVERACK_XO);
  woofer->nickName = "Woofer";
  f.pr.store().radiators.add(woofer);
  f.block->optToImpedance = true;
  f.block->optToRadiator[0] = true;
  ASSERT_TRUE(openWindowFor(*f.block, TypeParam::window, nullptr, {10, 20}));
  f.w = dynamic_cast<decltype(f.w.data())>(f.pr.mf.openComponentDialog.data());
  ASSERT_TRUE(f.w);
  f.settle();
  f.posts();

  auto* list = f.template find<QListWidget>("optList");
  ASSERT_EQ(list->count(), 3);
  const char* texts[] = {"Transfer func.", "Impedance", "Woofer"};
  const Qt::CheckState checks[] = {Qt::Unchecked, Qt::Checked, Qt::Checked};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list->item(i)->text(), texts[i]);
    EXPECT_EQ(list->item(i)->checkState(), checks[i]) << i;
  }
  EXPECT_TRUE(list->isHidden());
  EXPECT_FALSE(list->isEnabled());
  f.click("opt");
  EXPECT_TRUE(list->isEnabled());
  f.posts();

  f.pr.p->modified = false;
  list->item(0)->setCheckState(Qt::Checked);
  list->item(2)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(f.block->optToTransferFunction);
  EXPECT_TRUE(f.block->optToImpedance);
  EXPECT_FALSE(f.block->optToRadiator[0]);
  EXPECT_TRUE(f.pr.p->modified);
  EXPECT_EQ(f.posts(), (std::vector<std::uintptr_t>{1, 1}));
}

// A block deleted while its window is open: the window lets go at once (typed
// text is not written into the freed block), closes and is freed; posted
// messages and the mouse find nothing to touch.
TYPED_TEST(RackWindowTest, DeletedBlockClosesAndFreesItsWindow) {
  auto& f = this->f;
  ASSERT_TRUE(f.w);
  TDriveRackWindow* w = f.w;
  f.edit(TypeParam::field)->setText("3");
  postMessage(w, WM_VALUE_CHANGED, CHANGE_DEVICE_GAIN, 0);
  bool confirmed = true;
  f.pr.p->removeComponent(f.block, true, confirmed);
  f.block = nullptr;
  EXPECT_EQ(f.pr.mf.openComponentDialog, nullptr);
  EXPECT_TRUE(w->isHidden());
  w->imageMouseMove(0, 400, 200);
  f.settle();
  EXPECT_FALSE(f.w);
  EXPECT_TRUE(f.posts().empty());
}

// The project closed under an open window: every block goes, and with it the window.
TYPED_TEST(RackWindowTest, ClosedProjectFreesTheWindow) {
  auto& f = this->f;
  ASSERT_TRUE(f.w);
  f.pr.mf.currentProject = nullptr;
  f.pr.p.reset();
  f.settle();
  EXPECT_FALSE(f.w);
  EXPECT_EQ(f.pr.mf.openComponentDialog, nullptr);
}

// A second window for the same block takes it over: the first lets go and closes.
TYPED_TEST(RackWindowTest, SecondWindowTakesTheBlockOver) {
  auto& f = this->f;
  ASSERT_TRUE(f.w);
  QPointer<TDriveRackWindow> first = f.w.data();
  f.pr.mf.openComponentDialog = nullptr;  // as if opened from elsewhere
  ASSERT_TRUE(openWindowFor(*f.block, TypeParam::window, nullptr, {30, 40}));
  f.w = dynamic_cast<decltype(f.w.data())>(f.pr.mf.openComponentDialog.data());
  ASSERT_TRUE(f.w);
  f.settle();
  EXPECT_FALSE(first);
  EXPECT_EQ(f.block->openWindow, static_cast<TChannelWindow*>(f.w.data()));
  f.w->close();
  f.settle();
  EXPECT_EQ(f.block->openWindow, nullptr);
}

// Every page of a window photographed on a real display, kept in the build folder.
template <class Kind>
void photograph() {
  typename Kind::Fixture f{Kind::code, Kind::window};
  ASSERT_TRUE(f.w);
  Kind::prepare(f);
  auto settle = [] {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QApplication::processEvents();
  };
  auto* pages = f.template find<QTabWidget>("settings");
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    settle();
    const QImage shot = f.w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString name = QString("trevum_%1_%2.png").arg(Kind::shotName, pages->widget(i)->objectName());
    EXPECT_TRUE(shot.save(QDir::currentPath() + "/" + name));
  }
}

// On a real display only (label xvfb).
TEST(DriveRackOnScreen, PagesArePhotographed) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  photograph<EqKind>();
  photograph<XoKind>();
}

}  // namespace
}  // namespace trevum
