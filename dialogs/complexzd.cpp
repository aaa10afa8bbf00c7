#include "dialogs/complexzd.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

#include "model/data.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/passive.h"
#include "platform/dialogs.h"
#include "platform/imagewidget.h"
#include "plot/shownrange.h"
#include "widgets/editnum.h"
#include "widgets/placecontrols.h"

namespace trevum {

TComplexZd::TComplexZd(QWidget* owner, int top, int left, TPassiveComponent* impedance)
    : TComponentDialog(owner, top, left, impedance, "Complex impedance") {
  auto* group = new QGroupBox(this);
  group->setObjectName("GroupBox1");
  group->setGeometry(4, 0, 489, 62);
  makeNickName(group, {6, 8, 150, 22}, UPDATE_SCHEMATIC | UPDATE_GRAPHS);
  TPassiveComponent::TZFile* f = impedance->current().file.get();
  scale = controls::field(group,
                          {.name = "scale", .caption = "Scaling", .hint = "Scaling of impedance data",
                           .format = "%2.1f", .min = 0.0001, .max = 10, .smallStep = 0.1, .largeStep = 1,
                           .value = f ? &f->scale : nullptr, .code = CHANGE_COMPLEXZ_SCALE,
                           .place = {.x = 212, .y = 8, .width = 60, .height = 22, .captionX = 166, .labelTop = 3,
                                     .labelHeight = 18, .captionWidth = 44}},
                          this);
  const int nameX = controls::afterCaption(controls::fittedLabel(group, "Filename", {6, 37, 50, 18}), 60);
  fileName = new QLineEdit(group);
  fileName->setObjectName("fileName");
  fileName->setReadOnly(true);
  fileName->setToolTip("Filename of impedance data");
  fileName->setGeometry(nameX, 34, 400 - nameX, 22);
  impBrowse = controls::button(group, "impBrowse", "Browse", "Browse for impedance data", {406, 33, 76, 24});
  connect(impBrowse, &QPushButton::clicked, this, &TComplexZd::impBrowseClick);

  Image = new TImageWidget(this);
  Image->setObjectName("Image");
  Image->setCursor(Qt::CrossCursor);
  Image->setGeometry(4, 66, 489, 233);
  Image->onMouseMove = [this](int shift, int x, int y) {
    std::string text;
    plot.mouseMove(shift, x, y, &Image->canvas(), &text);
    statusPanel0->setText(QString::fromStdString(text));
    Image->refresh();
  };
  Image->onMouseDown = [this](int button, int shift, int x, int y) {
    QObject* mainWindow = mainForm() ? mainForm()->handle() : nullptr;
    plot.mouseDown(mainWindow, HWND(mainWindow), button, shift, x, y, &Image->canvas(), Image);
    Image->refresh();
  };
  Image->onMouseUp = [this](int, int, int, int) {
    plot.mouseUp();
    Image->refresh();
  };
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  statusPanel0 = new QLabel(StatusBar);
  statusPanel0->setMinimumWidth(300);
  statusPanel1 = new QLabel(StatusBar);
  StatusBar->addWidget(statusPanel0);
  StatusBar->addWidget(statusPanel1);
  StatusBar->setGeometry(0, 302, 497, 20);

  if (TGenSettings* s = impedance->settings()) plot.freq = s->freq;
  setFixedSize(497, 322);
  showFileName();
  updatePlot();
  // Opening is no edit: nothing marked, nothing posted.
  finishBuild(false);
}

TPassiveComponent* TComplexZd::part() const { return static_cast<TPassiveComponent*>(component()); }

void TComplexZd::showFileName() {
  const TPassiveComponent* c = part();
  const TPassiveComponent::TZFile* f = c ? c->current().file.get() : nullptr;
  if (f && f->data && f->data->valid) {
    const QString name = QString::fromStdString(f->data->fName);
    fileName->setText(name.right(SHOWN_NAME_CHARS));
  } else {
    fileName->setText("Not in use");
  }
}

void TComplexZd::updatePlot() {
  TPassiveComponent* c = part();
  TGenSettings* s = c ? c->settings() : nullptr;
  const TPassiveComponent::TZFile* f = c ? c->current().file.get() : nullptr;
  if (!s || !f) return;
  const int n = std::clamp(getNumPoints(), 0, MAX_POINTS);
  for (int i = 0; i < n; ++i) {
    const std::complex<double> v = f->data ? f->data->values[i] : std::complex<double>(1, 0);
    // The tiny real part keeps a purely imaginary value off atan2's undefined corner.
    const double re = f->scale * v.real() + 1e-32, im = f->scale * v.imag();
    magnitude[std::size_t(i)] = std::sqrt(re * re + im * im);
    phaseDeg[std::size_t(i)] = std::atan2(im, re) * 57.29577951307855;
  }
  int from = 0, to = n;
  shownIndexes(*s, from, to);
  plot.freq = s->freq;
  plot.fLow = s->currentRange->fLow;
  plot.fHigh = s->currentRange->fHigh;
  magSet.autoRange(from, to);
  // A constant impedance gives an empty range: the axis is opened around it.
  if (magSet.yMax - magSet.yMin < 1e-9 * std::max(1.0, std::fabs(magSet.yMax))) {
    const double v = magSet.yMax, pad = std::max(0.1 * std::fabs(v), 0.5);
    magSet.yMin = v - pad;
    magSet.yMax = v + pad;
  }
  phaseSet.yMin = -90;
  phaseSet.yMax = 90;
  plot.drawToImage(Image->canvas());
  Image->refresh();
}

void TComplexZd::onValueChanged(std::uint32_t) {
  markModified();
  updatePlot();
  post(UPDATE_SCHEMATIC | UPDATE_SOLVE | UPDATE_TOTALS);
}

void TComplexZd::impBrowseClick() {
  TPassiveComponent* c = part();
  TPassiveComponent::TZFile* f = c ? c->current().file.get() : nullptr;
  if (!f || !f->data) return;
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  call.fileName = f->data->fName;
  const std::optional<std::string> chosen = chooseFile(call);
  // The dialog may have outlived the component.
  if (!chosen || part() != c) return;
  f->data->load(*chosen);
  recompute();
  markModified();
  showFileName();
  updatePlot();
  post(UPDATE_SOLVE | UPDATE_TOTALS);
}

}  // namespace trevum
