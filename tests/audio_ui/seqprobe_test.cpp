// The measurement window's controls and commands, offscreen, with made-up
// captures and scripted boxes and file dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QDir>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QWindow>
#include <portaudio.h>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "audio/devicefailure.h"
#include "audio/ui/seqprobedraw.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "tests/audio_ui/seqprobefixture.h"

namespace trevum::testing {
namespace {

using SeqProbe = SeqProbeFixture;

// Shown once the window is: hidden pages do not count.
bool shown(const QWidget* w) { return !w->isHidden(); }

TEST_F(SeqProbe, OpensOnTheSettingsPageWithTheDesignedControls) {
  EXPECT_EQ(probe->windowTitle(), "seqProbe");
  EXPECT_EQ(probe->size(), QSize(690, 600));
  // The window opens on page 0, which is the Settings page that the later calibration view also
  // uses.
  EXPECT_EQ(probe->mainPage->currentIndex(), 0);
  EXPECT_FALSE(probe->calibrationView);
  EXPECT_EQ(probe->ioAccess->itemText(0), "ALSA");
  EXPECT_EQ(probe->ioAccess->itemText(1), "JACK");
  EXPECT_EQ(probe->ioAccess->toolTip(), "I/O access method ALSA or JACK");
  EXPECT_EQ(probe->sRate->currentText(), "44100");
  EXPECT_FALSE(shown(probe->sRateC));
  EXPECT_EQ(probe->bufSize->currentText(), "512");
  EXPECT_EQ(probe->storeButton[2]->toolTip(), "Store as measurement 3");
  EXPECT_FALSE(probe->recallButton[2]->isEnabled());
  EXPECT_TRUE(probe->micDataDisable->isChecked());
  EXPECT_FALSE(probe->micDataDisable->isEnabled());
  EXPECT_EQ(probe->minZ->currentText(), "1.0");
  EXPECT_EQ(probe->maxZ->currentText(), "100");
  // Nothing calibrated yet.
  EXPECT_TRUE(shown(probe->unCalibrated));
}

// Each command as the control that sends it: what it changes and that it redraws once.
TEST_F(SeqProbe, CommandsFromTheirControls) {
  // Each case is a label, an action that sends one command through its control, and a check of
  // what that command changed. The loop adds one shared check: exactly one redraw per command.
  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"0: display range",
       [&] { typeInto(probe->splRange, "60"); },
       [&] { EXPECT_EQ(probe->settings.levelRange, 60); }},
      {"1: analysis window, spectra again",
       [&] {
         // The measurement runs before the counter is cleared, so only the redraw caused by the
         // new window length is counted.
         measure(0.5, 0.5);
         probe->redraws = 0;
         typeInto(probe->winLengths, "200");
       },
       [&] {
         // The delta sits 30 samples into the window: the taper takes cos(30 pi / 400).
         EXPECT_EQ(probe->settings.windowLength, 200);
         // Every 100th bin from 100 to 700 is checked. 15000 · cos(30π/400) ≈ 15000 · 0.9724 ≈
         // 14586, with a tolerance of 15.
         for (int i = 100; i < 800; i += 100)
           EXPECT_NEAR(std::abs(probe->settings.response[i]), 15000 * std::cos(30 * M_PI / 400), 15) << i;
       }},
      {"2: merge gain in dB",
       [&] {
         probe->mainPage->setCurrentIndex(2);
         probe->redraws = 0;
         typeInto(probe->mergeLGain, "6");
       },
       [&] {
         // The edit takes dB but the field holds a linear factor: 6 dB becomes 10^(6/20) = 10^0.3
         // ≈ 1.995. Bin 10 of the lower factor array must carry the same magnitude.
         EXPECT_NEAR(probe->merge.lowerGain, std::pow(10.0, 0.3), 1e-12);
         EXPECT_NEAR(std::abs(probe->merge.lowerFactor[10]), std::pow(10.0, 0.3), 1e-9);
       }},
      {"3: apply",
       [&] {
         probe->mainPage->setCurrentIndex(2);
         probe->redraws = 0;
         // Apply ends merging and returns to page 1. The check asserts both.
         probe->mergeApply->click();
       },
       [&] {
         EXPECT_FALSE(probe->merge.active);
         EXPECT_EQ(probe->mainPage->currentIndex(), 1);
       }},
      {"5: custom rate",
       [&] {
         // The entry at index 0 is selected first; the check later reads that entry as "Custom"
         // with its rate edit shown.
         probe->sRate->setCurrentIndex(0);
         probe->sRateChange();
         // The margin is set to a different value first, so the check can see that the typed rate
         // replaces it with 65536.
         probe->setCaptureMargin(700);
         probe->redraws = 0;
         typeInto(probe->sRateC, "12000");
       },
       [&] {
         EXPECT_EQ(probe->settings.sampleRate, 12000);
         EXPECT_EQ(probe->settings.sampleRateIndex, 0);
         EXPECT_EQ(probe->sRate->currentText(), "Custom");
         EXPECT_TRUE(shown(probe->sRateC));
         EXPECT_EQ(probe->settings.captureMargin, 65536);
         EXPECT_FALSE(probe->measurementDone);
         // winStartms counts milliseconds per sample: 1000 / 12000 ≈ 0.0833 ms at the custom rate.
         EXPECT_NEAR(probe->winStartms->scale, 1000.0 / 12000, 1e-15);
       }},
      {"20: capture done",
       [&] {
         probe->mainPage->setCurrentIndex(1);
         probe->redraws = 0;
         // A capture is marked as running so the completion path can be seen to clear the flag.
         probe->captureRunning = true;
         measure(0.5, 0.5);
       },
       [&] {
         EXPECT_FALSE(probe->captureRunning);
         EXPECT_TRUE(probe->measurementDone);
         EXPECT_TRUE(probe->settings.hasResult);
         EXPECT_TRUE(probe->curvesShown);
       }},
  };
  // Each case gets a fresh window from TearDown and SetUp, so no case inherits another's page,
  // result or counter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.act();
    c.check();
    EXPECT_EQ(probe->redraws, 1);
  }
}

