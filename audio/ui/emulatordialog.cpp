/*
 * Builds and runs the emulator's tool window: input settings, per-driver filter settings, channel
 * mapping, output-device settings, level and CPU meters, and a separate graph window for the
 * designed filters' curves. Numeric edits are bound either to local mirror values or to the
 * selected driver's filter fields, and they report changes as WM_SELF_NOTIFY codes.
 * onControlNotify copies the mirrors into the engine's I/O settings and then redesigns; combo
 * boxes and buttons call their handlers only on a user's action. A redesign recomputes the filters
 * of all drivers, writes circular-convolution taps to files on helper threads and redraws the
 * graph. A 100 ms timer feeds the meters and play position, and it stops playback after sustained
 * high CPU load.
 */
#include "audio/ui/emulatordialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "audio/emulator.h"
#include "audio/emulatorbackend.h"
#include "audio/ui/emulatorgraph.h"
#include "model/componentbase.h"
#include "model/dpozefilt.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/globals.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/parallel.h"
#include "platform/textfile.h"
#include "platform/windowplace.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"
#include "widgets/placecontrols.h"
#include "widgets/shell.h"

namespace trevum {

// Set when the dialog is built or shown, and cleared when it closes or is destroyed, so other code
// can reach the live dialog through it.
TEmulatorDialog* currentEmulatorDialog = nullptr;
// Counts consecutive timer ticks with CPU load above LOAD_LIMIT; any tick at or below the limit
// resets it to 0.
int cpuHighCount = 0;

namespace {

// Equals the output group's right edge plus the margin: 448 + 269 + 8 = 725, the width
// outputSettingsBtnClick gives when the output settings are shown.
constexpr int CLIENT_WIDTH = 725;
// One row more than the original layout: the output settings button's caption
// needs the right column's whole width in the fonts this program uses.
constexpr int CLIENT_HEIGHT = 382;
// Shared by buildForm and updateControls, which resizes the group back to this height after
// showing or hiding its rows.
constexpr int OUTPUT_GROUP_HEIGHT = 233;
// With LOAD_TICKS and the 100 ms timer, a load above 0.8 on six ticks in a row (about 0.6 s) stops
// playback.
constexpr double LOAD_LIMIT = 0.8;
constexpr int LOAD_TICKS = 6;
// A printf-style pattern filled with the 1-based driver index by writeTaps.
constexpr const char* EXPORT_NAME = TEmulator::TAPS_EXPORT_NAME;

const QColor RED(255, 0, 0);
const QColor YELLOW(255, 255, 0);
const QColor LIME(0, 255, 0);
const QColor GREEN(0, 128, 0);

// Inclusive on both ends: numbers(4, 30) gives 27 entries, "4" through "30".
QStringList numbers(int from, int to) {
  QStringList l;
  for (int i = from; i <= to; ++i) l << QString::number(i);
  return l;
}

// The number an entry's text reads as; 0 for no entry.
int entryNumber(const QComboBox* box) { return int(parseInt(box->currentText().toStdString())); }

// Selects the entry whose text is n printed with "%d"; none leaves the selection.
void selectNumber(QComboBox* box, int n) {
  // Needs an exact text match, so 44100 selects "44100", while a value missing from the list
  // leaves the old selection in place.
  const int i = box->findText(QString::number(n), Qt::MatchExactly);
  if (i >= 0) box->setCurrentIndex(i);
}

void fillBox(QComboBox* box, const TChoiceList& list) {
  // Blocks signals so refilling and reselecting do not reach the handlers as if the user had
  // chosen.
  const QSignalBlocker block(box);
  box->clear();
  for (const std::string& s : list.items) box->addItem(QString::fromStdString(s));
  box->setCurrentIndex(list.selected);
}

// The position of an editable box's text among its entries; −1 for a text
// that matches none.
int typedPosition(const QComboBox* box) { return box->findText(box->currentText(), Qt::MatchExactly); }

// Sets the caption colour through the palette's ButtonText role, so the start button can read
// green for Start and red for Stop.
void setCaption(QPushButton* b, const char* text, const QColor& colour) {
  b->setText(text);
  QPalette p = b->palette();
  p.setColor(QPalette::ButtonText, colour);
  b->setPalette(p);
}

}  // namespace

// ---- meters -----------------------------------------------------------------

TMeterImage::TMeterImage(QWidget* owner, const char* name, int width, int height)
    : QWidget(owner), image(width, height, QImage::Format_RGB32) {
  // The fixed size matches the backing image, so paintEvent can copy the image 1:1 at the origin.
  setObjectName(name);
  setFixedSize(width, height);
  clear();
}

// Repaints the whole image white and schedules a repaint; the timer uses this for every meter
// while nothing is running.
void TMeterImage::clear() {
  image.fill(Qt::white);
  update();
}

// Rows with smaller y sit higher. Every other row is drawn from the bottom up to `top`: rows at or
// above redEnd are red, rows at or above yellowEnd are yellow, and the rest are lime, so a smaller
// `top` gives a taller bar.
void TMeterImage::drawBar(int top, int redEnd, int yellowEnd) {
  image.fill(Qt::white);
  QPainter p(&image);
  const int w = image.width();
  for (int y = image.height() + 1; y >= top; y -= 2) {
    p.setPen(y <= redEnd ? RED : y <= yellowEnd ? YELLOW : LIME);
    p.drawLine(0, y, w - 1, y);
  }
  update();
}

// Only copies the prepared image; all drawing happens in drawBar and clear, outside paint events.
void TMeterImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image);
}

// ---- construction -----------------------------------------------------------

