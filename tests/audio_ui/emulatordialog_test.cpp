// The emulator window offscreen on a stand-in stream: the controls per back
// end, source and filter kind, every handler's effect, Start and Stop, the
// load rule, the meters, and the FIR exports.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/msgbox_ui.h"
#include "platform/numtext.h"
#include "tests/audio_ui/emulatordialogfixture.h"
#include "tests/common/clippedtexts.h"
#include "tests/common/windowdriver.h"
#include "widgets/editnum.h"
#include "widgets/icheckbox.h"

namespace trevum::testing {
namespace {

bool shown(const QWidget* w) { return !w->isHidden(); }

QStringList entries(const QComboBox* b) {
  QStringList l;
  for (int i = 0; i < b->count(); ++i) l << b->itemText(i);
  return l;
}

// A window on the 2-way project, its streams a stand-in.
class EmulatorDialogTest : public EmulatorWindowTest {
 protected:
  void SetUp() override {
    openOnTwoWay();
    form.callLog.enabled = true;
  }
  // Whether a redesign ran since the last call (it refreshes the modified mark).
  bool redesigned() {
    const bool ran = std::count(form.callLog.calls.begin(), form.callLog.calls.end(), "updateModified") > 0;
    form.callLog.calls.clear();
    return ran;
  }
  bool modified() {
    const bool m = form.currentProject->modified;
    form.currentProject->modified = false;
    return m;
  }
  QColor startColour() const { return dlg->startBtn->palette().color(QPalette::ButtonText); }
  // Every control enableIoControls switches.
  std::vector<QWidget*> ioControls() const {
    return {dlg->NC,      dlg->filterType, dlg->inputType, dlg->outputGroup,   dlg->ioAccess,
            dlg->inputFs, dlg->asioIn,     dlg->asioInP,   dlg->wavFileBrowse, dlg->sampleFormat};
  }
  bool ioEnabled(bool enabled) const {
    for (QWidget* w : ioControls())
      if (w->isEnabled() != enabled) return false;
    return true;
  }
};

TEST_F(EmulatorDialogTest, UpdateControlsShowsEachBackEndsPart) {
  struct Case {
    int access;
    bool format, bufSize, nBuf, latency, device, cpu, maps;
    const char* mapTitle;
    const char* mapLHint;
  };
  const Case cases[] = {
      {0, false, true, true, false, true, false, true, "Logical ch mapping", "Map left channel to logical channel ..."},
      {1, false, false, false, true, true, true, true, "Logical ch mapping", "Map left channel to logical channel ..."},
      {2, true, true, false, false, false, true, false, "Physical ch mapping",
       "Map left channel to physical channel ..."},
  };
  const QStringList sizes = {"256", "512", "1024", "2048", "4096"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.access);
    TEmulatorInOut& io = *engine()->io;
    io.waveAccess = std::uint8_t(c.access);
    io.sampleFormat = 3;
    io.emulatorInput = 1;
    io.paasio.bufSize = 1024;
    io.mmeio.bufSize = 2048;
    dlg->outputGroup->resize(dlg->outputGroup->width(), 10);
    dlg->updateControls();
    EXPECT_EQ(shown(dlg->sampleFormat), c.format);
    // The wave layer and ALSA carry 16 bits; JACK keeps the chosen format.
    EXPECT_EQ(int(io.sampleFormat), c.format ? 3 : 0);
    EXPECT_EQ(dlg->sampleFormat->currentIndex(), c.format ? 3 : 0);
    EXPECT_EQ(shown(dlg->wdmBufSize), c.bufSize);
    EXPECT_EQ(shown(dlg->wdmBufSizeT), c.bufSize);
    if (c.bufSize) {
      EXPECT_EQ(entries(dlg->wdmBufSize), sizes);
      EXPECT_EQ(dlg->wdmBufSize->currentText(), c.access == 0 ? "2048" : "1024");
    }
    EXPECT_EQ(shown(dlg->wdmNBuf), c.nBuf);
    EXPECT_EQ(shown(dlg->dsLatency), c.latency);
    EXPECT_EQ(shown(dlg->inputDevice), c.device);
    EXPECT_EQ(shown(dlg->asioIn), !c.device);
    EXPECT_EQ(shown(dlg->cpu), c.cpu);
    EXPECT_EQ(shown(dlg->mapCombos[9]), c.maps);
    EXPECT_EQ(dlg->mapGroup->title(), c.mapTitle);
    EXPECT_EQ(dlg->mapL->toolTip(), c.mapLHint);
    EXPECT_EQ(dlg->outputGroup->height(), 233);
    EXPECT_EQ(entries(dlg->wdmOutputDevice), (QStringList{"Out 1", "Out 2"}));
    EXPECT_EQ(dlg->wdmOutputDevice->currentIndex(), 1);
  }
  // The physical-channel lists of the wave layer and ALSA: the speaker positions.
  engine()->io->waveAccess = 1;
  dlg->updateControls();
  ASSERT_EQ(dlg->mapCombos[0]->count(), SPEAKER_POSITIONS);
  EXPECT_EQ(dlg->mapCombos[0]->currentText(), " 1 Front L");
  EXPECT_EQ(dlg->mapCombos[2]->currentText(), "Not mapped");
}

// Every caption and button fits its text in the program's fonts (with the
// output part shown, which the narrow window otherwise cuts off on purpose).
TEST_F(EmulatorDialogTest, NoTextIsCutOff) {
  dlg->outputSettingsBtnClick();
  EXPECT_EQ(clippedTextsOnEveryPage(*dlg), std::vector<std::string>{});
}

TEST_F(EmulatorDialogTest, AProjectSwitchRefreshLeavesTheAudioPartAlone) {
  engine()->io->waveAccess = 2;
  emulatorIoRefresh = false;
  dlg->updateControls();
  emulatorIoRefresh = true;
  EXPECT_FALSE(shown(dlg->sampleFormat));  // still as the ALSA refresh left it
  EXPECT_EQ(dlg->emulateList->count(), 2);
}

TEST_F(EmulatorDialogTest, SourceAndFilterKindPickTheirControls) {
  struct Source {
    int input, access;
    std::vector<QWidget*> on;
  };
  const std::vector<QWidget*> all = {dlg->inputDevice, dlg->inputFs,   dlg->inputFileName, dlg->wavFileBrowse,
                                     dlg->interval1,   dlg->interval2, dlg->asioIn};
  const Source sources[] = {
      {0, 1, {dlg->inputFileName, dlg->wavFileBrowse, dlg->interval1, dlg->interval2}},
      {1, 1, {dlg->inputDevice, dlg->inputFs}},
      {1, 2, {dlg->asioIn, dlg->inputFs}},
      {2, 2, {dlg->inputFs}},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(::testing::Message() << "input " << s.input << " access " << s.access);
    engine()->io->waveAccess = std::uint8_t(s.access);
    engine()->io->emulatorInput = std::uint8_t(s.input);
    dlg->updateDriverControls();
    for (QWidget* w : all)
      EXPECT_EQ(shown(w), std::find(s.on.begin(), s.on.end(), w) != s.on.end()) << w->objectName().toStdString();
  }

  // IIR and circular convolution, each bound to the selected line's filter.
  filter(0).filterType = 0;
  filter(0).N_IIR = 12;
  filter(0).Ccap = 22e-6;
  filter(1).filterType = 1;
  filter(1).N_CIRC = 32768;
  dlg->emulateList->setCurrentRow(0);
  dlg->updateDriverControls();
  EXPECT_TRUE(shown(dlg->N) && shown(dlg->useAmpW) && shown(dlg->useIter));
  EXPECT_FALSE(shown(dlg->NC));
  EXPECT_EQ(dlg->N->currentText(), "12");
  EXPECT_EQ(dlg->C->text(), "22.00");
  EXPECT_EQ(dlg->C->ref, &filter(0).Ccap);
  dlg->emulateList->setCurrentRow(1);
  EXPECT_TRUE(shown(dlg->NC));
  EXPECT_FALSE(shown(dlg->N) || shown(dlg->useAmpW) || shown(dlg->useIter) || shown(dlg->useDS));
  EXPECT_EQ(dlg->NC->currentText(), "32768");
  EXPECT_EQ(dlg->useAmpW->ref, &filter(1).useAmpW);
  EXPECT_EQ(dlg->filterType->currentIndex(), 1);
}

TEST_F(EmulatorDialogTest, HandlersChangeTheirSettingAndRedesignAsTheyShould) {
  TEmulatorInOut& io = *engine()->io;
  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<bool()> took;
    bool modifies, redesigns;
  };
  auto choose = [](QComboBox* b, const QString& text) {
    b->setCurrentIndex(b->findText(text));
    emit b->activated(b->currentIndex());
  };
  auto typeIntoBox = [](QComboBox* b, const char* text) {
    b->setEditText(text);
    emit b->lineEdit()->editingFinished();
  };
  dlg->emulateList->setCurrentRow(0);
  TDPoZeFilt& f = filter(0);
  const Case cases[] = {
      {"filterType", [&] { choose(dlg->filterType, "Circular convolution"); }, [&] { return f.filterType == 1; }, true,
       true},
      {"NC", [&] { choose(dlg->NC, "16384"); }, [&] { return f.N_CIRC == 16384; }, true, true},
      {"filterType back", [&] { choose(dlg->filterType, "IIR"); }, [&] { return f.filterType == 0; }, true, true},
      {"N", [&] { choose(dlg->N, "12"); }, [&] { return f.N_IIR == 12; }, true, true},
      {"mapL", [&] { choose(dlg->mapL, "3"); }, [&] { return f.mapL == 3; }, true, false},
      {"mapR", [&] { choose(dlg->mapR, "Null"); }, [&] { return f.mapR == 0; }, true, false},
      {"C", [&] { typeInto(dlg->C, "10"); }, [&] { return std::fabs(f.Ccap - 10e-6) < 1e-12; }, true, true},
      {"exDelComp", [&] { typeInto(dlg->exDelComp, "1.5"); }, [&] { return std::fabs(f.exDelComp - 1.5e-3) < 1e-12; },
       true, true},
      {"useAmpW", [&] { dlg->useAmpW->click(); }, [&] { return f.useAmpW; }, true, true},
      {"gain", [&] { typeInto(dlg->gain, "-6"); }, [&] { return std::fabs(io.gain - std::pow(10, -0.3)) < 1e-9; }, true,
       true},
      {"inputFs", [&] { choose(dlg->inputFs, "48000"); }, [&] { return io.fs_ == 48000; }, false, true},
      {"inputType", [&] { choose(dlg->inputType, "Cal."); }, [&] { return io.emulatorInput == 2; }, false, false},
      {"ioAccess JACK", [&] { choose(dlg->ioAccess, "JACK"); }, [&] { return io.waveAccess == 2; }, false, false},
      {"bufSize on JACK", [&] { choose(dlg->wdmBufSize, "256"); }, [&] { return io.paasio.bufSize == 256; }, false,
       true},
      {"sampleFormat", [&] { typeIntoBox(dlg->sampleFormat, "Int24"); }, [&] { return io.sampleFormat == 1; }, false,
       false},
      {"sampleFormat unknown", [&] { typeIntoBox(dlg->sampleFormat, "Int12"); }, [&] { return io.sampleFormat == 1; },
       false, false},
      {"asioIn", [&] { choose(dlg->asioIn, "5 & 6"); }, [&] { return io.paasio.inputPair == 2; }, false, false},
      {"ioAccess ALSA", [&] { choose(dlg->ioAccess, "ALSA"); }, [&] { return io.waveAccess == 1; }, false, false},
      {"bufSize on ALSA", [&] { choose(dlg->wdmBufSize, "2048"); }, [&] { return io.padsio.bufSize == 2048; }, false,
       false},
      {"map box 3", [&] { choose(dlg->mapCombos[2], " 4 Low Freq"); }, [&] { return io.padsio.outPhyCh[2] == 3; },
       false, false},
      {"output device", [&] { choose(dlg->wdmOutputDevice, "Out 1"); }, [&] { return io.padsio.outDeviceNum == 0; },
       false, false},
      {"ioAccess typed", [&] { typeIntoBox(dlg->ioAccess, "MME"); }, [&] { return io.waveAccess == 0; }, false, false},
      {"nBufs", [&] { choose(dlg->wdmNBuf, "7"); }, [&] { return io.mmeio.nBufs == 7; }, false, false},
      {"margin", [&] { typeInto(dlg->fftCausalMargin, "1024"); }, [&] { return io.fftCausalMargin == 1024; }, true,
       true},
  };
  redesigned();
  modified();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_TRUE(c.took());
    EXPECT_EQ(modified(), c.modifies);
    EXPECT_EQ(redesigned(), c.redesigns);
  }
}