TEST_F(SeqProbe, UpdateControlsPerModeAndView) {
  // Each case sets a page, the SPL or impedance mode and merge or add mode. It then gives the
  // expected group titles, the lower group's height, whether the delay and transition controls are
  // shown, and the gain unit.
  struct Case {
    const char* name;
    int page;
    bool impedance, add;
    const char *lower, *upper;
    int lowerHeight;
    bool delays, transition;
    const char* unit;
  };
  const Case cases[] = {
      {"merge, SPL", 2, false, false, "Lower part", "Upper part", 129, true, true, "dB"},
      {"merge, impedance", 2, true, false, "Lower part", "Upper part", 89, false, true, ""},
      {"add, SPL", 2, false, true, "Graph 1 (red)", "Graph 2 (blue)", 89, false, false, "dB"},
      {"add, impedance", 2, true, true, "Graph 1 (red)", "Graph 2 (blue)", 89, false, false, ""},
      {"calibration view", 0, false, false, "Lower part", "Upper part", 129, true, true, "dB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Index 1 of SplZ selects impedance. The same index is used for the impedance measurements
    // later in the file.
    probe->SplZ->setCurrentIndex(c.impedance ? 1 : 0);
    probe->merge.addMode = c.add;
    // Each case enters its page from page 1, so page 0, where a fresh window already sits, is also
    // switched to.
    probe->mainPage->setCurrentIndex(1);
    probe->mainPage->setCurrentIndex(c.page);
    EXPECT_EQ(probe->mergeLGroup->title(), c.lower);
    EXPECT_EQ(probe->mergeUGroup->title(), c.upper);
    // The lower group is 129 high only when the delay controls are shown, and 89 otherwise. The
    // impedance merge case keeps its transition control at height 89.
    EXPECT_EQ(probe->mergeLGroup->height(), c.lowerHeight);
    EXPECT_EQ(shown(probe->mergeLDelay), c.delays);
    EXPECT_EQ(shown(probe->mergeStep), c.delays);
    EXPECT_EQ(shown(probe->mergeUDelay), c.delays);
    EXPECT_EQ(shown(probe->mergeFreq), c.transition);
    // The unit is "dB" in SPL mode and empty in impedance mode, where the gains are linear
    // factors.
    EXPECT_EQ(probe->mergeLGainUnit->text(), c.unit);
    EXPECT_EQ(probe->mergeUGainUnit->text(), c.unit);
    // Combining or viewing the calibration: nothing to store, export or start.
    EXPECT_FALSE(probe->storeButton[0]->isEnabled());
    EXPECT_FALSE(probe->exportMeas->isEnabled());
    EXPECT_FALSE(probe->start->isEnabled());
    EXPECT_EQ(probe->TimeFreqCtrl->currentIndex(), 1);
    // The phase toggle is hidden only in the calibration view. The dB offset is shown only for SPL
    // away from page 0.
    EXPECT_EQ(shown(probe->hidePhase), c.page != 0);
    EXPECT_EQ(shown(probe->dBOffset), !c.impedance && c.page != 0);
    if (c.page == 2) {
      EXPECT_TRUE((c.add ? probe->addRButton : probe->mergeRButton)->isChecked());
    }
  }
  // While merging the frequency page stays; back on the measurement page
  // everything is offered again and the time page can be chosen.
  probe->mainPage->setCurrentIndex(2);
  // A request for the time page is refused while the merge page is current. The frequency page,
  // index 1, stays.
  probe->TimeFreqCtrl->setCurrentIndex(0, true);
  EXPECT_EQ(probe->TimeFreqCtrl->currentIndex(), 1);
  probe->mainPage->setCurrentIndex(1);
  probe->TimeFreqCtrl->setCurrentIndex(0, true);
  EXPECT_EQ(probe->TimeFreqCtrl->currentIndex(), 0);
  // After the last case rebuilt the window, moving to page 1 re-enables store, export and start.
  EXPECT_TRUE(probe->storeButton[0]->isEnabled());
  EXPECT_TRUE(probe->exportMeas->isEnabled());
  EXPECT_TRUE(probe->start->isEnabled());
}

TEST_F(SeqProbe, ResultShowsTheChannelListInTwoChannelSplOnly) {
  probe->mainPage->setCurrentIndex(1);
  EXPECT_FALSE(shown(probe->showCh));
  // The click turns two-channel mode on. Channel 2 is chosen before measuring, and the list must
  // still show it afterwards.
  probe->twoChMode->click();
  probe->settings.shownChannel = 2;
  // The two levels differ by a factor of two, which the later check reads as 20·log10(2) ≈ 6.02 dB
  // at bin 400.
  measure(0.5, 0.25);
  EXPECT_TRUE(shown(probe->showCh));
  EXPECT_TRUE(probe->showCh->isEnabled());
  EXPECT_EQ(probe->showCh->currentIndex(), 2);
  // Ch1-Ch2 is the ratio of the two channels: 6 dB.
  EXPECT_NEAR(probe->splDb[0][400], 20 * std::log10(2.0), 1e-3);
  // A second click leaves two-channel mode. The shown channel falls back to 0 and the list is
  // disabled.
  probe->twoChMode->click();
  EXPECT_EQ(probe->settings.shownChannel, 0);
  EXPECT_EQ(probe->showCh->currentIndex(), 0);
  EXPECT_FALSE(probe->showCh->isEnabled());
}

TEST_F(SeqProbe, EnableControlsBothWaysLeavesExportAndStartInTheCalibrationView) {
  // These controls must follow enableControls both ways on the measurement page. Export, start and
  // the channel list are checked on their own below.
  const std::vector<QWidget*> switched = {probe->micDataImport, probe->copyFToClip, probe->sRate,   probe->nMLS,
                                          probe->invert,        probe->Level,       probe->twoChMode, probe->winStartms,
                                          probe->winStartcm,    probe->winLengthms, probe->winLengths, probe->ZR,
                                          probe->cbCycle,       probe->delayStart,  probe->cbSmooth, probe->Calibrate,
                                          probe->dBOffset,      probe->splScale,    probe->splRange, probe->bufSize};
  probe->mainPage->setCurrentIndex(1);
  // Two-channel mode is on but there is no result, so the channel list stays disabled even after
  // enableControls(true).
  probe->twoChMode->click();
  probe->enableControls(false);
  for (QWidget* w : switched) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_FALSE(probe->exportMeas->isEnabled());
  EXPECT_FALSE(probe->showCh->isEnabled());
  // Start is disabled by hand so the enabling pass can be seen to turn it back on.
  probe->start->setEnabled(false);
  probe->enableControls(true);
  for (QWidget* w : switched) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(probe->exportMeas->isEnabled());
  EXPECT_TRUE(probe->start->isEnabled());
  EXPECT_FALSE(probe->showCh->isEnabled());

  // In the calibration view a disable/enable round trip leaves export and start off, while
  // Calibrate comes back.
  probe->mainPage->setCurrentIndex(0);
  probe->enableControls(false);
  probe->enableControls(true);
  EXPECT_FALSE(probe->exportMeas->isEnabled());
  EXPECT_FALSE(probe->start->isEnabled());
  EXPECT_TRUE(probe->Calibrate->isEnabled());
}

TEST_F(SeqProbe, StoringNeedsAMeasurementAndTakesTheTitleAsHint) {
  probe->mainPage->setCurrentIndex(1);
  // Storing before any measurement leaves slot 3 empty and its recall button disabled.
  probe->storeButton[2]->click();
  EXPECT_FALSE(probe->recallButton[2]->isEnabled());
  EXPECT_FALSE(probe->storedSlots[2].hasResult);

  measure(0.5, 0.5);
  probe->storeButton[2]->click();
  EXPECT_TRUE(probe->recallButton[2]->isEnabled());
  EXPECT_TRUE(probe->storedSlots[2].hasResult);
  // An empty title leaves the hints alone.
  EXPECT_EQ(probe->storeButton[2]->toolTip(), "Store as measurement 3");
  EXPECT_EQ(probe->recallButton[2]->toolTip(), "Recall measurement 3");

  // freqDTitleExit commits the edit's text to the settings. The next store copies that title into
  // both hints of slot 3.
  probe->freqDTitle->setText("Woofer near field");
  probe->freqDTitleExit();
  probe->storeButton[2]->click();
  EXPECT_EQ(probe->storeButton[2]->toolTip(), "Woofer near field");
  EXPECT_EQ(probe->recallButton[2]->toolTip(), "Woofer near field");
}

TEST_F(SeqProbe, TitleKeepsAtMost199Bytes) {
  // The edit's own limit is raised, so any cut must come from copying into the settings title.
  probe->freqDTitle->setMaxLength(1000);
  probe->freqDTitle->setText(QString(150, QChar(0x00e9)));  // two bytes each
  probe->freqDTitleExit();
  // 150 'é' take 300 UTF-8 bytes. 99 of them take 198 bytes, while a 100th would reach 200 > 199,
  // so the cut falls on a whole character.
  EXPECT_EQ(std::string(probe->settings.title), QString(99, QChar(0x00e9)).toStdString());
}

TEST_F(SeqProbe, RecallingAnImpedanceMeasurementOnTheSplPageDrawsImpedance) {
  probe->mainPage->setCurrentIndex(1);
  probe->SplZ->setCurrentIndex(1);
  measure(0.5, 0.25);  // Z = R: the series resistor halves the voltage
  probe->storeButton[0]->click();
  probe->SplZ->setCurrentIndex(0);
  EXPECT_FALSE(probe->settings.impedanceMode);
  // Before the recall the SPL gain format with one decimal is in use.
  EXPECT_EQ(probe->mergeLGain->fmt, "%2.1f");

  probe->redraws = 0;
  probe->recallButton[0]->click();
  EXPECT_TRUE(probe->settings.impedanceMode);
  // Recalling restores the slot's impedance mode and draws its curves with one redraw, but does
  // not mark a fresh result.
  EXPECT_FALSE(probe->settings.hasResult);
  EXPECT_TRUE(probe->curvesShown);
  EXPECT_EQ(probe->redraws, 1);
  // The gains are linear factors now, multiplied by the arrow keys.
  EXPECT_EQ(probe->mergeLGain->ref, &probe->merge.lowerGain);
  EXPECT_EQ(probe->mergeUGain->ref, &probe->merge.upperGain);
  EXPECT_EQ(probe->mergeLGain->mode, TEditNum::modeMultiply);
  EXPECT_EQ(probe->mergeLGain->fmt, "%2.3f");
  // Drawn as impedance: the curve reads the series resistor.
  EXPECT_NEAR(probe->zMag[0][300], probe->settings.seriesResistor, 0.01);
  // The axis label stays empty until the cursor moves over the graph. Then it reads in ohm.
  EXPECT_EQ(probe->yLabel1->text(), "");
  probe->graphCursorMove(10, 10);
  EXPECT_TRUE(probe->yLabel1->text().endsWith("ohm"));
}

TEST_F(SeqProbe, ApplyInMergeModeReplacesTheResult) {
  probe->mainPage->setCurrentIndex(1);
  measure(0.5, 0.5);
  // Slot 0 keeps the level-0.5 measurement. The current result is then replaced by a measurement
  // at half that level.
  probe->storeButton[0]->click();
  measure(0.25, 0.25);
  probe->mainPage->setCurrentIndex(2);
  // The stored slot becomes the upper part, and the transition is set to 1000 Hz.
  probe->mergeUList->setCurrentIndex(0);
  probe->mergeUListChange();
  typeInto(probe->mergeFreq, "1000");
  probe->mergeApply->click();
  EXPECT_EQ(probe->mainPage->currentIndex(), 1);
  EXPECT_FALSE(probe->merge.active);
  const TMeasSettings& s = probe->settings;
  for (int i = 100; i < 900; i += 50) {
    // Above 1000 Hz the merged response must be the stored 15000, and below it the current 7500,
    // each within 0.2%.
    const double want = s.freq[i] > 1000 ? 15000 : 7500;
    EXPECT_NEAR(std::abs(s.response[i]), want, 0.002 * want) << s.freq[i];
  }
  // No longer combined: one graph only.
  probe->redraw();
  // 20·log10(15000) ≈ 83.52 dB: the merged upper part is now the single curve drawn.
  EXPECT_NEAR(probe->splDb[0][800], 20 * std::log10(15000.0), 0.02);
}

TEST_F(SeqProbe, DeviceAndChannelRulesOfTheTwoHostApis) {
  // Nonzero device choices are set so the switch to JACK can be seen to reset both to 0.
  probe->inputChoice = 3;
  probe->outputChoice = 2;
  probe->ioAccess->setCurrentIndex(1);
  probe->ioAccessChange();
  EXPECT_EQ(probe->hostApi, HOST_JACK);
  EXPECT_EQ(probe->inputChoice, 0);
  EXPECT_EQ(probe->outputChoice, 0);
  // Under JACK both input channel lists are free and there is no separate output device list.
  // Channels 5 and 15 are kept as chosen.
  EXPECT_TRUE(probe->inCh1->isEnabled());
  EXPECT_TRUE(probe->inCh2->isEnabled());
  EXPECT_FALSE(shown(probe->outDev));
  EXPECT_TRUE(probe->inDev->toolTip().startsWith("Device")) << probe->inDev->toolTip().toStdString();
  probe->inCh1->setCurrentIndex(5);
  probe->inCh1Change();
  probe->inCh2->setCurrentIndex(15);
  probe->inCh2Change();
  EXPECT_EQ(probe->inputChannel1, 5);
  EXPECT_EQ(probe->inputChannel2, 15);

  // Switching back to ALSA forces channels 0 and 1 and locks both lists.
  probe->ioAccess->setCurrentIndex(0);
  probe->ioAccessChange();
  EXPECT_EQ(probe->hostApi, HOST_ALSA);
  EXPECT_EQ(probe->inputChannel1, 0);
  EXPECT_EQ(probe->inputChannel2, 1);
  EXPECT_EQ(probe->inCh1->currentIndex(), 0);
  EXPECT_EQ(probe->inCh2->currentIndex(), 1);
  EXPECT_FALSE(probe->inCh1->isEnabled());
  EXPECT_FALSE(probe->inCh2->isEnabled());
  EXPECT_TRUE(shown(probe->outDev));
  EXPECT_TRUE(probe->inDev->toolTip().startsWith("Input device")) << probe->inDev->toolTip().toStdString();
  EXPECT_TRUE(probe->outDev->toolTip().startsWith("Output device")) << probe->outDev->toolTip().toStdString();

  // Changing the input device sets the margin to 65536 whatever was set before.
  probe->setCaptureMargin(900);
  probe->inDevChange();
  EXPECT_EQ(probe->settings.captureMargin, 65536);
  // Buffer size index 6 gives 4096 frames per buffer.
  probe->bufSize->setCurrentIndex(6);
  probe->bufSizeChange();
  EXPECT_EQ(probe->settings.framesPerBuffer, 4096);
}

TEST_F(SeqProbe, SettingChangesReachTheSettings) {
  probe->mainPage->setCurrentIndex(1);
  measure(0.5, 0.5);
  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<bool()> holds;
    bool redraws;
  };
  // The cases run in order on one window without a rebuild, so each sees the settings the earlier
  // ones left. Only delay start is expected not to redraw.
  const Case cases[] = {
      {"invert", [&] { probe->invert->click(); }, [&] { return probe->settings.invert; }, true},
      {"smoothing", [&] { probe->cbSmooth->setCurrentIndex(6), probe->cbSmoothChange(); },
       [&] { return probe->settings.smoothing == 6; }, true},
      {"impedance smoothing", [&] { probe->zSmooth->click(); }, [&] { return probe->settings.zSmooth; }, true},
      {"hide phase", [&] { probe->yLabel2->setText("+10 deg"), probe->hidePhase->click(); },
       [&] { return probe->settings.hidePhase && probe->yLabel2->text().isEmpty(); }, true},
      {"delay start", [&] { probe->delayStart->click(); }, [&] { return probe->settings.delayStart; }, false},
      {"minimum impedance", [&] { probe->minZ->setCurrentIndex(4), probe->minMaxZChange(); },
       [&] { return probe->settings.minZ == 2.0; }, true},
      {"maximum impedance", [&] { probe->maxZ->setCurrentIndex(5), probe->minMaxZChange(); },
       [&] { return probe->settings.maxZ == 1000.0; }, true},
      {"sequence length", [&] { probe->nMLS->setCurrentIndex(2), probe->nMLSChange(); },
       [&] { return probe->settings.sequenceLength == 16384 && probe->sequence.order == 14; }, true},
      {"sample rate", [&] { probe->sRate->setCurrentIndex(7), probe->sRateChange(); },
       [&] { return probe->settings.sampleRate == 48000 && !probe->measurementDone; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe->redraws = 0;
    c.act();
    EXPECT_TRUE(c.holds());
    EXPECT_EQ(probe->redraws, c.redraws ? 1 : 0);
  }
}

TEST_F(SeqProbe, MicrophoneImportAndExportThroughTheirDialogs) {
  ScriptedMessageBoxes boxes;
  const std::string mic = data.path().toStdString() + "/mic.txt";
  {
    // The microphone file has a header and two points, 10 Hz and 100 kHz, both at 6 dB: a flat 6
    // dB correction.
    std::FILE* f = std::fopen(mic.c_str(), "w");
    std::fputs("Freq dB\n10 6\n100000 6\n", f);
    std::fclose(f);
  }
  ScriptedDialogs dialogs;
  // Dialog answers are taken in queue order: the import's open dialog first, then the export's
  // save dialog.
  dialogs.queueFile(mic);
  dialogs.queueFile(data.path().toStdString() + "/out.txt");
  probe->mainPage->setCurrentIndex(1);
  // Exporting with no measurement only shows the box and uses no dialog. That is why exactly two
  // dialog calls are seen at the end.
  probe->exportMeas->click();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "You must perform a measurement first");

  probe->micDataImport->click();
  EXPECT_TRUE(probe->micLoaded);
  EXPECT_TRUE(probe->micDataDisable->isEnabled());
  EXPECT_FALSE(probe->micDataDisable->isChecked());
  measure(0.5, 0.5);
  // The correction divides: 6 dB less than without it.
  const double corrected = probe->splDb[0][500];
  // 83.52 − 6 ≈ 77.52 dB at bin 500.
  EXPECT_NEAR(corrected, 20 * std::log10(15000.0) - 6, 0.01);
  // Turning the correction off raises the curve by exactly the 6 dB it divided out.
  probe->micDataDisable->click();
  EXPECT_NEAR(probe->splDb[0][500] - corrected, 6, 1e-9);

  probe->exportMeas->click();
  ASSERT_EQ(dialogs.fileCalls().size(), 2u);
  for (const FileDialogCall& c : dialogs.fileCalls()) {
    EXPECT_EQ(c.filter, "Text files (*.txt)|*.TXT|All files (*.*)|*.*");
    EXPECT_EQ(c.defaultExt, "txt");
  }
  EXPECT_EQ(dialogs.fileCalls()[0].kind, FileDialogCall::Open);
  EXPECT_EQ(dialogs.fileCalls()[1].kind, FileDialogCall::Save);
  std::FILE* f = std::fopen((data.path().toStdString() + "/out.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[100] = {};
  std::fgets(line, sizeof line, f);
  std::fclose(f);
  // The first line of the export is the tab-separated header ending in CR LF.
  EXPECT_STREQ(line, "   Freq \t     Mag \t   Phase\r\n");
  EXPECT_EQ(boxes.calls().size(), 1u);
}

TEST_F(SeqProbe, CopyPutsTheFrequencyGraphOnTheClipboard) {
  probe->mainPage->setCurrentIndex(1);
  measure(0.5, 0.5);
  probe->copyFToClip->click();
  const QImage shown = QGuiApplication::clipboard()->image();
  // The copied image is the background less 4 pixels in each dimension.
  ASSERT_EQ(shown.size(), probe->freqBackground->size() - QSize(4, 4));
  // The plot inside the background comes along: its frame at the plot's offset.
  EXPECT_EQ(shown.pixel(PLOT_LEFT, PLOT_TOP + 50), qRgb(0, 0, 0));
  // The pixel left of the plot's frame is white, so the frame sits exactly at PLOT_LEFT.
  EXPECT_EQ(shown.pixel(PLOT_LEFT - 1, PLOT_TOP + 50), qRgb(255, 255, 255));
}

TEST_F(SeqProbe, SnapshotReadsTheDisplayCurvesOnTheMeasurementAxis) {
  probe->mainPage->setCurrentIndex(0);
  // Calibrating and measuring with the same levels must give 0 dB and 0° across the curve. Every
  // 7th point is checked.
  calibrate(0.5, 0.5);
  probe->mainPage->setCurrentIndex(1);
  EXPECT_FALSE(shown(probe->unCalibrated));
  measure(0.5, 0.5);
  const double* axis = probe->snapshotAxis();
  // The snapshot axis runs from 5 Hz at the first point to 50 kHz at the last.
  EXPECT_DOUBLE_EQ(axis[0], 5.0);
  EXPECT_NEAR(axis[MEAS_POINTS - 1], 50000.0, 1e-9);
  const double* db = probe->snapshotCurve(TseqProbe::SNAP_SPL_DB);
  const double* phase = probe->snapshotCurve(TseqProbe::SNAP_SPL_PHASE);
  for (int i = 0; i < MEAS_POINTS; i += 7) {
    ASSERT_NEAR(db[i], 0, 1e-6) << axis[i];
    ASSERT_NEAR(phase[i], 0, 1e-6) << axis[i];
  }
  probe->SplZ->setCurrentIndex(1);
  measure(0.5, 0.25);
  const double* z = probe->snapshotCurve(TseqProbe::SNAP_Z_MAG);
  const double* zPhase = probe->snapshotCurve(TseqProbe::SNAP_Z_PHASE);
  for (int i = 50; i < 850; i += 7) {
    // With the halved second level the impedance must read 12 ohm and near 0° phase over points 50
    // to 849.
    ASSERT_NEAR(z[i], 12, 0.01) << axis[i];
    ASSERT_NEAR(zPhase[i], 0, 0.1) << axis[i];
  }
}

TEST_F(SeqProbe, DelayedStartKeepsTheWindowAnswering) {
  ScriptedMessageBoxes boxes;
  probe->mainPage->setCurrentIndex(1);
  probe->delayStart->click();
  probe->start->click();
  // Start and Level are disabled at once, and no box appears before the delay ends.
  EXPECT_FALSE(probe->start->isEnabled());
  EXPECT_FALSE(probe->Level->isEnabled());
  EXPECT_TRUE(boxes.calls().empty());
  // Other events are handled meanwhile; a second click does not start twice.
  QElapsedTimer clock;
  clock.start();
  bool answered = false;
  // The timer fires while the loop runs for 1.5 s, which shows that events are handled during the
  // delay.
  QTimer::singleShot(100, probe.data(), [&] { answered = true; });
  while (clock.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(boxes.calls().empty());
  // A second start during the delay adds no second box; exactly one is asserted later.
  probe->startButtonClick();
  while (clock.elapsed() < 3000 && boxes.calls().empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // No audio library here: the stream cannot open, and the controls come back.
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].caption, "Open audio device");
  EXPECT_TRUE(probe->Level->isEnabled());
  EXPECT_TRUE(probe->start->isEnabled());
  EXPECT_TRUE(probe->settings.delayStart);
}

// Without a device (here: without the audio library) the lists say that they
// are empty, their hints and Start's box say what is missing and what to do.
TEST_F(SeqProbe, WithoutADeviceItSaysWhatIsMissingAndWhatToDo) {
  ScriptedMessageBoxes boxes;
  // Host 0 is ALSA and host 1 is JACK. The expected failure text uses wave access host + 1.
  for (int host : {0, 1}) {
    SCOPED_TRACE(host);
    probe->ioAccess->setCurrentIndex(host);
    probe->ioAccessChange();
    EXPECT_EQ(probe->inDev->count(), 0);
    EXPECT_EQ(probe->inDev->placeholderText(), "No input device found");
    EXPECT_EQ(probe->inDev->toolTip().toStdString(),
              std::string(host == 0 ? "Input device" : "Device") + "\n\n" +
                  deviceFailureText({.waveAccess = host + 1, .output = false, .library = false,
                                     .tool = TAudioTool::MEASUREMENT}));
    // Only ALSA shows a separate output device list with its own placeholder.
    EXPECT_EQ(probe->outDev->isVisibleTo(probe), host == 0);
    if (host == 0) {
      EXPECT_EQ(probe->outDev->placeholderText(), "No output device found");
    }
    boxes.clear();
    probe->mainPage->setCurrentIndex(1);
    probe->start->click();
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].caption, "Open audio device");
    const std::string& text = boxes.calls()[0].text;
    EXPECT_NE(text.find("the audio library is not running"), std::string::npos) << text;
    EXPECT_NE(text.find(host == 0 ? "ALSA back end" : "JACK back end"), std::string::npos) << text;
    // The box explains the missing library and the back end, with no generic "Invalid device"
    // text. Start is enabled again afterwards.
    EXPECT_EQ(text.find("Invalid device"), std::string::npos) << text;
    EXPECT_TRUE(probe->start->isEnabled());
  }
}

TEST_F(SeqProbe, ClosingWritesTheFilesAndFreesTheWindow) {
  probe->settings.levelRange = 55;
  probe->close();
  // The closed window deletes itself later. Flushing deferred deletes runs that now, so the
  // QPointer can be checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(probe.isNull());
  // A new window on the same base reads the level range the closed one wrote.
  probe = new ProbeUnderTest(nullptr, &base);
  EXPECT_EQ(probe->settings.levelRange, 55);
}

// ---- real use: on an X display with the dummy JACK server ----------------------

// The audio client's ports ("PortAudio:in_1" ...) of one direction, in order.
QStringList jackPorts(const QString& direction) {
  // jack_lsp gets up to 10 s. Lines naming a PortAudio port of the given direction are kept.
  QProcess lsp;
  lsp.start("jack_lsp", {});
  lsp.waitForFinished(10000);
  QStringList ports;
  for (const QString& line : QString::fromLocal8Bit(lsp.readAllStandardOutput()).split('\n'))
    if (line.startsWith("PortAudio") && line.contains(":" + direction + "_")) ports << line.trimmed();
  // Ports are sorted numerically by the number after the last '_', so in_2 comes before in_10.
  std::sort(ports.begin(), ports.end(), [](const QString& a, const QString& b) {
    return a.section('_', -1).toInt() < b.section('_', -1).toInt();
  });
  return ports;
}

// The fixture skips without an X display or the JACK_DEFAULT_SERVER variable. XDG_DATA_HOME points
// at a temporary folder during each test, so the window's files land there.
class SeqProbeOnJack : public ::testing::Test {
 protected:
  QTemporaryDir data;
  // The old value is read when the fixture is built, before SetUp replaces it, and TearDown
  // restores it.
  QByteArray oldData = qgetenv("XDG_DATA_HOME");
  TFFT fft;
  TMainFormBase base;
  QPointer<TseqProbe> probe;
  bool audio = false;

  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    if (!qEnvironmentVariableIsSet("JACK_DEFAULT_SERVER")) GTEST_SKIP() << "needs the dummy JACK server";
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // The flag makes sure Pa_Terminate runs only after a successful Pa_Initialize.
    audio = Pa_Initialize() == paNoError;
    ASSERT_TRUE(audio);
    // The FFT is attached to the base before the window that uses the base is built.
    base.fft = &fft;
    probe = new TseqProbe(nullptr, &base);
  }
  void TearDown() override {
    // If the window already deleted itself the QPointer is null, and deleting null does nothing.
    delete probe.data();
    if (audio) Pa_Terminate();
    qputenv("XDG_DATA_HOME", oldData);
  }

  static void wait(int ms) {
    QElapsedTimer clock;
    for (clock.start(); clock.elapsed() < ms;) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Presses a button that starts a capture, loops both outputs to both inputs
  // while the pre-roll is held, and waits until the capture was processed.
  bool captureBy(QPushButton* button) {
    // The result is false if the stream did not open, fewer than two ports exist per direction, a
    // connection fails, or processing takes over 60 s.
    button->click();
    if (!probe->streamOpen()) return false;
    // Time to wire the ports before the excitation plays, on a busy machine too.
    probe->preRollFrames = 3 * probe->settings.sampleRate;
    const QStringList outs = jackPorts("out"), ins = jackPorts("in");
    if (outs.size() < 2 || ins.size() < 2) return false;
    for (int k = 0; k < 2; ++k)
      if (QProcess::execute("jack_connect", {outs[k], ins[k]}) != 0) return false;
    QElapsedTimer clock;
    clock.start();
    // The capture counts as processed once Level is enabled again and the stream is closed.
    while (!probe->Level->isEnabled() || probe->streamOpen()) {
      if (clock.elapsed() > 60000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  void shot(const char* name) {
    wait(300);
    EXPECT_TRUE(probe->grab().save(QDir::currentPath() + "/" + name));
  }
};

TEST_F(SeqProbeOnJack, CalibratesMeasuresAndClosesDuringACapture) {
  probe->show();
  QElapsedTimer clock;
  clock.start();
  while (!(probe->windowHandle() && probe->windowHandle()->isExposed()) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

  probe->ioAccess->setCurrentIndex(1);
  probe->ioAccessChange();
  int system = -1;
  // The last listed input device whose name starts with "system" is chosen.
  for (int i = 0; i < probe->inDev->count(); ++i)
    if (probe->inDev->itemText(i).startsWith("system")) system = i;
  ASSERT_GE(system, 0) << "no JACK device listed";
  probe->inDev->setCurrentIndex(system);
  probe->inDevChange();
  probe->sRate->setCurrentIndex(7);
  probe->sRateChange();
  ASSERT_EQ(probe->settings.sampleRate, 48000);

  // "Soundcard cal." in the calibration view of the Settings page.
  probe->mainPage->setCurrentIndex(1);
  probe->mainPage->setCurrentIndex(0);
  ASSERT_TRUE(captureBy(probe->Calibrate));
  EXPECT_TRUE(probe->currentCalibrated());
  shot("seqprobe_calibration.png");

  probe->mainPage->setCurrentIndex(1);
  EXPECT_TRUE(probe->unCalibrated->isHidden());
  ASSERT_TRUE(captureBy(probe->start));
  ASSERT_TRUE(probe->measurementDone);
  const TMeasSettings& s = probe->settings;
  for (int i = 0; i < MEAS_POINTS; ++i)
    if (s.freq[i] >= 100 && s.freq[i] <= 10000) {
      // After the soundcard calibration, the direct loopback must read 0 dB within 0.1 dB from 100
      // Hz to 10 kHz.
      ASSERT_NEAR(probe->splDb[0][i], 0, 0.1) << s.freq[i];
    }
  probe->TimeFreqCtrl->setCurrentIndex(1);
  shot("seqprobe_spl.png");

  // Both inputs see the same signal: the open-circuit limit.
  probe->SplZ->setCurrentIndex(1);
  ASSERT_TRUE(captureBy(probe->start));
  for (int i = 0; i < MEAS_POINTS; ++i)
    if (s.freq[i] >= 100 && s.freq[i] <= 10000) {
      // With both inputs identical, the test expects 999 times the series resistor, within 0.1%,
      // from 100 Hz to 10 kHz.
      ASSERT_NEAR(probe->zMag[0][i], 999 * s.seriesResistor, 0.001 * 999 * s.seriesResistor) << s.freq[i];
    }
  shot("seqprobe_impedance.png");

  // Closing while a capture runs stops the stream and frees the window.
  probe->start->click();
  ASSERT_TRUE(probe->streamOpen());
  // A 10 s pre-roll keeps this capture running while the window is closed.
  probe->preRollFrames = 10 * probe->settings.sampleRate;
  EXPECT_FALSE(jackPorts("in").isEmpty());
  probe->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(probe.isNull());
  wait(200);
  // With the window gone, the audio client's input and output ports are gone from JACK.
  EXPECT_TRUE(jackPorts("in").isEmpty());
  EXPECT_TRUE(jackPorts("out").isEmpty());
}

}  // namespace
}  // namespace trevum::testing