TEmulatorDialog::TEmulatorDialog(TShell* mainForm)
    : TEmulatorWindow(mainForm->mainWindow(), Qt::Tool | Qt::WindowStaysOnTopHint),
      mainForm(mainForm),
      engine(mainForm->emulatorEngine) {
  setObjectName("EmulatorDialog");
  setWindowTitle("Emulator");
  // Published before buildForm, so anything that reaches the dialog through the global during
  // construction finds it.
  currentEmulatorDialog = this;
  move(mainForm->mainWindow()->pos() + QPoint(100, 100));
  buildForm();
  pullSettings();

  // Before updateControls runs, all meters and mapping rows are visible; updateControls later
  // hides the mapping rows for backend 2.
  for (QComboBox* b : {mapCombos[0], mapCombos[1]}) b->setEnabled(true);
  for (int k = 2; k < METERS; ++k) {
    mapCombos[k]->setVisible(true);
    mapLabels[k]->setVisible(true);
    vuMeters[k]->setVisible(true);
  }
  outputShown = false;
  selectNumber(wdmNBuf, engine->io->mmeio.nBufs);
  selectNumber(inputFs, engine->io->fs_);

  // The graph is a separate top-level window owned through this pointer and deleted in the
  // destructor.
  graph = new TEmulatorGraph(this, mainForm);
  graph->show();

  // Format, limits, steps (additive), display scale and change code (0 none).
  auto setUp = [this](TEditNum* e, const char* fmt, double min, double max, double small, double large, double scale,
                      std::uint32_t code) {
    // Each edit takes its format, limits, small and large steps and a display scale; a non-zero
    // code makes it post WM_SELF_NOTIFY with that code to this dialog.
    e->init(fmt, min, max, small, large, 0);
    e->setScale(scale);
    if (code) e->setNotifyParent(this, WM_SELF_NOTIFY, code, 0);
  };
  setUp(fftCausalMargin, "%2.0f", 128, 2048, 128, 512, 1, CHANGE_EMULATOR_CAUSAL_MARGIN);
  setUp(interval1, "%2.1f", 0, 1000, 0.1, 1, 1, CHANGE_EMULATOR_INTERVAL_START);
  setUp(interval2, "%2.1f", 0, 1000, 0.1, 1, 1, CHANGE_EMULATOR_INTERVAL_END);
  setUp(intervalP, "%2.1f", 0, 1000, 0.1, 1, 1, 0);
  setUp(dsLatency, "%2.0f", 10, 1000, 10, 100, 1, 0);
  // The scale multiplies the stored SI value for display: C is stored in farads and shown in uF,
  // so 1e-5 F reads "10.00". L is shown in uH, exDelComp in ms and delay in us in the same way.
  setUp(C, "%2.2f", 0, 0.001, 1e-7, 1e-6, 1e6, CHANGE_EMULATOR_PROTECTION);
  setUp(R, "%2.3f", 0, 10, 0.001, 1, 1, CHANGE_EMULATOR_PROTECTION);
  setUp(L, "%2.2f", 0, 1, 1e-6, 0.001, 1e6, CHANGE_EMULATOR_PROTECTION);
  setUp(exDelComp, "%2.1f", 0, 0.1, 0.0001, 0.001, 1000, CHANGE_EMULATOR_REDESIGN);
  setUp(delay, "%2.2f", -0.02, 0.02, 1e-6, 0.001, 1e6, CHANGE_EMULATOR_REDESIGN);
  setUp(protNetFreq, "%2.0f", 0, 20000, 100, 1000, 1, CHANGE_EMULATOR_REDESIGN);
  // The gain is edited in dB over ±200 dB through the 20·log10 mapping; notifications are wired
  // separately because init20Log10 takes no code.
  gain->init20Log10("%2.1f", -200, 200, 0.1, 2);
  gain->setNotifyParent(this, WM_SELF_NOTIFY, CHANGE_EMULATOR_REDESIGN, 0);
  // The audio settings' edits; the per-driver ones are bound by updateDriverControls.
  gain->setRef(&gainValue_);
  // These edits write to mirror fields, not to the engine; pushSettings copies them into the I/O
  // settings when a notification arrives or playback starts.
  fftCausalMargin->setRef(&causalMarginValue_);
  interval1->setRef(&intervalStartValue_);
  interval2->setRef(&intervalEndValue_);
  intervalP->setRef(&playPositionValue_);
  // The latency edit is bound straight to the engine field and sends no notification code.
  dsLatency->setRef(&engine->io->padsio.minLatency);
  for (TICheckBox* b : {protNet, useAmpW, useIter, useDS})
    b->setNotifyParent(this, WM_SELF_NOTIFY, CHANGE_EMULATOR_REDESIGN, 0);
  // Maps an output count to the list entry: nOut 6 gives index 6/2 - 1 = 2, which is "6"; with no
  // audio object the count defaults to 2, which gives index 0.
  asioNCh->setCurrentIndex(std::clamp((engine->audio ? engine->audio->nOut : 2) / 2 - 1, 0, asioNCh->count() - 1));

  inputType->setCurrentIndex(engine->io->emulatorInput);
  selectNumber(inputFs, engine->io->fs_);
  // Width 8 + 432 + 8 = 448, the input group's right edge plus margin, so the output group starts
  // hidden.
  setFixedSize(inputGroup->x() + inputGroup->width() + 8, CLIENT_HEIGHT);
  // The graph window below this one, not over the main window's menu at the screen's corner.
  const QRect inside = geometry();
  // Places the graph just below this window's frame, allowing for the borders and the graph's own
  // title bar; keepOnScreen then pulls it back if it falls off the screen.
  graph->move(inside.left(), inside.bottom() + 1 + 2 * FRAME_BORDER + TITLE_BAR_ROOM);
  keepOnScreen(*graph);

  ComputeBtnClick();
  // Marks the graph ready only after the first design has filled its curves.
  graph->ready = true;
  running = false;

  // Maps waveAccess 1 and 2 to list entries 0 and 1; typedPosition + 1 in ioAccessChange is the
  // inverse mapping.
  ioAccess->setCurrentIndex(std::max(0, engine->io->waveAccess - 1));
  showFileName();

  updateControls();
  redesignFilters();

  // For file input, opens the wave file so its duration is known, closes the audio object's copy
  // of it, and sets the play interval to cover the whole file.
  if (engine->io->emulatorInput == 0) {
    engine->io->openWaveFile();
    if (engine->audio) engine->audio->input.closeWaveFile();
    engine->io->intervalEnd = engine->io->wavDuration;
    reloadIntervals();
  }
  connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  // The 100 ms period sets the meter refresh rate and, with LOAD_TICKS, how long high load may
  // last.
  Timer->start(100);
}

TEmulatorDialog::~TEmulatorDialog() {
  // The timer stops first so that TimerTimer cannot run against a half-destroyed dialog or call
  // startBtnClick during teardown.
  Timer->stop();
  // A window that goes while it plays stops first: nothing outlives it half-running.
  if (running) stopRunning();
  delete graph;
  graph = nullptr;
  // Clears the global only when it still points here, in case another dialog has taken it over.
  if (currentEmulatorDialog == this) currentEmulatorDialog = nullptr;
  mainForm->toolWindowClosed(this);
}