TEST_F(EmulatorDialogTest, EditsReachTheRunningBlocksThroughAPublication) {
  // The maps: a block reads them only from a new publication, made at once.
  const auto before = engine()->publications();
  dlg->emulateList->setCurrentRow(1);
  dlg->mapR->setCurrentIndex(4);
  emit dlg->mapR->activated(4);
  EXPECT_GT(engine()->publications(), before);
  // A re-entered margin that changes nothing still designs in full.
  const int serial = filter(0).designSerial;
  dlg->ComputeBtnClick();
  EXPECT_EQ(filter(0).designSerial, serial);
  typeInto(dlg->fftCausalMargin, "512");
  EXPECT_GT(filter(0).designSerial, serial);
}

TEST_F(EmulatorDialogTest, IntervalEditsStayWithinTheFile) {
  TEmulatorInOut& io = *engine()->io;
  struct Case {
    double start, end, duration;
    bool editEnd;
    const char* typed;
    double wantStart, wantEnd, wantPlay;
  };
  const Case cases[] = {
      {0, 10, 5, true, "8", 0, 5, 0},   // end past the file: the file's length
      {4, 10, 20, true, "2", 4, 4, 0},  // end before the start: the start
      {1, 3, 20, false, "7", 3, 3, 3},  // start past the end: the end, and play moves there
      {1, 6, 20, false, "2.5", 2.5, 6, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    io.intervalStart = c.start;
    io.intervalEnd = c.end;
    io.playPosition = 0;
    io.wavDuration = c.duration;
    // What the edits hold, as the window had loaded it.
    *dlg->interval1->ref = c.start;
    *dlg->interval2->ref = c.end;
    typeInto(c.editEnd ? dlg->interval2 : dlg->interval1, c.typed);
    EXPECT_DOUBLE_EQ(io.intervalStart, c.wantStart);
    EXPECT_DOUBLE_EQ(io.intervalEnd, c.wantEnd);
    EXPECT_DOUBLE_EQ(io.playPosition, c.wantPlay);
    EXPECT_DOUBLE_EQ(dlg->interval2->getValue(), c.wantEnd);
  }
}

TEST_F(EmulatorDialogTest, StartAndStopSwitchCaptionColourAndControls) {
  dlg->startBtnClick();
  EXPECT_TRUE(dlg->running);
  EXPECT_EQ(dlg->startBtn->text(), "Stop");
  EXPECT_EQ(startColour(), QColor(255, 0, 0));
  EXPECT_TRUE(ioEnabled(false));
  // Still editable while it runs.
  EXPECT_TRUE(dlg->gain->isEnabled() && dlg->mapL->isEnabled());

  dlg->startBtnClick();
  EXPECT_FALSE(dlg->running);
  EXPECT_EQ(dlg->startBtn->text(), "Start");
  EXPECT_EQ(startColour(), QColor(0, 128, 0));
  EXPECT_TRUE(ioEnabled(true));
  EXPECT_EQ(streams->stops, 1);

  // An open that fails leaves "Start" and closes what was opened.
  streams->opens = false;
  dlg->startBtnClick();
  EXPECT_FALSE(dlg->running);
  EXPECT_EQ(dlg->startBtn->text(), "Start");
  EXPECT_EQ(streams->stops, 2);
  EXPECT_TRUE(ioEnabled(true));

  // Closing while it runs stops it; Tools > Emulator shows it ready to start.
  streams->opens = true;
  dlg->startBtnClick();
  ASSERT_TRUE(streams->running);
  dlg->close();
  EXPECT_FALSE(streams->running);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->graph->isVisible());
  EXPECT_EQ(currentEmulatorDialog, nullptr);
  dlg->showEmulator();
  EXPECT_EQ(currentEmulatorDialog, dlg);
  EXPECT_EQ(dlg->startBtn->text(), "Start");
  EXPECT_EQ(startColour(), QColor(0, 128, 0));
  EXPECT_TRUE(ioEnabled(true));
  EXPECT_TRUE(dlg->graph->isVisible());

  // A window freed while it plays (the schematic's edit mode forgets it) stops first.
  dlg->startBtnClick();
  ASSERT_TRUE(streams->running);
  delete dlg;
  dlg = nullptr;
  EXPECT_FALSE(streams->running);
  EXPECT_EQ(form.emulatorDialog, nullptr);
  EXPECT_EQ(currentEmulatorDialog, nullptr);
}

