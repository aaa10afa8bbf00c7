/*
 * Builds the seqProbe measurement window on top of TMeasureEngine. The constructor creates the
 * settings, measure and merge/add pages, the time/frequency pages and the level meters, reads the
 * configuration and wires every control to a handler. Handlers write into the engine's settings
 * and merge state, then call the engine or redraw. The engine calls back through the hook methods
 * near the end to draw, to drive the start button and to resync the rate controls. Drawing goes
 * into off-screen canvases kept by TSeqProbeImage, which the widgets copy out when painted, so
 * every change must end in a redraw or an update. Closing stops both timers and the audio stream
 * before the widgets go.
 */
#include "audio/ui/seqprobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "audio/ui/seqprobedraw.h"
#include "model/gensettings.h"
#include "model/mainformbase.h"
#include "platform/numtext.h"
#include "widgets/editnum.h"
#include "widgets/placecontrols.h"

namespace trevum {

// ---- images and pages ---------------------------------------------------------------

TSeqProbeImage::TSeqProbeImage(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(name);
  // Mouse tracking lets moves with no button pressed reach mouseMoveEvent, which the cursor
  // readout needs.
  setMouseTracking(true);
}

TSeqProbeImage::~TSeqProbeImage() = default;

TCanvas& TSeqProbeImage::canvas() {
  // The canvas is at least 1 x 1, so a widget not yet laid out still gets one. A new canvas
  // replaces the old one whenever the widget's size differs, which drops its picture, so a resize
  // must be followed by a redraw.
  const int w = std::max(1, width()), h = std::max(1, height());
  if (!canvas_ || canvas_->deviceSize().cx != w || canvas_->deviceSize().cy != h)
    canvas_ = std::make_unique<TImageCanvas>(w, h);
  return *canvas_;
}

const QImage& TSeqProbeImage::image() {
  // Calling canvas() first makes the image exist and match the current size.
  canvas();
  return canvas_->image();
}

void TSeqProbeImage::paintEvent(QPaintEvent*) {
  // Nothing is painted until some draw call has created the canvas.
  if (!canvas_) return;
  QPainter p(this);
  p.drawImage(0, 0, canvas_->image());
}

void TSeqProbeImage::mouseMoveEvent(QMouseEvent* e) {
  // Positions are in this widget's own coordinates, truncated to whole pixels; with no handler
  // set, the move is ignored.
  if (mouseMoved) mouseMoved(int(e->position().x()), int(e->position().y()));
}

// A tab bar over one plain page per caption. Only the page whose tab is current is visible, and
// changed is called after each switch.
TSeqProbePages::TSeqProbePages(QWidget* parent, const char* name, std::initializer_list<const char*> captions)
    : QWidget(parent), tabs_(new QTabBar(this)) {
  setObjectName(name);
  for (const char* c : captions) {
    tabs_->addTab(c);
    pages_.push_back(new QWidget(this));
    pages_.back()->setObjectName(c);
  }
  // Only the first page starts visible, matching the tab bar's first tab.
  for (std::size_t i = 1; i < pages_.size(); ++i) pages_[i]->hide();
  QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
    for (std::size_t k = 0; k < pages_.size(); ++k) pages_[k]->setVisible(int(k) == i);
    if (changed) changed(i);
  });
}

int TSeqProbePages::currentIndex() const { return tabs_->currentIndex(); }

void TSeqProbePages::setCurrentIndex(int i, bool notify) {
  if (notify) {
    tabs_->setCurrentIndex(i);
    return;
  }
  // With notify false, the handler is moved out for the switch and put back after it. The pages
  // still change visibility through the signal, but changed is not called.
  auto handler = std::move(changed);
  changed = nullptr;
  tabs_->setCurrentIndex(i);
  changed = std::move(handler);
}

// Every resize lays out the tab bar and the pages again.
void TSeqProbePages::resizeEvent(QResizeEvent*) { placePages(); }

void TSeqProbePages::placePages() {
  // The tab bar takes a 22 px strip at the top; every page gets the rest, at least 1 px high.
  constexpr int TAB_HEIGHT = 22;
  tabs_->setGeometry(0, 0, width(), TAB_HEIGHT);
  for (QWidget* p : pages_) p->setGeometry(0, TAB_HEIGHT, width(), std::max(1, height() - TAB_HEIGHT));
}

// ---- construction ------------------------------------------------------------------------

namespace {

// The designed size, which is also the smallest size the window allows (see placeControls).
constexpr int MIN_WIDTH = 690, MIN_HEIGHT = 600;

// Without current settings, the folder is the per-user application data location, created if
// missing and returned with a trailing slash so file names can be appended.
std::string programFolder(TMainFormBase* mainForm) {
  if (TGenSettings* s = mainForm->currentSettings()) return s->programPath();
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(dir);
  return dir.toStdString() + "/";
}

template <class W>
W* named(W* w, const char* name, const char* hint = nullptr) {
  w->setObjectName(name);
  if (hint) w->setToolTip(hint);
  return w;
}

void colour(QWidget* w, const char* color) {
  // Setting the button, window and text roles colours buttons, labels, check boxes and edits
  // alike.
  QPalette p = w->palette();
  p.setColor(QPalette::ButtonText, QColor(color));
  p.setColor(QPalette::WindowText, QColor(color));
  p.setColor(QPalette::Text, QColor(color));
  w->setPalette(p);
}

QPushButton* bold(QPushButton* b, const char* color) {
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  colour(b, color);
  return b;
}

using Widgets = std::initializer_list<QWidget*>;

double zListValue(const QComboBox* box) {
  // Reads the current list item, not the typed text. An unparsable, infinite or non-positive value
  // gives 0, which the callers take as no value.
  const double v = parseDouble(box->itemText(box->currentIndex()).toStdString());
  return std::isfinite(v) && v > 0 ? v : 0;
}

}  // namespace