void TEmulatorDialog::buildForm() {
  auto label = [](QWidget* parent, const char* text, int x, int y, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(name);
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  // ---- input ----
  inputGroup = controls::groupBox(this, "inputGroup", "Input:", {8, 4, 432, 74});
  // Entry order gives emulatorInput's values: 0 file, 1 wave (live input), 2 calibration.
  inputType = controls::comboBox(inputGroup, "inputType", {"File", "Wave", "Cal."}, {8, 20, 64, 22});
  inputFileNamePre = label(inputGroup, "Filename", 80, 24, "inputFileNamePre");
  inputFileName = new QLineEdit(inputGroup);
  inputFileName->setObjectName("inputFileName");
  inputFileName->setReadOnly(true);
  inputFileName->setGeometry(136, 20, 200, 22);
  inputFileName->setToolTip("Filename of SPL data");
  wavFileBrowse = controls::button(inputGroup, "wavFileBrowse", "Browse", "Browse for SPL data", {342, 20, 82, 22});
  intervalT1 = label(inputGroup, "Interval", 80, 50, "intervalT1");
  interval1 = controls::editNum(inputGroup, "interval1", "Start of play interval", {136, 46, 48, 22});
  intervalP = controls::editNum(inputGroup, "intervalP", "Start of play interval", {188, 46, 48, 22});
  intervalP->setEnabled(false);
  interval2 = controls::editNum(inputGroup, "interval2", "End of play interval", {240, 46, 48, 22});
  intervalT2 = label(inputGroup, "s", 292, 50, "intervalT2");
  // Shares its place with the file-name label and field; updateDriverControls shows only one set,
  // depending on the input type.
  inputDevice = controls::comboBox(inputGroup, "inputDevice", {}, {80, 20, 256, 22});
  inputFs = controls::comboBox(inputGroup, "inputFs", {"32000", "44100", "48000", "64000", "88200", "96000"},
                               {342, 46, 82, 22}, "Input sample rate");
  // asioInP and asioIn share the interval row's place and are shown only for live input on backend
  // 2.
  asioInP = label(inputGroup, "Input", 80, 50, "asioInP");
  asioIn = controls::comboBox(inputGroup, "asioIn",
                              {"1 & 2", "3 & 4", "5 & 6", "7 & 8", "9 & 10", "11&12", "13&14", "15&16", "17&18",
                               "19&20", "21&22", "23&24", "25&26", "27&28", "29&30"},
                              {136, 46, 72, 22}, "Set ASIO input pair");

  // ---- the emulated drivers ----
  driverGroup = controls::groupBox(this, "driverGroup", "", {8, 82, 262, 262});
  emulateList = new QListWidget(driverGroup);
  emulateList->setObjectName("emulateList");
  emulateList->setGeometry(6, 14, 86, 242);
  emulateList->setToolTip(
      "Click on a line to set emulation properties for selected transfer function, uncheck box to disable "
      "emulation");
  filterType =
      controls::comboBox(driverGroup, "filterType", {"IIR", "Circular convolution"}, {98, 14, 158, 22}, "Filter type");
  Label3 = label(driverGroup, "N", 98, 44, "Label3");
  // N (IIR order 4 to 30) and NC (circular-convolution length) share one place;
  // updateDriverControls shows whichever matches the filter type.
  N = controls::comboBox(driverGroup, "N", numbers(4, 30), {116, 40, 70, 22}, "Filter order");
  NC = controls::comboBox(driverGroup, "NC", {"8192", "16384", "32768", "65536"}, {116, 40, 70, 22}, "Filter order");
  const char* exDelHint =
      "Compensation for large excess delays caused but digital delay lines, this value is removed form the "
      "transfer function before FIR calculation and  added back to the FIR response";
  label(driverGroup, "Excess del comp.", 98, 70)->setToolTip(exDelHint);
  exDelComp = controls::editNum(driverGroup, "exDelComp", exDelHint, {206, 66, 34, 22});
  label(driverGroup, "ms", 242, 70);
  label(driverGroup, "Protection cap.", 98, 96);
  C = controls::editNum(driverGroup, "C", "Use a physical protection capacitor", {206, 92, 34, 22});
  label(driverGroup, "uF", 242, 96);
  label(driverGroup, "Cable R", 98, 122);
  R = controls::editNum(driverGroup, "R", "Connection cable resistance (amp->loudspeaker)", {206, 118, 34, 22});
  // Wide enough for its largest value, its right edge kept by the unit.
  const int rWidth = std::max(R->width(), controls::widthShowing(R, "10.000"));
  // Widens the edit to the left so that its right edge stays next to the unit label: the new x is
  // the old right edge + 1 - width.
  R->setGeometry(R->geometry().right() + 1 - rWidth, R->y(), rWidth, R->height());
  label(driverGroup, "\u03a9", 242, 122);
  label(driverGroup, "Cable L", 98, 148);
  L = controls::editNum(driverGroup, "L", "Connection cable inductance (amp->loudspeaker)", {206, 144, 34, 22});
  label(driverGroup, "uH", 242, 148);
  useAmpW =
      controls::checkBox(driverGroup, "useAmpW", "Amplitude weighting", "Use amplitude weighting", {98, 172, 158, 20});
  useIter = controls::checkBox(driverGroup, "useIter", "Iterative fit algorithm", "Use an iterative fit algorithm",
                               {98, 194, 158, 20});
  // Kept for the filters' settings, not shown.
  protNet = controls::checkBox(driverGroup, "protNet", "Protect driver", "", {98, 216, 158, 20});
  protNetFreq = controls::editNum(driverGroup, "protNetFreq", nullptr, {206, 216, 34, 22});
  delay = controls::editNum(driverGroup, "delay", "Delay in us", {98, 238, 40, 22});
  delaycm = controls::editNum(driverGroup, "delaycm", "Delay in cm", {142, 238, 40, 22});
  useDS = controls::checkBox(driverGroup, "useDS", "Downsampled filter",
                             "Use downsampled filters (only recommended for subwoofer filters)", {98, 238, 158, 20});
  // These controls keep their bindings and notifications in bindDriverControls but are never made
  // visible here.
  for (QWidget* w : std::initializer_list<QWidget*>{protNet, protNetFreq, delay, delaycm, useDS}) w->setVisible(false);

  mapGroup = controls::groupBox(this, "mapGroup", "Logical ch mapping", {274, 82, 166, 48});
  label(mapGroup, "L", 8, 22);
  // Index 0 is "Null" and index k is channel k, so a filter's mapL or mapR value equals the list
  // index (clamped to 0..10 in updateDriverControls).
  const QStringList maps = QStringList{"Null"} + numbers(1, 10);
  mapL = controls::comboBox(mapGroup, "mapL", maps, {20, 18, 60, 22}, "Map left channel to logical channel ...");
  label(mapGroup, "R", 86, 22);
  mapR = controls::comboBox(mapGroup, "mapR", maps, {98, 18, 60, 22}, "Map right channel to logical channel ...");

  // ---- meters and the right column ----
  for (int k = 0; k < METERS; ++k) {
    const std::string name = "VU" + std::to_string(k);
    // Meters sit 14 px apart from x 274; each is 100 px high, one row per dB in TimerTimer's
    // scaling.
    vuMeters[k] = new TMeterImage(this, name.c_str(), 12, 100);
    vuMeters[k]->move(274 + 14 * k, 134);
  }
  cpu = new TMeterImage(this, "cpu", 12, 47);
  cpu->move(416, 134);
  cpu->setToolTip("CPU load");
  cpuT = new QLineEdit("99", this);
  cpuT->setObjectName("cpuT");
  cpuT->setReadOnly(true);
  // A pixel right of the last meter.
  cpuT->setGeometry(413, 184, 28, controls::grownHeight(cpuT, 18));

  ioAccess = controls::comboBox(this, "ioAccess", {"ALSA", "JACK"}, {274, 240, 80, 22});
  // Editable with NoInsert: typed text is never added as an entry, and "Wave" matches no entry, so
  // typedPosition reads it as -1 and ioAccessChange turns that into waveAccess 0.
  ioAccess->setEditable(true);
  ioAccess->setInsertPolicy(QComboBox::NoInsert);
  ioAccess->setEditText("Wave");
  sampleFormat = controls::comboBox(this, "sampleFormat", {"Int16", "Int24", "Int32", "Float32"}, {358, 240, 82, 22},
                                    "Sample format");
  // Same scheme as ioAccess: the entry's position is the sample format code, and text that matches
  // no entry is ignored by sampleFormatChange.
  sampleFormat->setEditable(true);
  sampleFormat->setInsertPolicy(QComboBox::NoInsert);
  sampleFormat->setEditText("Float32");
  startBtn = controls::button(this, "startBtn", "Start", nullptr, {274, 266, 86, 30});
  QFont big = startBtn->font();
  big.setBold(true);
  big.setItalic(true);
  big.setPointSize(big.pointSize() + 4);
  startBtn->setFont(big);
  setCaption(startBtn, "Start", GREEN);
  outputSettingsBtn = controls::button(this, "outputSettingsBtn", "Output settings >>", "View/Hide output settings",
                                       {274, 352, 166, 26});
  QFont bold = outputSettingsBtn->font();
  bold.setBold(true);
  outputSettingsBtn->setFont(bold);
  setCaption(outputSettingsBtn, "Output settings >>", QColor(0, 0, 255));
  Scale = label(this, "Scale", 274, 304, "Scale");
  gain = controls::editNum(this, "gain", "Overall scaling", {308, 300, 38, 22});
  dB = label(this, "dB", 348, 304, "dB");
  ComputeBtn = controls::button(this, "ComputeBtn", "Compute", "Enforce recomputation of emulation parameters",
                                {366, 298, 74, 24});
  Label14 = label(this, "Causal filter margin", 274, 328, "Label14");
  fftCausalMargin =
      controls::editNum(this, "fftCausalMargin", "Margin in samples for causal filter operation", {396, 324, 44, 22});

  // ---- output ----
  outputGroup =
      controls::groupBox(this, "outputGroup", "Output: device/physical ch mapping", {448, 4, 269, OUTPUT_GROUP_HEIGHT});
  wdmOutputDevice = controls::comboBox(outputGroup, "wdmOutputDevice", {}, {8, 18, 253, 22});
  for (int k = 0; k < METERS; ++k) {
    // Five rows per column: k = 7 gives column 1 and row 2, a combo at x 154, y 98.
    const int col = k / 5, row = k % 5;
    const std::string name = "wdmMapCh" + std::to_string(k + 1);
    char hint[64];
    std::snprintf(hint, sizeof hint, "Map logical output %d to physical output ....", k + 1);
    mapLabels[k] = label(outputGroup, std::to_string(k + 1).c_str(), 8 + 128 * col, 50 + 26 * row);
    mapCombos[k] = controls::comboBox(outputGroup, name.c_str(), {}, {26 + 128 * col, 46 + 26 * row, 102, 22}, hint);
  }
  wdmBufSizeT = label(outputGroup, "Buffer size", 8, 182, "wdmBufSizeT");
  wdmBufSize = controls::comboBox(outputGroup, "wdmBufSize", {"256", "512", "1024", "2048", "4096"}, {96, 178, 70, 22});
  wdmNBufa = label(outputGroup, "Number of buffers", 8, 208, "wdmNBufa");
  wdmNBuf = controls::comboBox(outputGroup, "wdmNBuf", numbers(3, 9), {120, 204, 50, 22});
  // The latency row shares the buffer-count row's place; updateControls shows the latency row only
  // for backend 1 and the buffer count only for backend 0.
  dsLatencya = label(outputGroup, "Latency", 8, 208, "dsLatencya");
  dsLatencya->setToolTip("Latency");
  dsLatency = controls::editNum(outputGroup, "dsLatency", "Latency", {96, 204, 50, 22});
  dsLatencyb = label(outputGroup, "ms", 150, 208, "dsLatencyb");
  asioNChPre = label(outputGroup, "#ch", 176, 182, "asioNChPre");
  asioNCh = controls::comboBox(outputGroup, "asioNCh", {"2", "4", "6", "8", "10"}, {200, 178, 50, 22});
  asioNChPre->setVisible(false);
  asioNCh->setVisible(false);

  // Parented to the dialog so that Qt deletes it along with the dialog; the constructor connects
  // and starts it.
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");

  // ---- handlers: only the user's choices ----
  auto onChoice = [this](QComboBox* b, void (TEmulatorDialog::*h)()) {
    // QComboBox::activated fires only for user choices, not for setCurrentIndex, so refreshes in
    // updateControls and updateDriverControls do not re-enter these handlers.
    connect(b, &QComboBox::activated, this, [this, h] { (this->*h)(); });
  };
  onChoice(filterType, &TEmulatorDialog::filterTypeChange);
  onChoice(N, &TEmulatorDialog::NChange);
  onChoice(NC, &TEmulatorDialog::NCChange);
  onChoice(mapL, &TEmulatorDialog::mapLChange);
  onChoice(mapR, &TEmulatorDialog::mapRChange);
  onChoice(inputType, &TEmulatorDialog::inputTypeChange);
  onChoice(inputFs, &TEmulatorDialog::inputFsChange);
  onChoice(ioAccess, &TEmulatorDialog::ioAccessChange);
  onChoice(wdmOutputDevice, &TEmulatorDialog::wdmOutputDeviceChange);
  onChoice(inputDevice, &TEmulatorDialog::inputDeviceChange);
  onChoice(wdmBufSize, &TEmulatorDialog::wdmBufSizeChange);
  onChoice(wdmNBuf, &TEmulatorDialog::wdmNBufChange);
  onChoice(sampleFormat, &TEmulatorDialog::sampleFormatChange);
  onChoice(asioIn, &TEmulatorDialog::asioInChange);
  onChoice(asioNCh, &TEmulatorDialog::asioNChChange);
  // Typed text counts once it is committed.
  connect(ioAccess->lineEdit(), &QLineEdit::editingFinished, this, [this] { ioAccessChange(); });
  connect(sampleFormat->lineEdit(), &QLineEdit::editingFinished, this, [this] { sampleFormatChange(); });
  for (int k = 0; k < METERS; ++k)
    connect(mapCombos[k], &QComboBox::activated, this, [this, k] { wdmMapChChange(k + 1); });
  // A check-mark change and a row change both update active flags and rebind the driver edits;
  // updateControls blocks the list's signals while it rebuilds, so neither fires then.
  connect(emulateList, &QListWidget::itemChanged, this, [this] { emulateListClick(); });
  connect(emulateList, &QListWidget::currentRowChanged, this, [this] { emulateListClick(); });
  connect(wavFileBrowse, &QPushButton::clicked, this, [this] { wavFileBrowseClick(); });
  connect(outputSettingsBtn, &QPushButton::clicked, this, [this] { outputSettingsBtnClick(); });
  connect(ComputeBtn, &QPushButton::clicked, this, [this] { ComputeBtnClick(); });
  connect(startBtn, &QPushButton::clicked, this, [this] { startBtnClick(); });
}

// ---- messages ---------------------------------------------------------------

bool TEmulatorDialog::event(QEvent* e) {
  // Messages posted as events, such as WM_SELF_NOTIFY from the edits, go to handleMessage;
  // everything else goes to the base window.
  if (dispatchMessageEvent(e, this)) return true;
  return TEmulatorWindow::event(e);
}

std::intptr_t TEmulatorDialog::handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t) {
  if (msg == WM_VALUE_CHANGED) onValueChanged(static_cast<unsigned>(wParam));
  if (msg == WM_SELF_NOTIFY) onControlNotify(static_cast<std::uint32_t>(wParam));
  return 0;
}