TEST_F(EmulatorDialogTest, SixTicksAboveTheLoadLimitStop) {
  std::deque<double> loads;
  dlg->loadSource = [&] {
    const double l = loads.front();
    loads.pop_front();
    return l;
  };
  struct Case {
    std::vector<double> loads;
    bool stops;
  };
  const Case cases[] = {
      {{0.9, 0.9, 0.9, 0.9, 0.9, 0.9}, true},
      {{0.9, 0.9, 0.9, 0.9, 0.9, 0.8, 0.9}, false},
      {{0.81, 0.9, 1.5, 0.9, 0.9, 0.3, 0.9, 0.9, 0.9, 0.9, 0.9}, false},
  };
  for (const Case& c : cases) {
    dlg->startBtnClick();
    ASSERT_TRUE(dlg->running);
    boxes.clear();
    loads.assign(c.loads.begin(), c.loads.end());
    for (std::size_t i = 0; i < c.loads.size(); ++i) dlg->TimerTimer();
    EXPECT_EQ(!dlg->running, c.stops);
    ASSERT_EQ(boxes.calls().size(), c.stops ? 1u : 0u);
    if (c.stops) {
      EXPECT_EQ(boxes.calls()[0].text, "CPU load too high");
      EXPECT_EQ(boxes.calls()[0].caption, "");
      EXPECT_EQ(dlg->startBtn->text(), "Start");
    } else {
      dlg->startBtnClick();
    }
    cpuHighCount = 0;
  }
  // The read-out.
  dlg->startBtnClick();
  loads = {0.42};
  dlg->TimerTimer();
  EXPECT_EQ(dlg->cpuT->text(), "42");
  EXPECT_EQ(dlg->cpu->toolTip(), "CPU load 42%");
  dlg->startBtnClick();
  dlg->TimerTimer();
  EXPECT_EQ(dlg->cpu->toolTip(), "CPU load");
}

