#pragma once
// A started main window with the general-settings window open, whose change
// messages a test reads instead of handling them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <vector>

#include "app/settings/gensettingsdialog.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "tests/common/shellfixture.h"
#include "tests/common/windowdriver.h"
#include "widgets/editnum.h"

namespace trevum::testing {

class RecordingShell : public TTrevumMainForm {
 public:
  MessageTarget recorder;
  QObject* handle() override { return &recorder; }
  // The bits of every message that reached the main window since the last
  // call, posted ones delivered first.
  std::vector<unsigned> bits() {
    QCoreApplication::sendPostedEvents(&recorder);
    return takeBits();
  }
  // The same without delivering posted messages: what was sent.
  std::vector<unsigned> takeBits() {
    std::vector<unsigned> b;
    for (const MessageTarget::Received& r : recorder.received)
      if (r.msg == WM_VALUE_CHANGED) b.push_back(unsigned(r.wParam));
    recorder.received.clear();
    return b;
  }
};

struct SettingsWindow : ::testing::Test {
  ShellEnv env;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  RecordingShell form;
  TGenSettingsDialog* w = nullptr;

  void SetUp() override {
    form.settingsMenuClick();
    w = form.genSettingsDialog;
    ASSERT_NE(w, nullptr);
    form.bits();
    boxes.clear();
  }
  TGenFilter& project() { return *form.currentProject; }
  TGenSettings& s() { return *form.currentProject->settings; }
  static std::vector<std::string> rows(const QListWidget* list) {
    std::vector<std::string> r;
    for (int i = 0; i < list->count(); ++i) r.push_back(list->item(i)->text().toStdString());
    return r;
  }
};

}  // namespace trevum::testing