void TEmulatorDialog::onValueChanged(unsigned bits) {
  // Only the UPDATE_GRAPHS bit is acted on; other bits are ignored.
  if (bits & UPDATE_GRAPHS) graph->redraw();
}

void TEmulatorDialog::onControlNotify(std::uint32_t code) {
  // Pushes the mirrors first, so the engine's I/O settings hold the edited values before the
  // clamps and the redesign below read them.
  setModified();
  pushSettings();
  TEmulatorInOut& io = *engine->io;
  // A protection edit affects only the selected driver, and only when a filter is bound.
  if ((code & CHANGE_EMULATOR_PROTECTION) && selectedFilter())
    engine->drivers[emulateList->currentRow()]->protectionChanged();
  // A new causal margin invalidates every driver's cached design, not just the selected one.
  if (code & CHANGE_EMULATOR_CAUSAL_MARGIN)
    for (int i = 0; i < engine->nDrivers; ++i) engine->drivers[i]->driverFilter()->clearDesignCache();
  if (code & CHANGE_EMULATOR_INTERVAL_END) {
    // Keeps the end within the file and not before the start: with a 12 s file, a typed 15 becomes
    // 12; reloadIntervals then shows the clamped value.
    if (io.intervalEnd > io.wavDuration) io.intervalEnd = io.wavDuration;
    if (io.intervalEnd < io.intervalStart) io.intervalEnd = io.intervalStart.load();
    reloadIntervals();
  }
  if (code & CHANGE_EMULATOR_INTERVAL_START) {
    // Keeps the start at or before the end and rewinds the play position to the new start.
    if (io.intervalStart > io.intervalEnd) io.intervalStart = io.intervalEnd.load();
    io.playPosition = io.intervalStart.load();
    reloadIntervals();
  }
  redesignFilters();
}