TEST_F(EmulatorDialogTest, MetersShowTheLevelOneDecibelPerPixel) {
  dlg->loadSource = [] { return 0.0; };
  dlg->startBtnClick();
  engine()->output->ch[0].peakDb = -100;
  engine()->output->ch[1].peakDb = 0;
  engine()->output->ch[2].peakDb = -20;
  dlg->TimerTimer();
  const QImage& silent = dlg->vuMeters[0]->image;
  const QImage& full = dlg->vuMeters[1]->image;
  const QImage& part = dlg->vuMeters[2]->image;
  ASSERT_EQ(full.height(), 100);
  auto colour = [](const QImage& im, int y) { return QColor(im.pixel(5, y)); };
  for (int y = 0; y < 100; ++y) EXPECT_EQ(colour(silent, y), QColor(Qt::white)) << y;
  // Every other line from the bottom: red for the top three dB, yellow to 10, lime below.
  EXPECT_EQ(colour(full, 1), QColor(255, 0, 0));
  EXPECT_EQ(colour(full, 3), QColor(255, 0, 0));
  EXPECT_EQ(colour(full, 5), QColor(255, 255, 0));
  EXPECT_EQ(colour(full, 9), QColor(255, 255, 0));
  EXPECT_EQ(colour(full, 11), QColor(0, 255, 0));
  EXPECT_EQ(colour(full, 99), QColor(0, 255, 0));
  EXPECT_EQ(colour(full, 0), QColor(Qt::white));
  EXPECT_EQ(colour(full, 98), QColor(Qt::white));
  EXPECT_EQ(colour(part, 19), QColor(Qt::white));
  EXPECT_EQ(colour(part, 21), QColor(0, 255, 0));
  // Stopped: all meters clear.
  dlg->startBtnClick();
  dlg->TimerTimer();
  EXPECT_EQ(colour(full, 99), QColor(Qt::white));
}