// The main form must not be null: its FFT, project lock and settings are used before the body
// runs. The window is top-level and deletes itself when closed.
TseqProbe::TseqProbe(QWidget* owner, TMainFormBase* mainForm)
    : QWidget(owner, Qt::Window),
      TMeasureEngine(*mainForm->fft, mainForm->projectLock, programFolder(mainForm)),
      mainForm_(mainForm) {
  setObjectName("seqProbe");
  setWindowTitle("seqProbe");
  setAttribute(Qt::WA_DeleteOnClose);
  // Placed 100 px right of and below the owner.
  if (owner) move(owner->x() + 100, owner->y() + 100);

  // Meter 0 is the left channel, meter 1 the right.
  for (int m = 0; m < 2; ++m) meter[m] = new TSeqProbeImage(this, m == 0 ? "L" : "R");
  // Button n stores or recalls slot n + 1, because storeSlot and recallSlot count slots from 1.
  // Recall buttons stay disabled until their slot is stored.
  for (int n = 0; n < SLOT_COUNT; ++n) {
    const std::string s = cformat("S%d", n + 1), r = cformat("R%d", n + 1);
    storeButton[n] = named(new QPushButton(s.c_str(), this), s.c_str());
    storeButton[n]->setToolTip(QString("Store as measurement %1").arg(n + 1));
    colour(storeButton[n], "red");
    recallButton[n] = named(new QPushButton(r.c_str(), this), r.c_str());
    recallButton[n]->setToolTip(QString("Recall measurement %1").arg(n + 1));
    colour(recallButton[n], "navy");
    recallButton[n]->setEnabled(false);
    connect(storeButton[n], &QPushButton::clicked, this, [this, n] { storeSlot(n + 1); });
    connect(recallButton[n], &QPushButton::clicked, this, [this, n] { recallSlot(n + 1); });
  }
  mainPage = named(new QTabWidget(this), "mainPage");
  auto* settingsPage = new QWidget;
  auto* measurePage = new QWidget;
  auto* mergePage = new QWidget;
  // The tab order sets the page indices the handlers test: 0 settings (the calibration view), 1
  // measure, 2 merge/add.
  mainPage->addTab(settingsPage, "Settings");
  mainPage->addTab(measurePage, "Measure !");
  mainPage->addTab(mergePage, "Merge/Add");
  TimeFreqCtrl = new TSeqProbePages(this, "TimeFreqCtrl", {"Time domain", "Freq domain"});
  TimeFreqCtrl->setToolTip("Show time or frequency domain response");
  // The time graph fills page 0; page 1 gets the frequency controls built below.
  timeImage = new TSeqProbeImage(TimeFreqCtrl->page(0), "timeImage");
  // The pages create the controls that everything below fills and connects, so they come first.
  buildSettingsPage(settingsPage);
  buildMeasurePage(measurePage);
  buildMergePage(mergePage);
  buildFrequencyPage(TimeFreqCtrl->page(1));
  Timer1 = new QTimer(this);
  delayTimer_ = new QTimer(this);
  delayTimer_->setSingleShot(true);

  // Settings, files and the sequence.
  inputChannel1 = 0;
  inputChannel2 = 1;
  hostApi = HOST_ALSA;
  fillCombo(bufSize, {"64", "128", "256", "512", "1024", "2048", "4096"});
  micLoaded = false;
  // The channel and host values set just above are defaults. The combos below show whatever values
  // hold after the configuration is read.
  readConfiguration();
  const auto size = std::find(BUFFER_SIZES.begin(), BUFFER_SIZES.end(), settings.framesPerBuffer);
  // A stored buffer size that is not in BUFFER_SIZES falls back to index 3, the "512" item filled
  // above.
  bufSize->setCurrentIndex(size == BUFFER_SIZES.end() ? 3 : int(size - BUFFER_SIZES.begin()));
  ioAccess->setCurrentIndex(hostApi);
  inCh1->setCurrentIndex(inputChannel1);
  inCh2->setCurrentIndex(inputChannel2);
  // Input channels can be chosen only under JACK.
  inCh1->setEnabled(hostApi == HOST_JACK);
  inCh2->setEnabled(hostApi == HOST_JACK);
  // Sequence orders start at 12: order 12 is index 0, the 4096-point entry of nMLS, and order 16
  // is index 4, 65536 points.
  settings.setSequenceIndex(settings.sequenceOrder - 12);
  prepareSequence();
  measurementDone = soundcardCalCapture = curvesShown = false;
  micAskFile = true;

  fillCombo(nMLS, {"4096", "8192", "16384", "32768", "65536"});
  nMLS->setCurrentIndex(settings.sequenceOrder - 12);
  fillCombo(minZ, {"0.1", "0.2", "0.5", "1.0", "2.0", "5.0", "10.0"});
  fillCombo(maxZ, {"20", "50", "100", "200", "500", "1000"});
  // No item is selected, so the edit text shows the configured limits with one and zero decimals
  // (for example 0.5 and 200). minMaxZChange ignores them until an item is picked.
  minZ->setCurrentIndex(-1);
  maxZ->setCurrentIndex(-1);
  minZ->setEditText(QString::fromStdString(cformat("%2.1f", settings.minZ)));
  maxZ->setEditText(QString::fromStdString(cformat("%2.0f", settings.maxZ)));
  fillCombo(sRate, {"Custom", "8000", "11025", "16000", "22050", "32000", "44100", "48000", "64000", "88200", "96000"});
  sRate->setCurrentIndex(settings.sampleRateIndex);
  // The custom rate edit is shown only for index 0, "Custom".
  sRateC->setVisible(settings.sampleRateIndex == 0);
  fillCombo(cbSmooth,
            {"none", "1/24th octave", "1/12th octave", "1/6th octave", "1/3rd octave", "1/2 octave", "1 octave"});
  // The edits are set up after the configuration is read because they are bound to settings fields
  // and display their values.
  setUpEdits();
  fillCombo(mergeUList, {"1", "2", "3", "4", "5", "6", "7", "8"});
  mergeUList->setCurrentIndex(merge.upperSlot);

  // The handlers answer the user only; what the program sets runs none of them.
  connect(mainPage, &QTabWidget::currentChanged, this, [this] { mainPageChange(); });
  connect(SplZ, &QTabWidget::currentChanged, this, [this] { SplZChange(); });
  TimeFreqCtrl->changed = [this](int) { TimeFreqCtrlChange(); };
  // Each combo is paired with its member handler; minZ and maxZ share one.
  const std::pair<QComboBox*, void (TseqProbe::*)()> lists[] = {
      {sRate, &TseqProbe::sRateChange},     {nMLS, &TseqProbe::nMLSChange},       {ioAccess, &TseqProbe::ioAccessChange},
      {inDev, &TseqProbe::inDevChange},     {outDev, &TseqProbe::outDevChange},   {inCh1, &TseqProbe::inCh1Change},
      {inCh2, &TseqProbe::inCh2Change},     {bufSize, &TseqProbe::bufSizeChange}, {showCh, &TseqProbe::showChChange},
      {cbSmooth, &TseqProbe::cbSmoothChange}, {minZ, &TseqProbe::minMaxZChange},  {maxZ, &TseqProbe::minMaxZChange},
      {mergeUList, &TseqProbe::mergeUListChange}};
  for (auto [box, handler] : lists) connect(box, &QComboBox::activated, this, handler);
  // For checkable buttons, clicked comes after the check state has changed, so the handlers can
  // read isChecked.
  const std::pair<QAbstractButton*, void (TseqProbe::*)()> clicks[] = {
      {invert, &TseqProbe::invertClick},       {micDataDisable, &TseqProbe::micDataDisableClick},
      {zSmooth, &TseqProbe::zSmoothClick},     {hidePhase, &TseqProbe::hidePhaseClick},
      {twoChMode, &TseqProbe::twoChModeClick}, {delayStart, &TseqProbe::delayStartClick},
      {mergeApply, &TseqProbe::mergeApplyClick}, {mergeRButton, &TseqProbe::mergeRButtonClick},
      {addRButton, &TseqProbe::addRButtonClick}, {start, &TseqProbe::startButtonClick}};
  for (auto [button, handler] : clicks) connect(button, &QAbstractButton::clicked, this, handler);
  connect(Level, &QPushButton::clicked, this, [this] { LevelClick(); });
  connect(Calibrate, &QPushButton::clicked, this, [this] { CalibrateClick(); });
  connect(cbCycle, &QCheckBox::clicked, this, [this](bool on) { cbCycleClick(on); });
  connect(micDataImport, &QPushButton::clicked, this, [this] { micDataImportClick(); });
  connect(exportMeas, &QPushButton::clicked, this, [this] { exportMeasClick(); });
  // grab renders the background together with its child plot, title and labels into one picture.
  connect(copyFToClip, &QPushButton::clicked, this, [this] { copyFToClipClick(freqBackground->grab().toImage()); });
  connect(freqDTitle, &QLineEdit::editingFinished, this, [this] { freqDTitleExit(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(delayTimer_, &QTimer::timeout, this, [this] { delayedStart(); });
  // Moves over the plot show the readout. Moves over the background around it, which the plot does
  // not cover, clear it.
  freqPlot->mouseMoved = [this](int x, int y) { graphCursorMove(x, y); };
  freqBackground->mouseMoved = [this](int, int) { noGraphCursor(); };
  // Timer1 fires every second until FormClose stops it.
  Timer1->start(1000);

  // The size is held between 690 x 600 and 1024 x 768; placeControls lays out for whatever size
  // results.
  setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  setMaximumSize(1024, 768);
  resize(MIN_WIDTH, MIN_HEIGHT);
  placeControls();
  // The meters start as white rectangles before any level is drawn.
  for (TSeqProbeImage* m : meter) {
    TCanvas& c = m->canvas();
    c.brush = TBrush{clWhite, bsSolid};
    c.rectangle(0, 0, m->W(), m->H());
  }
  // Controls first, then the device lists for the current host, then the first picture.
  updateControls();
  listDevices();
  redraw();
}

TseqProbe::~TseqProbe() {
  // The stream goes before the window's parts: the callback may run until then.
  closeStream();
  // Controls taken down after the engine's arrays must not call the handlers.
  for (QObject* c : findChildren<QObject*>()) c->blockSignals(true);
  // The page handler is dropped too, so no tab change after this point reaches the window.
  TimeFreqCtrl->changed = nullptr;
}

void TseqProbe::fillCombo(QComboBox* box, std::initializer_list<const char*> items) {
  // Clearing first makes a second fill replace the list.
  box->clear();
  for (const char* item : items) box->addItem(item);
}

void TseqProbe::buildSettingsPage(QWidget* p) {
  ioAccess = named(new QComboBox(p), "ioAccess", "I/O access method ALSA or JACK");
  fillCombo(ioAccess, {"ALSA", "JACK"});
  inDev = named(new QComboBox(p), "inDev", "Select I/O device");
  outDev = named(new QComboBox(p), "outDev", "Select I/O device");
  inCh1 = named(new QComboBox(p), "inCh1", "Input channel 1");
  inCh2 = named(new QComboBox(p), "inCh2", "Input channel 2");
  // Item k - 1 stands for channel k, so a channel's number is its index plus one.
  for (QComboBox* ch : {inCh1, inCh2})
    for (int k = 1; k <= MAX_INPUT_CHANNELS; ++k) ch->addItem(QString::number(k));
  bufSize = named(new QComboBox(p), "bufSize", "Set the sampling rate");
  sRate = named(new QComboBox(p), "sRate", "Set the sampling rate");
  sRateC = named(new TEditNum(p), "sRateC", "Set a custom sampling rate");
  nMLS = named(new QComboBox(p), "nMLS", "Set the length of the MLS sequence");
  micDataImport = named(new QPushButton("Import", p), "micDataImport", "Import mic calibration data");
  micDataDisable = named(new QCheckBox("Don't use", p), "micDataDisable", "Don't use mic calibration data ");
  // Checked and disabled until enableMicControls enables it and sets it from the setting.
  micDataDisable->setChecked(true);
  micDataDisable->setEnabled(false);
  Level = named(new QPushButton("Test levels", p), "Level", "Click here to test that the input level is OK");
  Calibrate = named(new QPushButton("Soundcard cal.", p), "Calibrate", "Calibrate soundcard");

  // Fixed pixel positions within the settings page.
  ioAccess->setGeometry(4, 4, 80, 22);
  inDev->setGeometry(88, 4, 230, 22);
  outDev->setGeometry(322, 4, 230, 22);
  controls::label(p, "Ch 1", {4, 32, 30, 20});
  inCh1->setGeometry(34, 30, 50, 22);
  controls::label(p, "Ch 2", {90, 32, 30, 20});
  inCh2->setGeometry(120, 30, 50, 22);
  controls::label(p, "Buffer", {180, 32, 40, 20});
  bufSize->setGeometry(222, 30, 70, 22);
  controls::label(p, "Rate", {300, 32, 30, 20});
  sRate->setGeometry(332, 30, 80, 22);
  sRateC->setGeometry(416, 30, 70, 22);
  controls::label(p, "MLS", {4, 60, 30, 20});
  nMLS->setGeometry(34, 58, 80, 22);
  controls::label(p, "Mic", {124, 60, 30, 20});
  micDataImport->setGeometry(154, 58, 70, 22);
  micDataDisable->setGeometry(230, 58, 90, 22);
  Level->setGeometry(4, 88, 110, 26);
  Calibrate->setGeometry(120, 88, 120, 26);
}

void TseqProbe::buildMeasurePage(QWidget* p) {
  SplZ = named(new QTabWidget(p), "SplZ", "Select SPL or impedance measurement");
  auto* spl = new QWidget;
  auto* z = new QWidget;
  SplZ->addTab(spl, "SPL");
  SplZ->addTab(z, "Z");
  // Its width may grow below to fit the window row.
  SplZ->setGeometry(2, 2, 420, 122);

  cbSmooth = named(new QComboBox(spl), "cbSmooth", "Select smoothing");
  cbSmooth->setGeometry(4, 4, 110, 22);
  winStartms = named(new TEditNum(spl), "winStartms", "Offset of analysis window (ms)");
  winStartcm = named(new TEditNum(spl), "winStartcm", "(cm)");
  winLengthms = named(new TEditNum(spl), "winLengthms", "Length of analysis window (ms)");
  winLengths = named(new TEditNum(spl), "winLengths", "(samples)");
  // Captions wider in this font than the form's move what follows them right.
  const int startX = controls::afterCaption(controls::fittedLabel(spl, "Start", {120, 6, 30, 20}), 150);
  winStartms->setGeometry(startX, 4, 60, 22);
  winStartcm->setGeometry(startX + 62, 4, 50, 22);
  // The length caption sits 118 px after the start fields begin and its fields 158 px after, so
  // both move with startX.
  const int lengthX =
      controls::afterCaption(controls::fittedLabel(spl, "Length", {startX + 118, 6, 40, 20}), startX + 158);
  winLengthms->setGeometry(lengthX, 4, 50, 22);
  winLengths->setGeometry(lengthX + 52, 4, 50, 22);
  // The page holds the row and a pixel; the tab control adds its 2 px frame either side.
  const int pageNeeds = winLengths->geometry().right() + 2;
  // The tab widget only grows here; it never shrinks below its set 420 px.
  SplZ->resize(std::max(SplZ->width(), pageNeeds + 4), SplZ->height());
  invert = named(new QCheckBox("Invert", spl), "invert", "Invert phase");
  invert->setGeometry(4, 30, 70, 22);
  twoChMode = named(new QCheckBox("2ch mode", spl), "twoChMode",
                    "Select two channel measurement mode (reference input is right ch.)");
  twoChMode->setGeometry(80, 30, 90, 22);
  dBOffsetLabel = controls::label(spl, "Ref offset", {4, 58, 60, 20});
  dBOffset = controls::editNum(spl, "dBOffset", "Set additional offset for the autoscaling", {64, 56, 50, 22});
  dBOffsetUnit = controls::label(spl, "dB", {116, 58, 20, 20});
  controls::label(spl, "Scale", {140, 58, 36, 20});
  splScale = controls::editNum(spl, "splScale", "Scale the measurement result", {176, 56, 50, 22});
  controls::label(spl, "dB", {228, 58, 20, 20});
  controls::label(spl, "Range", {252, 58, 40, 20});
  splRange = controls::editNum(spl, "splRange", "Set display range", {292, 56, 50, 22});
  controls::label(spl, "dB", {344, 58, 20, 20});

  controls::label(z, "Resistor", {4, 6, 50, 20});
  ZR = controls::editNum(z, "ZR", "Resistor value used for impedance measurements", {56, 4, 60, 22});
  controls::label(z, "ohm", {118, 6, 30, 20});
  auto* range = named(new QGroupBox("Range", z), "zRange");
  range->setGeometry(160, 0, 160, 56);
  minZ = named(new QComboBox(range), "minZ", "Min displayed impedance value");
  maxZ = named(new QComboBox(range), "maxZ", "Max displayed impedance value");
  for (QComboBox* box : {minZ, maxZ}) {
    box->setEditable(true);
    // Typed values are not added to the lists, so the lists keep their fixed items.
    box->setInsertPolicy(QComboBox::NoInsert);
  }
  minZ->setGeometry(6, 24, 70, 22);
  maxZ->setGeometry(82, 24, 70, 22);
  zSmooth = named(new QCheckBox("Smooth 1/24th octave", z), "zSmooth", "Smooth measurement");
  zSmooth->setGeometry(4, 60, 160, 22);

  start = bold(named(new QPushButton("Start", p), "start", "Start a measurement"), "green");
  start->setGeometry(430, 6, 100, 28);
  cbCycle = named(new QCheckBox("Cyclic", p), "cbCycle", "This will enable cyclic (repeated) measurements");
  cbCycle->setGeometry(430, 40, 110, 22);
  delayStart = named(new QCheckBox("Delay start 2s", p), "delayStart", "Delay measuremet app. 2s");
  delayStart->setGeometry(430, 62, 120, 22);
  unCalibrated = named(new QLabel("Uncalibrated", p), "unCalibrated");
  colour(unCalibrated, "red");
  unCalibrated->setGeometry(430, 88, 100, 20);
}

void TseqProbe::buildMergePage(QWidget* p) {
  mergeLGroup = named(new QGroupBox("Lower part", p), "mergeLGroup");
  // The lower group is 129 px tall with its delay and baffle-step rows. updateControls shrinks it
  // to 89 px, the upper group's fixed height, when those rows are hidden.
  mergeLGroup->setGeometry(4, 0, 190, 129);
  mergeUGroup = named(new QGroupBox("Upper part", p), "mergeUGroup");
  mergeUGroup->setGeometry(200, 0, 190, 89);

  // A part's scale and delay rows, at the same places in both groups.
  auto partRows = [](QGroupBox* g, const char* gainName, const char* gainHint, const char* delayName,
                     const char* delayHint, TEditNum*& gain, QLabel*& gainUnit, QLabel*& delayLabel, TEditNum*& delay,
                     QLabel*& delayUnit) {
    // Gain at y 20 and delay at y 50, each with a unit label. The widgets are handed back through
    // the reference parameters.
    gain = controls::editNum(g, gainName, gainHint, {70, 20, 70, 22});
    gainUnit = controls::label(g, "dB", {144, 22, 40, 20});
    delayLabel = controls::label(g, "Delay", {6, 52, 60, 20});
    delay = controls::editNum(g, delayName, delayHint, {70, 50, 70, 22});
    delayUnit = controls::label(g, "us", {144, 52, 40, 20});
  };
  // Only the lower group gets a Scale caption here, because the upper group's first row starts
  // with mergeUList at the same place.
  controls::label(mergeLGroup, "Scale", {6, 22, 60, 20});
  partRows(mergeLGroup, "mergeLGain", "Scaling of current graph", "mergeLDelay", "Delay of current graph", mergeLGain,
           mergeLGainUnit, mergeLDelayLabel, mergeLDelay, mergeLDelayUnit);
  mergeStepLabel = controls::fittedLabel(mergeLGroup, "Baffle step", {6, 82, 64, 20});
  mergeStep = named(new TEditNum(mergeLGroup), "mergeStep",
                    "Transition frequency of baffle step (compensation for nearfiled measurements)");
  // The caption is wider in this font than the form's: its field and unit move right.
  const int stepX = controls::afterCaption(mergeStepLabel, 70);
  mergeStep->setGeometry(stepX, 80, 70, 22);
  // The Hz label follows 74 px after the field's x.
  mergeStepUnit = controls::label(mergeLGroup, "Hz", {stepX + 74, 82, 40, 20});

  // Picks which stored measurement becomes the upper part.
  mergeUList = named(new QComboBox(mergeUGroup), "mergeUList", "Select stored graph");
  mergeUList->setGeometry(6, 20, 50, 22);
  partRows(mergeUGroup, "mergeUGain", "Scaling of stored graph", "mergeUDelay", "Delay of stored graph", mergeUGain,
           mergeUGainUnit, mergeUDelayLabel, mergeUDelay, mergeUDelayUnit);

  mergeFreqLabel = controls::label(p, "Freq", {400, 6, 30, 20});
  mergeFreq = controls::editNum(p, "mergeFreq", "Transition frequency", {432, 4, 60, 22});
  mergeFreqUnit = controls::label(p, "Hz", {496, 6, 20, 20});
  mergeApply = bold(named(new QPushButton("Apply", p), "mergeApply", "Replace current graph with merged/added graph"),
                    "red");
  mergeApply->setGeometry(400, 32, 90, 26);
  mergeRButton = named(new QRadioButton("Merge", p), "mergeRButton", "Merge graphs");
  mergeRButton->setGeometry(400, 64, 80, 20);
  addRButton = named(new QRadioButton("Add", p), "addRButton", "Add graphs");
  addRButton->setGeometry(400, 86, 80, 20);
  // Merge is the default; mainPageChange re-checks whichever button matches merge.addMode.
  mergeRButton->setChecked(true);
}

void TseqProbe::buildFrequencyPage(QWidget* p) {
  showCh = named(new QComboBox(p), "showCh", "Show channel");
  // The item index becomes settings.shownChannel in showChChange.
  fillCombo(showCh, {"Ch1", "Ch2", "Ch1-Ch2"});
  exportMeas = named(new QPushButton("Export", p), "exportMeas", "Export measurement");
  copyFToClip = named(new QPushButton("Copy", p), "copyFToClip", "Copy bitmap image to clipboard");
  freqLabel = named(new QLineEdit(p), "freqLabel", "Frequency");
  yLabel1 = named(new QLineEdit(p), "yLabel1", "Magnitude");
  yLabel2 = named(new QLineEdit(p), "yLabel2", "Phase");
  // The readout fields only display the values graphCursorMove writes.
  for (QLineEdit* e : {freqLabel, yLabel1, yLabel2}) e->setReadOnly(true);
  hidePhase = named(new QCheckBox("Hide phase", p), "hidePhase");
  showCh->setGeometry(2, 2, 80, 22);
  exportMeas->setGeometry(86, 2, 60, 22);
  copyFToClip->setGeometry(150, 2, 60, 22);
  freqLabel->setGeometry(220, 2, 90, 22);
  yLabel1->setGeometry(314, 2, 90, 22);
  yLabel2->setGeometry(408, 2, 90, 22);
  hidePhase->setGeometry(506, 2, 100, 22);

  freqBackground = new TSeqProbeImage(p, "freqBackground");
  // The plot is a child of the background, so placeControls positions it in background coordinates
  // and grab captures both.
  freqPlot = new TSeqProbeImage(freqBackground, "freqPlot");
  freqPlot->setCursor(Qt::CrossCursor);
  freqDTitle = named(new QLineEdit(freqBackground), "freqDTitle", "Type a title here");
  freqDTitle->setFrame(false);
  // 199 characters, for the title buffer that freqDTitleExit fills.
  freqDTitle->setMaxLength(199);
  fLow = named(new TEditNum(freqBackground), "fLow");
  fHigh = named(new TEditNum(freqBackground), "fHigh");
  for (TEditNum* e : {fLow, fHigh}) {
    e->setFrame(false);
    colour(e, "blue");
  }
  // These labels are created at the origin and moved by object name in placeControls.
  controls::label(freqBackground, "-", {0, 0, 10, 20}, "fDash");
  controls::label(freqBackground, "Hz", {0, 0, 20, 20}, "fUnit");
  colour(controls::label(freqBackground, "seqProbe", {0, 0, 70, 20}, "seqProbeMark"), "red");
}

// Each row gives an edit's format, limits, small and large steps, and the change code sent to this
// window as WM_TOOL_NOTIFY. The gain rows have no format because bindMergeGains sets them up.
void TseqProbe::setUpEdits() {
  struct Edit {
    TEditNum* edit;
    const char* fmt;
    double min, max, small, large;
    std::uint32_t code;  // 0: no message
  };
  const Edit edits[] = {{dBOffset, "%2.1f", -100, 100, 1, 10, CHANGE_SEQPROBE_VIEW},
                        {winStartms, "%2.4f", 0, 16384, 1, 100, CHANGE_SEQPROBE_WINDOW},
                        {winStartcm, "%2.2f", 0, 16384, 1, 100, CHANGE_SEQPROBE_WINDOW},
                        {winLengthms, "%2.2f", 100, 32768, 1, 100, CHANGE_SEQPROBE_WINDOW},
                        {winLengths, "%2.0f", 100, 32768, 10, 500, CHANGE_SEQPROBE_WINDOW},
                        {ZR, "%2.2f", 0.1, 1000, 1, 10, 0},
                        {fLow, "%2.0f", 5, 500, 10, 100, CHANGE_SEQPROBE_VIEW},
                        {fHigh, "%2.0f", 2000, 100000, 100, 1000, CHANGE_SEQPROBE_VIEW},
                        {mergeLDelay, "%2.1f", -1000, 1000, 1e-6, 1e-5, CHANGE_SEQPROBE_MERGE},
                        {mergeUDelay, "%2.1f", -1000, 1000, 1e-6, 1e-5, CHANGE_SEQPROBE_MERGE},
                        {mergeFreq, "%2.0f", 5, 50000, 10, 100, CHANGE_SEQPROBE_MERGE},
                        {mergeStep, "%2.0f", 0, 50000, 10, 100, CHANGE_SEQPROBE_MERGE},
                        {splScale, "%2.1f", -200, 200, 1, 10, CHANGE_SEQPROBE_VIEW},
                        {splRange, "%2.1f", 5, 100, 1, 10, CHANGE_SEQPROBE_VIEW},
                        {sRateC, "%2.0f", 1000, 200000, 100, 1000, CHANGE_SEQPROBE_RATE},
                        {mergeLGain, "", 0, 0, 0, 0, CHANGE_SEQPROBE_MERGE},
                        {mergeUGain, "", 0, 0, 0, 0, CHANGE_SEQPROBE_MERGE}};
  for (const Edit& e : edits) {
    if (*e.fmt) e.edit->init(e.fmt, e.min, e.max, e.small, e.large, TEditNum::modeAdd);
    // Edits with code 0, such as ZR, write their field and send nothing.
    if (e.code) e.edit->setNotifyParent(this, WM_TOOL_NOTIFY, e.code, 0);
  }
  // The delay edits show their fields multiplied by 10^6, matching their "us" labels.
  for (TEditNum* e : {mergeLDelay, mergeUDelay}) e->setScale(1e6);
  dBOffset->setRef(&settings.levelOffset);
  // Two edits share each window field: the ms and cm edits show the start, and the ms and samples
  // edits show the length, each through its own scale set in rateChanged.
  winStartms->setRef(&settings.windowStart);
  winStartcm->setRef(&settings.windowStart);
  winLengthms->setRef(&settings.windowLength);
  winLengths->setRef(&settings.windowLength);
  ZR->setRef(&settings.seriesResistor);
  fLow->setRef(&settings.fLow);
  fHigh->setRef(&settings.fHigh);
  mergeLDelay->setRef(&merge.lowerDelay);
  mergeUDelay->setRef(&merge.upperDelay);
  mergeFreq->setRef(&merge.transitionFreq);
  mergeStep->setRef(&merge.baffleStepFreq);
  splScale->setRef(&settings.levelScale);
  splRange->setRef(&settings.levelRange);
  sRateC->setRef(&settings.sampleRate);
  // The scales depend on the sample rate, so they are set once the fields are bound.
  rateChanged();
  // The gain edits get the format and field for the current measurement type.
  bindMergeGains(settings.impedanceMode);
}

// Impedance gains are factors from 0.001 to 100, stepped by multiplying by 1.05 or 1.2. SPL gains
// are dB from -200 to 200, stepped by adding 0.2 or 10. Each mode binds its own merge fields, so
// switching type keeps both values.
void TseqProbe::bindMergeGains(bool impedance) {
  for (TEditNum* e : {mergeLGain, mergeUGain}) {
    if (impedance) e->init("%2.3f", 0.001, 100, 1.05, 1.2, TEditNum::modeMultiply);
    else e->init("%2.1f", -200, 200, 0.2, 10, TEditNum::modeAdd);
  }
  mergeLGain->setRef(impedance ? &merge.lowerGain : &merge.lowerGainDb);
  mergeUGain->setRef(impedance ? &merge.upperGain : &merge.upperGainDb);
}

// The window as designed at 690 x 600, stretched with its size.
void TseqProbe::placeControls() {
  const int w = width(), h = height();
  // The two meters start 14 px apart, left of the slot buttons.
  meter[0]->setGeometry(6, 6, METER_WIDTH, METER_HEIGHT);
  meter[1]->setGeometry(20, 6, METER_WIDTH, METER_HEIGHT);
  for (int n = 0; n < SLOT_COUNT; ++n) {
    // The store and recall buttons form rows 18 px apart and 17 px high, at x 36 and 70.
    storeButton[n]->setGeometry(36, 4 + 18 * n, 32, 17);
    recallButton[n]->setGeometry(70, 4 + 18 * n, 32, 17);
  }
  // Tall enough for the merge page's lower group with its delay rows.
  mainPage->setGeometry(108, 2, w - 112, 157);
  // The time/frequency pages take the rest below with 4 px margins; at 690 x 600 they are 682 x
  // 436.
  TimeFreqCtrl->setGeometry(4, 160, w - 8, h - 164);
  // A hidden window gets its resize events only when shown: the pages are placed now.
  TimeFreqCtrl->placePages();
  QWidget* time = TimeFreqCtrl->page(0);
  QWidget* freq = TimeFreqCtrl->page(1);
  timeImage->setGeometry(0, 0, time->width(), time->height());
  constexpr int ROW = 26;
  // At 690 x 600 the frequency page is 682 x 414 after the 22 px tab strip, so the background
  // below its 26 px control row is 682 x 388.
  const int bw = freq->width(), bh = freq->height() - ROW;
  freqBackground->setGeometry(0, ROW, bw, bh);
  // The plot is inset by PLOT_LEFT and PLOT_TOP and leaves 56 px at the right and 46 px at the
  // bottom of the background, never shrinking below 10 px.
  const int pw = std::max(10, bw - PLOT_LEFT - 56), ph = std::max(10, bh - PLOT_TOP - 46);
  freqPlot->setGeometry(PLOT_LEFT, PLOT_TOP, pw, ph);
  freqDTitle->setGeometry(PLOT_LEFT, 6, pw, 20);
  // The frequency range row sits 22 px below the plot.
  const int y = PLOT_TOP + ph + 22;
  // A line of the fonts in use high.
  const int lineH = controls::grownHeight(fLow, 18);
  fLow->setGeometry(PLOT_LEFT, y, 44, lineH);
  freqBackground->findChild<QLabel*>("fDash")->setGeometry(PLOT_LEFT + 48, y, 10, lineH);
  fHigh->setGeometry(PLOT_LEFT + 60, y, 56, lineH);
  freqBackground->findChild<QLabel*>("fUnit")->setGeometry(PLOT_LEFT + 118, y, 20, lineH);
  // The seqProbe mark stays in the background's bottom right corner.
  freqBackground->findChild<QLabel*>("seqProbeMark")->setGeometry(bw - 70, bh - 20, 64, 18);
}

// ---- messages, control rules ------------------------------------------------------

bool TseqProbe::event(QEvent* e) {
  // Messages posted as events are handled first; everything else is treated as a normal widget
  // event.
  if (dispatchMessageEvent(e, this)) return true;
  return QWidget::event(e);
}

// Only WM_TOOL_NOTIFY is handled. wParam carries the change code, and the result is always 0.
std::intptr_t TseqProbe::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  if (msg != WM_TOOL_NOTIFY) return 0;
  // Apply shows the measurement page; the page's own handler does not run.
  if (wParam & CHANGE_SEQPROBE_MERGE_APPLY) {
    // The blocker lasts only for the tab switch, so onToolCommand still runs.
    const QSignalBlocker quiet(mainPage);
    mainPage->setCurrentIndex(1);
  }
  onToolCommand(std::uint32_t(wParam));
  return 0;
}

void TseqProbe::updateControls() {
  const TMeasSettings& s = settings;
  const bool z = s.impedanceMode;
  // The level offset row is shown only for SPL measurements outside the calibration view.
  for (QWidget* c : Widgets{dBOffset, dBOffsetLabel, dBOffsetUnit})
    c->setVisible(!z && !calibrationView);
  // Without a result the channel list is hidden. In impedance mode with a result, it keeps its
  // current visibility.
  if (!s.hasResult) showCh->setVisible(false);
  else if (!z) showCh->setVisible(true);
  // A single-channel setting always shows channel 0.
  if (!s.twoChannel) settings.shownChannel = 0;
  showCh->setEnabled(s.twoChannel);

  // Rebinding here makes the gain edits follow a type change from SplZ or a recalled slot.
  bindMergeGains(z);
  // Every bound edit reloads its field, so values changed by the engine or the configuration
  // appear.
  for (TEditNum* e : {dBOffset, winStartms, winStartcm, winLengthms, winLengths, ZR, fLow, fHigh, mergeLDelay,
                      mergeUDelay, mergeLGain, mergeUGain, mergeFreq, mergeStep, splScale, splRange, sRateC})
    e->setValue();
  showCh->setCurrentIndex(s.shownChannel);
  cbSmooth->setCurrentIndex(s.smoothing);
  freqDTitle->setText(QString::fromUtf8(s.title));

  // Busy means the merge page or the settings page is shown. Storing, export and start are then
  // off, and the frequency page is forced.
  const bool busy = merge.active || calibrationView;
  if (busy) {
    const bool add = merge.addMode;
    mergeLGroup->setTitle(add ? "Graph 1 (red)" : "Lower part");
    mergeUGroup->setTitle(add ? "Graph 2 (blue)" : "Upper part");
    for (QWidget* c : Widgets{mergeFreq, mergeFreqLabel, mergeFreqUnit})
      c->setVisible(!add);
    // Delays and the baffle step exist only when merging SPL curves; without them the lower group
    // shrinks from 129 to 89 px.
    const bool delays = !add && !z;
    for (QWidget* c : Widgets{mergeLDelay, mergeLDelayLabel, mergeLDelayUnit, mergeUDelay, mergeUDelayLabel,
                              mergeUDelayUnit, mergeStep, mergeStepLabel, mergeStepUnit})
      c->setVisible(delays);
    mergeLGroup->resize(mergeLGroup->width(), delays ? 129 : 89);
    // Impedance gains are plain factors, so their unit label is emptied.
    mergeLGainUnit->setText(z ? "" : "dB");
    mergeUGainUnit->setText(z ? "" : "dB");
    TimeFreqCtrl->setCurrentIndex(1);
  }
  // Slots cannot be stored while busy.
  for (QPushButton* b : storeButton) b->setEnabled(!busy);
  exportMeas->setEnabled(!busy);
  if (busy) showCh->setEnabled(false);
  start->setEnabled(!busy);

  hidePhase->setVisible(!calibrationView);
  // The uncalibrated warning follows the engine's calibration state.
  unCalibrated->setVisible(!currentCalibrated());
}

void TseqProbe::enableControls(bool on) {
  // These controls follow on directly. Start is not among them, so it is switched on only in the
  // branch below.
  for (QWidget* c : Widgets{
           micDataImport, copyFToClip, sRate, nMLS, invert, Level, twoChMode, winStartms, winStartcm, winLengthms,
           winLengths, ZR, cbCycle, delayStart, cbSmooth, Calibrate, dBOffset, splScale, splRange, bufSize})
    c->setEnabled(on);
  // Turning off also disables export and the channel list. Turning on outside the calibration view
  // re-enables export and start; inside it, they are left as they were.
  if (!on) {
    exportMeas->setEnabled(false);
    showCh->setEnabled(false);
  } else if (!calibrationView) {
    exportMeas->setEnabled(true);
    start->setEnabled(true);
  }
}

void TseqProbe::listDevices() {
  // The engine refreshes the name lists and choices used below.
  TMeasureEngine::listDevices();
  const bool jack = hostApi == HOST_JACK;
  // An empty list says so, and its hint adds what is missing and what to do.
  auto fill = [this](QComboBox* box, const std::vector<std::string>& names, int choice, bool output,
                     const char* hint) {
    // An empty list selects index -1 so the placeholder shows, and the tooltip gains the engine's
    // text about the missing device.
    box->clear();
    for (const std::string& n : names) box->addItem(QString::fromStdString(n));
    box->setCurrentIndex(names.empty() ? -1 : choice);
    box->setPlaceholderText(output ? "No output device found" : "No input device found");
    const QString why = names.empty() ? "\n\n" + QString::fromStdString(missingDeviceText(output)) : QString();
    box->setToolTip(hint + why);
  };
  // Under JACK a single device combo serves both directions; the output combo is hidden and left
  // as it was.
  fill(inDev, inputNames, inputChoice, false, jack ? "Device" : "Input device");
  outDev->setVisible(!jack);
  if (!jack) fill(outDev, outputNames, outputChoice, true, "Output device");
}

// ---- stored measurements -------------------------------------------------------------

void TseqProbe::storeSlot(int n) {
  // Slots count from 1 to SLOT_COUNT, and nothing is stored before a measurement is done.
  if (!measurementDone || n < 1 || n > SLOT_COUNT) return;
  TMeasureEngine::storeSlot(n);
  recallButton[n - 1]->setEnabled(true);
  // The slot's title becomes the tooltip of both of its buttons.
  setSlotHints(n);
}

void TseqProbe::recallSlot(int n) {
  if (n < 1 || n > SLOT_COUNT) return;
  // The channel list stays off for a recalled curve.
  showCh->setEnabled(false);
  // The merge gains follow the recalled measurement type in updateControls.
  TMeasureEngine::recallSlot(n);
}

void TseqProbe::setSlotHints(int n) {
  // A slot with an empty title keeps its old tooltips.
  if (n < 1 || n > SLOT_COUNT || !storedSlots[n - 1].title[0]) return;
  const QString title = QString::fromUtf8(storedSlots[n - 1].title);
  storeButton[n - 1]->setToolTip(title);
  recallButton[n - 1]->setToolTip(title);
}

// Returns the first row of the chosen array; a value outside the four cases falls back to the SPL
// dB row.
const double* TseqProbe::snapshotCurve(ESnapshotCurve which) const {
  switch (which) {
    case SNAP_SPL_DB: return splDb[0];
    case SNAP_SPL_PHASE: return splPhase[0];
    case SNAP_Z_MAG: return zMag[0];
    case SNAP_Z_PHASE: return zPhase[0];
  }
  return splDb[0];
}

// ---- handlers ------------------------------------------------------------------------------

void TseqProbe::mainPageChange() {
  // Index 0 is the settings page, shown as the calibration view; index 2 is merge/add.
  const int page = mainPage->currentIndex();
  merge.active = page == 2;
  // Entering merge checks the radio button of the stored mode.
  if (merge.active) (merge.addMode ? addRButton : mergeRButton)->setChecked(true);
  calibrationView = page == 0;
  if (calibrationView) {
    curvesShown = false;
    // Shown curves are dropped so the calibration curves take over the plot.
    showCalibration(true);
  }
  updateControls();
  redraw();
}

void TseqProbe::SplZChange() {
  // Tab 1 is impedance. Changing type discards the result, so no curves are shown until a new
  // measurement.
  settings.impedanceMode = SplZ->currentIndex() == 1;
  curvesShown = measurementDone = settings.hasResult = false;
  updateControls();
  redraw();
}

void TseqProbe::TimeFreqCtrlChange() {
  // While merging, only the frequency page can be shown, so a switch to the time page is turned
  // back.
  if (merge.active) TimeFreqCtrl->setCurrentIndex(1);
}

void TseqProbe::sRateChange() { TMeasureEngine::sRateChange(sRate->currentIndex()); }

void TseqProbe::nMLSChange() { TMeasureEngine::nMLSChange(nMLS->currentIndex()); }

void TseqProbe::ioAccessChange() {
  TMeasureEngine::ioAccessChange(ioAccess->currentIndex());
  const bool jack = hostApi == HOST_JACK;
  // Under ALSA the channel combos go back to channels 1 and 2 and stay disabled.
  if (!jack) {
    inCh1->setCurrentIndex(0);
    inCh2->setCurrentIndex(1);
  }
  inCh1->setEnabled(jack);
  inCh2->setEnabled(jack);
}

void TseqProbe::inDevChange() { TMeasureEngine::inDevChange(inDev->currentIndex()); }
// These indexes are stored as they are, counting from 0.
void TseqProbe::outDevChange() { outputChoice = outDev->currentIndex(); }
void TseqProbe::inCh1Change() { inputChannel1 = inCh1->currentIndex(); }
void TseqProbe::inCh2Change() { inputChannel2 = inCh2->currentIndex(); }

void TseqProbe::bufSizeChange() {
  const int i = bufSize->currentIndex();
  // An index outside BUFFER_SIZES, such as -1 for no selection, leaves the size unchanged.
  if (i >= 0 && i < int(BUFFER_SIZES.size())) settings.framesPerBuffer = BUFFER_SIZES[i];
}

void TseqProbe::invertClick() {
  settings.invert = invert->isChecked();
  redraw();
}

void TseqProbe::micDataDisableClick() {
  settings.micCorrectionOff = micDataDisable->isChecked();
  redraw();
}

void TseqProbe::zSmoothClick() {
  settings.zSmooth = zSmooth->isChecked();
  redraw();
}

void TseqProbe::hidePhaseClick() {
  settings.hidePhase = hidePhase->isChecked();
  // Hiding the phase also clears the phase readout.
  if (settings.hidePhase) yLabel2->clear();
  redraw();
}

void TseqProbe::showChChange() {
  // No selection (-1) counts as channel 0. The spectra are recomputed because they depend on the
  // shown channel.
  settings.shownChannel = std::int8_t(std::max(0, showCh->currentIndex()));
  computeSpectra();
  redraw();
}

void TseqProbe::cbSmoothChange() {
  settings.smoothing = std::int8_t(std::max(0, cbSmooth->currentIndex()));
  redraw();
}

void TseqProbe::twoChModeClick() {
  settings.setTwoChannel(twoChMode->isChecked());
  // Leaving two-channel mode forces Ch1 in the list.
  if (!settings.twoChannel) showCh->setCurrentIndex(0);
  showCh->setEnabled(settings.twoChannel);
}

void TseqProbe::minMaxZChange() {
  // Only a picked list item sets a limit, and only if it parses above 0; the plot is redrawn only
  // in that case.
  const bool selected = minZ->currentIndex() >= 0 || maxZ->currentIndex() >= 0;
  if (minZ->currentIndex() >= 0 && zListValue(minZ) > 0) settings.minZ = zListValue(minZ);
  if (maxZ->currentIndex() >= 0 && zListValue(maxZ) > 0) settings.maxZ = zListValue(maxZ);
  if (selected) redraw();
}

void TseqProbe::freqDTitleExit() {
  // The cut steps back over UTF-8 continuation bytes (10xxxxxx) to the start of a split character.
  // For example, with n at 199 and a two-byte character at bytes 198 and 199, n drops to 198 and
  // the character is left out whole.
  std::string t = freqDTitle->text().toStdString();
  // At most 199 bytes, never half a character.
  std::size_t n = std::min<std::size_t>(t.size(), sizeof settings.title - 1);
  while (n > 0 && n < t.size() && (static_cast<unsigned char>(t[n]) & 0xc0) == 0x80) --n;
  t.copy(settings.title, n);
  // copy writes no terminator, so one is added at n.
  settings.title[n] = 0;
}

void TseqProbe::delayStartClick() { settings.delayStart = delayStart->isChecked(); }

void TseqProbe::mergeUListChange() {
  // Stores the index of the slot chosen for the upper part, from the list filled with 1 to 8.
  merge.upperSlot = mergeUList->currentIndex();
  onToolCommand(CHANGE_SEQPROBE_MERGE);
}

// Apply goes through handleMessage so the measurement page is shown before the command runs.
void TseqProbe::mergeApplyClick() { handleMessage(WM_TOOL_NOTIFY, CHANGE_SEQPROBE_MERGE_APPLY, 0); }

void TseqProbe::mergeRButtonClick() {
  // The mode is set and the labels updated before the merged curve is recomputed.
  merge.addMode = false;
  updateControls();
  onToolCommand(CHANGE_SEQPROBE_MERGE);
}

void TseqProbe::addRButtonClick() {
  // Add mode retitles the groups to Graph 1 and Graph 2 and hides the frequency and delay rows.
  merge.addMode = true;
  updateControls();
  onToolCommand(CHANGE_SEQPROBE_MERGE);
}

// A delayed single measurement waits on a timer, so the window keeps
// answering; the controls are disabled meanwhile.
void TseqProbe::startButtonClick() {
  // Only a single, non-cyclic start with the delay checked waits. A click while the timer is
  // running is ignored.
  if (!cyclicRunning && !settings.cyclic && settings.delayStart) {
    if (delayTimer_->isActive()) return;
    enableControls(false);
    enableStart(false);
    // The single-shot timer calls delayedStart after 2000 ms.
    delayTimer_->start(2000);
    return;
  }
  // Cyclic runs, a running cycle and undelayed starts go straight to startClick.
  startClick();
}

void TseqProbe::delayedStart() {
  // delayStart is false only for the startClick call and is restored afterwards, so the setting
  // stays as the user checked it.
  settings.delayStart = false;
  startClick();
  settings.delayStart = true;
}

// ---- closing ---------------------------------------------------------------------------------

void TseqProbe::FormClose() {
  // The closing steps run once, however often this is called.
  if (closed_) return;
  closed_ = true;
  // Both timers are stopped first so neither fires into a closing window.
  Timer1->stop();
  delayTimer_->stop();
  // Another running copy owns the data folder's configuration and calibration.
  if (mainForm_->writesProgramFiles())
    TMeasureEngine::FormClose();
  else
    closeStream();
  // The main form is told last, after the stream is closed.
  mainForm_->toolWindowClosed(this);
}

void TseqProbe::closeEvent(QCloseEvent* e) {
  FormClose();
  QWidget::closeEvent(e);
}

void TseqProbe::resizeEvent(QResizeEvent* e) {
  // A new size needs a new layout, and the canvases are remade empty at the new size, so the
  // picture is drawn again.
  QWidget::resizeEvent(e);
  placeControls();
  redraw();
}

// ---- hooks of the engine ----------------------------------------------------------------------

void TseqProbe::rateChanged() {
  sRate->setCurrentIndex(settings.sampleRateIndex);
  sRateC->setVisible(settings.sampleRateIndex == 0);
  // The scales convert sample counts to display units. At 48000 Hz one sample is 1000 / 48000 =
  // 0.0208 ms and 100 * 344 / 48000 = 0.717 cm, so 480 samples show as 10 ms and 344 cm. A rate
  // below 1 is taken as 1.
  const double rate = std::max(1, settings.sampleRate);
  winStartcm->setScale(100 * 344 / rate);
  winStartms->setScale(1000 / rate);
  winLengthms->setScale(1000 / rate);
  // The edits are redisplayed with the new scales.
  for (TEditNum* e : {winStartcm, winStartms, winLengthms, sRateC}) e->setValue();
}

void TseqProbe::drawLevelMeters() {
  for (int m = 0; m < 2; ++m) {
    // Each meter is painted off-screen, then update schedules its paint event.
    paintLevelMeter(meter[m]->canvas(), meter[m]->W(), meter[m]->H(), m, *this);
    meter[m]->update();
  }
}

void TseqProbe::drawLevelTrace() {
  paintLevelTrace(timeImage->canvas(), timeImage->W(), timeImage->H(), *this);
  timeImage->update();
}

// The engine sets the start button's caption and enabled state through these hooks.
void TseqProbe::setStartCaption(const char* caption) { start->setText(caption); }
void TseqProbe::enableStart(bool on) { start->setEnabled(on); }

void TseqProbe::setBusy(bool on) {
  // Each setBusy(true) must be paired with setBusy(false), because override cursors stack.
  if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

// True while page 0 is shown.
bool TseqProbe::settingsPageShown() const { return mainPage->currentIndex() == 0; }

void TseqProbe::enableMicControls() {
  // The mic checkbox is enabled and set from the setting.
  micDataDisable->setEnabled(true);
  micDataDisable->setChecked(settings.micCorrectionOff);
}

// ---- pictures -------------------------------------------------------------------------------------

void TseqProbe::drawTimeGraph() {
  // The time graph fills timeImage at its current size.
  paintTimeGraph(timeImage->canvas(), timeImage->W(), timeImage->H(), *this);
  timeImage->update();
}

void TseqProbe::drawFrequencyFrame() {
  // Draws the frame into the background canvas and the plot canvas at their current sizes.
  paintFrequencyFrame(freqBackground->canvas(), freqBackground->W(), freqBackground->H(), freqPlot->canvas(),
                      freqPlot->W(), freqPlot->H(), settings);
}

void TseqProbe::drawSplAxes() {
  paintSplAxes(freqBackground->canvas(), freqPlot->canvas(), freqPlot->W(), freqPlot->H(), *this);
}

void TseqProbe::drawSplCurves() { paintSplCurves(freqPlot->canvas(), freqPlot->W(), freqPlot->H(), *this); }

void TseqProbe::drawImpedanceAxes() {
  paintImpedanceAxes(freqBackground->canvas(), freqPlot->canvas(), freqPlot->W(), freqPlot->H(), *this);
}

void TseqProbe::drawImpedanceCurves() {
  paintImpedanceCurves(freqPlot->canvas(), freqPlot->W(), freqPlot->H(), *this);
}

void TseqProbe::redraw() {
  // The wait cursor covers the whole redraw.
  setBusy(true);
  drawTimeGraph();
  drawFrequencyFrame();
  // Each redraw clears the capture flag.
  soundcardCalCapture = false;
  // The calibration view shows dB curves whatever the measurement type.
  if (!settings.impedanceMode || calibrationView) {
    // The SPL branch computes its curves before drawing the axes; the impedance branch draws the
    // axes first.
    computeSplCurves(false);
    drawSplAxes();
    drawSplCurves();
  } else {
    drawImpedanceAxes();
    computeImpedanceCurves(false);
    drawImpedanceCurves();
  }
  TCanvas& plot = freqPlot->canvas();
  // The plot border is drawn last with a clear brush, so it outlines the curves without covering
  // them.
  plot.pen = TPen{clBlack, psSolid, 1};
  plot.brush = TBrush{clWhite, bsClear};
  plot.rectangle(0, 0, freqPlot->W(), freqPlot->H());
  // Both widgets repaint from their canvases.
  freqBackground->update();
  freqPlot->update();
  setBusy(false);
}

void TseqProbe::graphCursorMove(int x, int y) {
  // The readout is computed as text from the position and the plot's size.
  const TCursorReadout r = cursorReadout(x, y, freqPlot->W(), freqPlot->H(), *this);
  freqLabel->setText(QString::fromStdString(r.freq));
  yLabel1->setText(QString::fromStdString(r.level));
  yLabel2->setText(QString::fromStdString(r.phase));
}

void TseqProbe::noGraphCursor() {
  // Leaving the plot empties all three readouts.
  freqLabel->clear();
  yLabel1->clear();
  yLabel2->clear();
}

}  // namespace trevum