// ---- settings the audio thread reads ---------------------------------------

void TEmulatorDialog::pullSettings() {
  // Copies the engine's values into the mirrors the edits display; the edits show them only after
  // their setValue calls.
  const TEmulatorInOut& io = *engine->io;
  gainValue_ = io.gain;
  causalMarginValue_ = io.fftCausalMargin;
  intervalStartValue_ = io.intervalStart;
  intervalEndValue_ = io.intervalEnd;
  playPositionValue_ = io.playPosition;
}

// playPosition is not pushed: the engine advances it, and TimerTimer only reads it back.
void TEmulatorDialog::pushSettings() {
  TEmulatorInOut& io = *engine->io;
  io.gain = gainValue_;
  io.fftCausalMargin = causalMarginValue_;
  io.intervalStart = intervalStartValue_;
  io.intervalEnd = intervalEndValue_;
}

void TEmulatorDialog::reloadIntervals() {
  // Pulls first so the three edits show the engine's current, possibly clamped, values.
  pullSettings();
  interval1->setValue();
  intervalP->setValue();
  interval2->setValue();
}

// ---- refreshing -------------------------------------------------------------

void TEmulatorDialog::showEmulator() {
  // Reclaims the global and refreshes everything before showing, since drivers or devices may have
  // changed while hidden; the graph is raised first so that this window ends on top.
  currentEmulatorDialog = this;
  updateControls();
  redesignFilters();
  graph->show();
  show();
  graph->raise();
  raise();
  activateWindow();
}

void TEmulatorDialog::hideEmulator() {
  hide();
  graph->hide();
}

void TEmulatorDialog::chooseBufSizes() {
  const QStringList sizes = {"256", "512", "1024", "2048", "4096"};
  const TEmulatorInOut& io = *engine->io;
  // Backend 1 hides the buffer size (see updateControls), so its list is not rebuilt; the others
  // get the fixed list of five sizes.
  if (io.waveAccess != 1) {
    const QSignalBlocker block(wdmBufSize);
    wdmBufSize->clear();
    wdmBufSize->addItems(sizes);
  }
  // Each backend keeps its own buffer size: 0 uses mmeio, 2 uses paasio, and any other value uses
  // padsio.
  const int size = io.waveAccess == 0   ? io.mmeio.bufSize.load()
                   : io.waveAccess == 2 ? io.paasio.bufSize.load()
                                        : io.padsio.bufSize.load();
  selectNumber(wdmBufSize, size);
}

void TEmulatorDialog::updateControls() {
  TEmulatorInOut& io = *engine->io;
  // Device, format and mapping controls are rebuilt only when emulatorIoRefresh is set; the driver
  // list below is always rebuilt.
  if (emulatorIoRefresh) {
    const int access = io.waveAccess;
    const bool wave = access == 0, ds = access == 1, jack = access == 2;
    // Only backend 2 offers a sample format, so the other backends are forced to format 0; the min
    // keeps the index within the four entries.
    if (!jack) io.sampleFormat = 0;
    {
      const QSignalBlocker block(sampleFormat);
      sampleFormat->setCurrentIndex(std::min<int>(io.sampleFormat, 3));
    }
    sampleFormat->setVisible(jack);
    chooseBufSizes();
    wdmBufSize->setVisible(!ds);
    wdmBufSizeT->setVisible(!ds);
    wdmNBuf->setVisible(wave);
    wdmNBufa->setVisible(wave);
    for (QWidget* w : std::initializer_list<QWidget*>{dsLatency, dsLatencya, dsLatencyb}) w->setVisible(ds);
    inputDevice->setVisible(!jack);
    mapGroup->setTitle(jack ? "Physical ch mapping" : "Logical ch mapping");
    mapL->setToolTip(jack ? "Map left channel to physical channel ..." : "Map left channel to logical channel ...");
    mapR->setToolTip(jack ? "Map right channel to physical channel ..." : "Map right channel to logical channel ...");
    cpu->setVisible(!wave);
    for (int k = 0; k < METERS; ++k) {
      mapCombos[k]->setVisible(!jack);
      mapLabels[k]->setVisible(!jack);
    }
    outputGroup->resize(outputGroup->width(), OUTPUT_GROUP_HEIGHT);
    for (int k = 0; k < METERS; ++k) {
      TChoiceList list;
      // Each mapping combo gets its own list and selection from the I/O settings, loaded without
      // firing handlers.
      io.fillChannelMap(list, k);
      fillBox(mapCombos[k], list);
    }
    TChoiceList devices;
    io.fillOutputDevices(devices);
    fillBox(wdmOutputDevice, devices);
    io.fillInputDevices(devices);
    fillBox(inputDevice, devices);
  }
  {
    const QSignalBlocker block(emulateList);
    emulateList->clear();
    // Gathers the current drivers before listing them, so row i matches engine->drivers[i], as
    // selectedFilter and emulateListClick assume.
    engine->collectDrivers();
    for (int i = 0; i < engine->nDrivers; ++i) {
      auto* item = new QListWidgetItem(QString::fromStdString(engine->drivers[i]->nickName), emulateList);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(engine->drivers[i]->driverFilter()->active ? Qt::Checked : Qt::Unchecked);
    }
    // With an empty list no row becomes current, and selectedFilter then returns null.
    emulateList->setCurrentRow(0);
  }
  asioIn->setCurrentIndex(std::clamp(io.paasio.inputPair, 0, asioIn->count() - 1));
  updateDriverControls();
}