TEST_F(EmulatorDialogTest, EveryRedesignExportsTheCircularFiltersOnly) {
  filter(0).filterType = 0;
  filter(1).filterType = 1;
  filter(1).N_CIRC = 8192;
  for (int n : {1, 2}) std::filesystem::remove(exportPath(n));
  dlg->ComputeBtnClick();
  EXPECT_FALSE(std::filesystem::exists(exportPath(1)));
  std::ifstream in(exportPath(2), std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 8192u);
  const std::vector<double>& taps = engine()->firTaps(&filter(1));
  ASSERT_EQ(taps.size(), 8192u);
  int differing = 0;
  for (std::size_t j = 0; j < lines.size(); ++j) differing += lines[j] != cformat("%1.10e", taps[j]) + "\r";
  EXPECT_EQ(differing, 0);
  EXPECT_NE(lines[0], lines[100]);
  // A redesign that changes nothing writes the export anew.
  std::filesystem::remove(exportPath(2));
  dlg->ComputeBtnClick();
  EXPECT_TRUE(std::filesystem::exists(exportPath(2)));
  EXPECT_FALSE(std::filesystem::exists(exportPath(1)));
}

// A project without drivers: nothing to bind, nothing to compute.
class EmulatorWithoutDrivers : public EmulatorWindowTest {
 protected:
  void SetUp() override {
    useFakeStreams();
    openWindow();
  }
};

TEST_F(EmulatorWithoutDrivers, DriverControlsAreUnboundAndComputeDoesNothing) {
  ASSERT_EQ(engine()->nDrivers, 0);
  for (TEditNum* e : {dlg->C, dlg->R, dlg->L, dlg->exDelComp, dlg->delay, dlg->protNetFreq}) {
    EXPECT_EQ(e->ref, nullptr);
    EXPECT_EQ(e->refInt, nullptr);
    EXPECT_FALSE(e->isEnabled());
  }
  for (TICheckBox* b : {dlg->useAmpW, dlg->useIter, dlg->protNet, dlg->useDS}) EXPECT_EQ(b->ref, nullptr);
  for (QWidget* w : std::initializer_list<QWidget*>{dlg->mapL, dlg->mapR, dlg->filterType, dlg->N, dlg->NC})
    EXPECT_FALSE(w->isEnabled());
  form.callLog.enabled = true;
  form.currentProject->modified = false;
  dlg->ComputeBtnClick();
  EXPECT_TRUE(form.callLog.calls.empty());
  EXPECT_FALSE(form.currentProject->modified);
}

// The folder the test started in (the build folder): the windows' fixture
// moves the current folder into its own temporary one.
const QString startFolder = QDir::currentPath();

// Real use on an X display (the xvfb job) with the audio library on the
// dummy JACK server of the audio tests at its 48 kHz: the 2-way project plays
// the calibration signal; screenshots stay in the build folder.
class EmulatorOnScreen : public EmulatorWindowTest {
 protected:
  // The audio library starts only where the test runs.
  EmulatorOnScreen() : EmulatorWindowTest(QGuiApplication::platformName() == "xcb" ? "0" : "1") {}
  // Lets the event loop run (the window's timer among it) for ms.
  static void run(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Whether the window is on the screen, waiting up to ten seconds for it.
  bool windowExposed() const {
    QElapsedTimer clock;
    clock.start();
    while (!(dlg->windowHandle() && dlg->windowHandle()->isExposed()) && clock.elapsed() < 10000) run(50);
    return dlg->windowHandle() && dlg->windowHandle()->isExposed();
  }
  static bool painted(const QImage& im) {
    for (int y = 0; y < im.height(); ++y)
      if ((im.pixel(im.width() / 2, y) & 0xffffff) != 0xffffff) return true;
    return false;
  }
};

TEST_F(EmulatorOnScreen, CalibrationSignalRaisesTheMappedChannelsMeters) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  if (!qEnvironmentVariableIsSet("JACK_DEFAULT_SERVER")) GTEST_SKIP() << "needs the dummy JACK server";
  ASSERT_TRUE(form.audioStarted);
  loadProject(twoWayText());
  TEmulatorInOut& io = *engine()->io;
  io.waveAccess = 2;
  io.emulatorInput = 2;
  io.fs_ = 48000;
  io.sampleFormat = 3;
  io.paasio.outDeviceNum = 0;
  engine()->updateFrequencyTables();
  engine()->collectDrivers();
  ASSERT_EQ(engine()->nDrivers, 2);
  // Woofer to logical channel 1, tweeter to 2; the right input goes nowhere.
  for (int i : {0, 1}) {
    filter(i).mapL = i + 1;
    filter(i).mapR = 0;
    filter(i).filterType = 0;
  }
  openWindow();
  // The load rule has its own test; a loaded machine must not stop this run.
  dlg->loadSource = [] { return 0.0; };
  dlg->outputSettingsBtnClick();
  ASSERT_TRUE(windowExposed());