bool TEmulatorDialog::hasDrivers() const { return engine->nDrivers > 0; }

TDPoZeFilt* TEmulatorDialog::selectedFilter() const {
  const int row = emulateList->currentRow();
  // Guards both an empty selection (-1) and a list longer than the driver table.
  if (row < 0 || row >= engine->nDrivers) return nullptr;
  return engine->drivers[row]->driverFilter();
}

void TEmulatorDialog::bindDriverControls(TDPoZeFilt* f) {
  // Passing null unbinds every per-driver control, so no edit keeps pointing into a filter that
  // may no longer be selected.
  delay->setRef(f ? &f->delay : nullptr);
  C->setRef(f ? &f->Ccap : nullptr);
  R->setRef(f ? &f->Rres : nullptr);
  L->setRef(f ? &f->Lind : nullptr);
  protNetFreq->setRef(f ? &f->prot_NetFreq : nullptr);
  exDelComp->setRef(f ? &f->exDelComp : nullptr);
  protNet->setRef(f ? &f->protNet : nullptr);
  useAmpW->setRef(f ? &f->useAmpW : nullptr);
  useIter->setRef(f ? &f->useIter : nullptr);
  useDS->setRef(f ? &f->useDS : nullptr);
  // An unbound edit would still report edits: it takes none.
  for (TEditNum* e : {C, R, L, exDelComp, delay, protNetFreq}) {
    e->setEnabled(f != nullptr);
    if (!f) e->clear();
  }
}

void TEmulatorDialog::updateDriverControls() {
  const TEmulatorInOut& io = *engine->io;
  if (emulatorIoRefresh) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{inputDevice, inputFs, inputFileName, wavFileBrowse, inputFileNamePre,
                                         interval1, interval2, intervalT1, intervalT2, asioInP, asioIn})
      w->setVisible(false);
    // After everything is hidden, only the controls for the chosen input are shown: file name and
    // interval for file input, device or input pair plus rate for live input, and only the rate
    // for calibration.
    switch (io.emulatorInput) {
      case 0:
        for (QWidget* w : std::initializer_list<QWidget*>{inputFileName, wavFileBrowse, inputFileNamePre, interval1,
                                                          interval2, intervalT1, intervalT2})
          w->setVisible(true);
        break;
      case 1:
        if (io.waveAccess == 2) {
          asioInP->setVisible(true);
          asioIn->setVisible(true);
        } else {
          inputDevice->setVisible(true);
        }
        inputFs->setVisible(true);
        break;
      default: inputFs->setVisible(true); break;
    }
  }
  TDPoZeFilt* f = hasDrivers() ? selectedFilter() : nullptr;
  bindDriverControls(f);
  // With no filter, mapping, type and order are disabled and the function returns early, so
  // nothing reads the null filter.
  if (!f) {
    for (QWidget* w : std::initializer_list<QWidget*>{mapL, mapR, filterType, N, NC}) w->setEnabled(false);
    // The two order lists share a place: one shows.
    NC->setVisible(false);
    return;
  }
  filterType->setCurrentIndex(f->filterType == 0 ? 0 : 1);
  const bool circular = f->filterType != 0;
  if (circular) {
    selectNumber(NC, f->N_CIRC);
    NC->setVisible(true);
    // Circular convolution ignores order and fitting options, so they are hidden; the IIR branch
    // shows N, useAmpW and useIter again but leaves useDS hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{N, useAmpW, useIter, useDS}) w->setVisible(false);
  } else {
    N->setVisible(true);
    selectNumber(N, f->N_IIR);
    NC->setVisible(false);
    useAmpW->setVisible(true);
    useIter->setVisible(true);
  }
  mapL->setCurrentIndex(std::clamp(f->mapL, 0, 10));
  mapR->setCurrentIndex(std::clamp(f->mapR, 0, 10));
  mapL->setEnabled(true);
  mapR->setEnabled(true);
  // While running, filter type and order stay disabled and mapping stays enabled, which matches
  // what enableIoControls set at start.
  if (!running)
    for (QWidget* w : std::initializer_list<QWidget*>{filterType, N, NC}) w->setEnabled(true);
}

void TEmulatorDialog::enableIoControls(bool enable) {
  for (QWidget* w : std::initializer_list<QWidget*>{NC, filterType, inputType, outputGroup, ioAccess, inputFs, asioIn,
                                                    asioInP, wavFileBrowse, sampleFormat})
    w->setEnabled(enable);
}

// ---- the redesign -----------------------------------------------------------

std::string TEmulatorDialog::exportFolder() const {
  TGenSettings* s = mainForm->currentSettings();
  // With no current settings the folder is empty, and the export name is used on its own.
  return s ? s->programPath() : std::string();
}

void TEmulatorDialog::exportTaps(int index, const TDPoZeFilt& f) { writeTaps(exportFolder(), index, f); }

void TEmulatorDialog::writeTaps(const std::string& folder, int index, const TDPoZeFilt& f) const {
  // Reads the taps from the engine, which keeps them; writeTaps only formats them, which lets
  // redesignFilters run several writes at once.
  const std::vector<double>& taps = engine->firTaps(&f);
  auto file = TextFile::openWrite(folder + cformat(EXPORT_NAME, index + 1));
  if (!file) return;  // skipped without a word
  // Writes exactly n lines: taps beyond the engine's vector are written as 0, and extra taps are
  // dropped.
  const int n = TDPoZeFilt::snapCirc(f.N_CIRC);
  std::string text;
  // About 19 bytes per line is the expected size of a 10-digit mantissa, an exponent and CR LF.
  text.reserve(std::size_t(n) * 19);
  char line[40];
  for (int j = 0; j < n; ++j) {
    // "%1.10e" without the printf machinery, and the line ends TextFile::write
    // would give: 65536 lines per filter.
    const double v = j < int(taps.size()) ? taps[std::size_t(j)] : 0.0;
    // Two bytes are reserved at the end of the buffer for the CR LF appended below.
    char* end = scientificChars(line, line + sizeof line - 2, v, 10);
    *end++ = '\r';
    *end++ = '\n';
    text.append(line, end);
  }
  file->writeBytes(text);
  file->close();
}