  dlg->startBtnClick();
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(dlg->running) << (boxes.calls().empty() ? "" : boxes.calls().back().text);
  EXPECT_EQ(dlg->startBtn->text(), "Stop");
  for (clock.restart(); clock.elapsed() < 10000;) {
    run(100);
    if (engine()->output->ch[0].peakDb > -100 && engine()->output->ch[1].peakDb > -100) break;
  }
  // A few ticks of the meters: the two fed ones drawn.
  waitUntil([&] { return painted(dlg->vuMeters[0]->image) && painted(dlg->vuMeters[1]->image); });
  EXPECT_GT(engine()->output->ch[0].peakDb, -100);
  EXPECT_GT(engine()->output->ch[1].peakDb, -100);
  for (int k = 2; k < TEmulatorDialog::METERS; ++k) EXPECT_EQ(engine()->output->ch[k].peakDb, -100) << k;
  EXPECT_TRUE(painted(dlg->vuMeters[0]->image));
  EXPECT_TRUE(painted(dlg->vuMeters[1]->image));
  EXPECT_FALSE(painted(dlg->vuMeters[2]->image));

  const QString& shots = startFolder;
  EXPECT_TRUE(dlg->grab().save(shots + "/trevum_emulator_window.png"));
  EXPECT_TRUE(dlg->graph->grab().save(shots + "/trevum_emulator_graph.png"));
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  EXPECT_TRUE(screen.save(shots + "/trevum_emulator_screen.png"));

  dlg->startBtnClick();
  EXPECT_FALSE(dlg->running);
  EXPECT_EQ(dlg->startBtn->text(), "Start");
  EXPECT_FALSE(engine()->io->isRunning());
}

// The emulator started on a display without a sound card (the xvfb job: the
// audio library runs on an ALSA set-up without devices and finds no JACK
// server): Start says what is missing, which back end was tried and what to
// do, in a box whose title bar has room for its whole caption.
class EmulatorWithoutSoundCard : public EmulatorOnScreen {
 protected:
  struct Shown {
    QString caption, text;
    int width = 0;
    bool shot = false;
  };
  // Starts the window on back end `index` of its list and photographs the
  // box that comes up; the box is closed as its OK button would.
  Shown start(int index, const QString& shot) {
    Shown seen;
    choose(dlg->ioAccess, index);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
      watch.stop();
      run(300);  // the window manager's frame drawn
      seen = {box->windowTitle(), box->text(), box->frameGeometry().width(), false};
      seen.shot = QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
      box->accept();
    });
    watch.start(50);
    QTimer::singleShot(10000, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    dlg->startBtnClick();
    return seen;
  }
};

TEST_F(EmulatorWithoutSoundCard, StartSaysWhatIsMissingInABoxWithItsWholeCaption) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  if (!qEnvironmentVariableIsSet("ALSA_CONFIG_PATH")) GTEST_SKIP() << "needs the ALSA set-up without devices";
  ASSERT_TRUE(form.audioStarted);
  loadProject(twoWayText());
  openWindow();
  ASSERT_TRUE(windowExposed());
  installWidgetMessageBoxes(dlg);

  const struct {
    int index;
    const char* says;
    const char* shot;
  } cases[] = {
      {0, "No audio output device was found for the ALSA back end", "/trevum_emulator_no_sound_card.png"},
      {1, "No JACK server was found", "/trevum_emulator_no_jack_server.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const Shown seen = start(c.index, startFolder + c.shot);
    EXPECT_FALSE(dlg->running);
    EXPECT_EQ(dlg->startBtn->text(), "Start");
    EXPECT_TRUE(seen.shot);
    EXPECT_EQ(seen.caption, "Open audio device");
    EXPECT_TRUE(seen.text.contains(c.says)) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains("another back end in the list above Start")) << seen.text.toStdString();
    // The title bar's room: the caption in a bold title font, the icon and buttons.
    QFont title = QApplication::font();
    title.setBold(true);
    EXPECT_GE(seen.width, QFontMetrics(title).horizontalAdvance(seen.caption) + 110);
  }
}

}  // namespace
}  // namespace trevum::testing