void TEmulatorDialog::setRanges() {
  TGenSettings* s = mainForm->currentSettings();
  if (!s) return;
  // A step of at least 1 keeps the loop finite even if getPointStep returns 0.
  const int n = getNumPoints(), step = std::max(1, getPointStep());
  const double fs = engine->io->sampleRate();
  int lo = 0, hi = n;
  // lo ends as the last sampled index below fLow, and hi as the last one below both fHigh and
  // 0.95·fs; at 48 kHz that limit is 45600 Hz, so fHigh usually decides.
  for (int i = 0; i < n; i += step) {
    const double f = s->freq[i];
    if (f < s->currentRange->fLow) lo = i;
    if (f < s->currentRange->fHigh && 0.95 * fs > f) hi = i;
  }
  TCurves& mag = graph->magCurves;
  mag.autoRange(lo, hi);
  // The top gets the headroom, and the bottom sits exactly `range` dB below it, whatever autoRange
  // found.
  mag.yMax += s->spl.headRoom;
  mag.yMin = mag.yMax - s->spl.range;
  // Phase is always shown over the full -180 to 180 degree span.
  graph->phaseCurves.yMin = -180;
  graph->phaseCurves.yMax = 180;
}

void TEmulatorDialog::redesignFilters() {
  if (!hasDrivers()) return;
  // Paired with restoreOverrideCursor at the end; the early return on no drivers comes before it,
  // so the cursor stacks stay balanced.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  mainForm->updateModified();
  // All filters are designed before the exports start, since the export threads read the taps this
  // call produces.
  engine->designFilters();
  // The exports, independent files of 8192 to 65536 lines each, are written
  // on helper threads while this one draws the curves; they read only the
  // engine's taps, which nothing changes meanwhile.
  std::vector<int> firs;
  for (int i = 0; i < engine->nDrivers; ++i)
    if (engine->drivers[i]->driverFilter()->filterType != 0) firs.push_back(i);
  const std::string folder = exportFolder();
  // One job per circular-convolution driver; the lambda captures folder and firs by reference, so
  // exports.wait() must run before they go out of scope.
  TParallelJobs exports(firs.size(), workersFor(firs.size()) + 1, [&](std::size_t k, std::size_t) {
    writeTaps(folder, firs[k], *engine->drivers[firs[k]]->driverFilter());
  });
  graph->magCurves.clear();
  graph->phaseCurves.clear();
  int nMag = 0, nPhase = 0;
  for (int i = 0; i < engine->nDrivers; ++i) {
    TDPoZeFilt& f = *engine->drivers[i]->driverFilter();
    // Each filter appends its curves after the previous ones, up to MAX_CURVES; nMag and nPhase
    // carry the running counts.
    f.addMagnitudeCurves(graph->magCurves.curves.data(), nMag, TCurves::MAX_CURVES);
    f.addPhaseCurves(graph->phaseCurves.curves.data(), nPhase, TCurves::MAX_CURVES);
  }
  setRanges();
  graph->redraw();
  // Waits for every export only after the graph is drawn, so file writing and drawing overlap.
  exports.wait();
  QApplication::restoreOverrideCursor();
}

// ---- handlers ---------------------------------------------------------------

void TEmulatorDialog::filterTypeChange() {
  TDPoZeFilt* f = selectedFilter();
  if (!f) return;
  // currentIndex is -1 when nothing is selected, which max turns into type 0 (IIR).
  f->filterType = static_cast<std::uint8_t>(std::max(0, filterType->currentIndex()));
  updateDriverControls();
  setModified();
  redesignFilters();
}

void TEmulatorDialog::NChange() {
  TDPoZeFilt* f = selectedFilter();
  if (!f) return;
  // The list offers 4 to 30, but a typed or unmatched value still ends up within 1..MAX_ORDER.
  f->N_IIR = std::clamp(entryNumber(N), 1, TDPoZeFilt::MAX_ORDER);
  setModified();
  redesignFilters();
}

void TEmulatorDialog::NCChange() {
  TDPoZeFilt* f = selectedFilter();
  if (!f) return;
  f->N_CIRC = TDPoZeFilt::snapCirc(entryNumber(NC));
  setModified();
  redesignFilters();
}

void TEmulatorDialog::mapChange(bool left) {
  TDPoZeFilt* f = selectedFilter();
  if (!f) return;
  (left ? f->mapL : f->mapR) = std::max(0, (left ? mapL : mapR)->currentIndex());
  setModified();
  // A block reads the maps only from a publication.
  engine->collectDrivers();
}

void TEmulatorDialog::mapLChange() { mapChange(true); }

void TEmulatorDialog::mapRChange() { mapChange(false); }

void TEmulatorDialog::emulateListClick() {
  // The line whose mark changed need not be the selected one: every line's mark counts.
  for (int i = 0; i < emulateList->count() && i < engine->nDrivers; ++i)
    engine->drivers[i]->driverFilter()->active = emulateList->item(i)->checkState() == Qt::Checked;
  // Redesigns before rebinding the edits, so a filter just switched off or on is reflected in the
  // curves at once.
  redesignFilters();
  setModified();
  updateDriverControls();
}

void TEmulatorDialog::inputTypeChange() {
  // Clamped to the three entries: 0 file, 1 wave, 2 calibration.
  engine->io->emulatorInput = static_cast<std::uint8_t>(std::clamp(inputType->currentIndex(), 0, 2));
  updateDriverControls();
}

void TEmulatorDialog::inputFsChange() {
  const int fs = entryNumber(inputFs);
  // entryNumber returns 0 for no entry, so an empty or unreadable rate changes nothing.
  if (fs <= 0) return;
  engine->io->fs_ = fs;
  // Frequency tables are rebuilt for the new rate before the redesign uses them.
  engine->updateFrequencyTables();
  redesignFilters();
}

void TEmulatorDialog::ioAccessChange() {
  // A matching entry gives 1 (ALSA) or 2 (JACK); other text gives -1 + 1 = 0, the wave backend.
  engine->io->waveAccess = static_cast<std::uint8_t>(typedPosition(ioAccess) + 1);
  updateControls();
}

void TEmulatorDialog::wdmOutputDeviceChange() {
  TEmulatorInOut& io = *engine->io;
  const int i = wdmOutputDevice->currentIndex();
  (io.waveAccess == 0   ? io.mmeio.outDeviceNum
   : io.waveAccess == 2 ? io.paasio.outDeviceNum
                        : io.padsio.outDeviceNum) = std::max(0, i);
}

void TEmulatorDialog::inputDeviceChange() {
  TEmulatorInOut& io = *engine->io;
  const int i = inputDevice->currentIndex();
  (io.waveAccess == 0   ? io.mmeio.inDeviceNum
   : io.waveAccess == 2 ? io.paasio.inDeviceNum
                        : io.padsio.inDeviceNum) = std::max(0, i);
}

void TEmulatorDialog::wdmMapChChange(int n) {
  // n is 1-based like the labels, while the mapping stored in the I/O settings is 0-based.
  if (n < 1 || n > METERS) return;
  engine->io->setChannelMap(n - 1, std::max(0, mapCombos[n - 1]->currentIndex()));
}

void TEmulatorDialog::wdmBufSizeChange() {
  TEmulatorInOut& io = *engine->io;
  const int size = entryNumber(wdmBufSize);
  if (size <= 0) return;
  (io.waveAccess == 0 ? io.mmeio.bufSize : io.waveAccess == 2 ? io.paasio.bufSize : io.padsio.bufSize) = size;
  // Only backend 2's buffer size affects the filter design, so only it triggers a redesign.
  if (io.waveAccess == 2) redesignFilters();
}

void TEmulatorDialog::wdmNBufChange() {
  const int n = entryNumber(wdmNBuf);
  // The buffer count applies only to backend 0's settings.
  if (n > 0) engine->io->mmeio.nBufs = n;
}

void TEmulatorDialog::sampleFormatChange() {
  // Text that names no format leaves the format as it was.
  const int pos = typedPosition(sampleFormat);
  if (pos >= 0) engine->io->sampleFormat = static_cast<std::uint8_t>(pos);
}

void TEmulatorDialog::asioInChange() { engine->io->paasio.inputPair = std::max(0, asioIn->currentIndex()); }

void TEmulatorDialog::asioNChChange() {
  // Inverse of the constructor's mapping: index 2 gives 2·2 + 2 = 6 outputs.
  if (engine->audio) engine->audio->nOut = 2 * std::max(0, asioNCh->currentIndex()) + 2;
}

void TEmulatorDialog::showFileName() {
  // Names saved on the other system use either separator.
  const std::string& name = engine->io->fileName;
  // With no separator the whole name is shown; otherwise only the part after the last '/' or '\'.
  const std::size_t cut = name.find_last_of("/\\");
  inputFileName->setText(QString::fromStdString(cut == std::string::npos ? name : name.substr(cut + 1)));
}

void TEmulatorDialog::wavFileBrowseClick() {
  TEmulatorInOut& io = *engine->io;
  FileDialogCall call;
  call.kind = FileDialogCall::Open;
  call.defaultExt = "wav";
  call.filter = "Wave files (*.wav)|*.wav|All files (*.*)|*.*";
  call.fileName = io.fileName;
  const std::string chosen = chooseFile(call).value_or(std::string());
  // A cancelled dialog yields an empty name and leaves the current file untouched.
  if (chosen.empty()) return;
  // Keeps at most the first 302 characters of the chosen path.
  io.fileName = chosen.substr(0, 302);
  showFileName();
  io.openWaveFile();
  // Closes the audio object's handle to the old file, so that the next start reads the new one.
  if (engine->audio) engine->audio->input.closeWaveFile();
  io.intervalEnd = io.wavDuration;
  reloadIntervals();
}

void TEmulatorDialog::outputSettingsBtnClick() {
  // Toggles between the narrow width (448, input side only) and the full width (725) that includes
  // the output group.
  const int w = outputShown ? inputGroup->x() + inputGroup->width() + 8 : outputGroup->x() + outputGroup->width() + 8;
  outputSettingsBtn->setText(outputShown ? "Output settings >>" : "<<<<<");
  outputShown = !outputShown;
  setFixedSize(w, CLIENT_HEIGHT);
}

void TEmulatorDialog::ComputeBtnClick() { redesignFilters(); }

// ---- start and stop ---------------------------------------------------------

void TEmulatorDialog::showStart() {
  setCaption(startBtn, "Start", GREEN);
  enableIoControls(true);
}

void TEmulatorDialog::showStop() {
  setCaption(startBtn, "Stop", RED);
  enableIoControls(false);
}

void TEmulatorDialog::stopRunning() {
  running = false;
  engine->io->stop();
  showStart();
}

void TEmulatorDialog::startBtnClick() {
  // Filter states and the engine's paths are reset on both start and stop, so each run begins from
  // silence.
  for (int i = 0; i < engine->nDrivers; ++i) engine->drivers[i]->driverFilter()->resetState();
  // The engine's own copies are what a block runs.
  engine->resetPaths();
  if (!running) {
    pushSettings();
    engine->io->start();
    if (engine->io->isRunning()) {
      running = true;
      showStop();
    } else {
      // A start that did not reach the running state is stopped again, leaving running false and
      // the controls enabled.
      engine->io->stop();
    }
  } else {
    stopRunning();
  }
}

void TEmulatorDialog::TimerTimer() {
  // The play position is refreshed even while stopped, so the edit shows where playback will
  // resume.
  playPositionValue_ = engine->io->playPosition;
  intervalP->setValue();
  if (!running) {
    for (TMeterImage* m : vuMeters) m->clear();
    cpu->clear();
    cpu->setToolTip("CPU load");
    return;
  }
  for (int k = 0; k < METERS; ++k) {
    double db = engine->output->ch[k].peakDb.load();
    // Non-finite peaks (such as the log of silence) read as -100 dB, which draws an empty bar.
    if (!std::isfinite(db)) db = -100;
    db = std::clamp(db, -1000.0, 1000.0);
    // One row per dB below 0: -20 dB gives top trunc(20.5) = 20; positive peaks clamp to 0. Rows
    // 0..3 are red and 4..10 yellow, so about -3 dB and above lights red.
    vuMeters[k]->drawBar(std::max(0, int(std::trunc(0.5 - db))), 3, 10);
  }
  double load = loadSource ? loadSource() : engine->audio ? engine->audio->cpuLoad() : 0.0;
  if (!std::isfinite(load)) load = 0;
  load = std::clamp(load, 0.0, 1.0);
  const int h = cpu->image.height();
  // top = round((1 - load)·h): with h = 47 and load 0.85, trunc(7.05 + 0.5) = 7, which reaches the
  // red zone at rows 0..9 (0.2·47 truncated).
  cpu->drawBar(int(std::trunc((100 - 100 * load) * h * 0.01 + 0.5)), int(std::trunc(0.2 * h)),
               int(std::trunc(0.4 * h)));
  cpu->setToolTip(QString::fromStdString(cformat("CPU load %2.0f%%", 100 * load)));
  cpuT->setText(QString::fromStdString(cformat("%2.0f", 100 * load)));
  if (load > LOAD_LIMIT) {
    if (++cpuHighCount >= LOAD_TICKS) {
      cpuHighCount = 0;
      // Called while running, startBtnClick stops playback; the counter is reset first so the next
      // run starts counting from zero.
      startBtnClick();
      messageBox("CPU load too high", "", MB_OK | MB_ICONWARNING);
    }
  } else {
    cpuHighCount = 0;
  }
}

// ---- closing ----------------------------------------------------------------

void TEmulatorDialog::FormClose() {
  // Closing only hides the dialog and graph and stops playback; the dialog object stays, and
  // showEmulator can bring it back.
  hide();
  graph->hide();
  if (running) stopRunning();
  currentEmulatorDialog = nullptr;
}

void TEmulatorDialog::closeEvent(QCloseEvent* e) {
  FormClose();
  e->accept();
}

}  // namespace trevum
