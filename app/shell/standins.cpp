#include "app/shell/standins.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/mainform.h"
#include "app/shell/windowsettings.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"

namespace trevum {

bool emulatorIoRefresh = true;

void TRawBlock::load(const std::string& keyword, TextFile& f, std::string_view close) {
  lines_.assign(1, keyword);
  std::string line;
  while (f.readLine(line)) {
    lines_.push_back(line);
    if (!close.empty() && isBlockEnd(line, close)) break;
  }
}

void TRawBlock::save(TextFile& f) const {
  for (const std::string& l : lines_) {
    f.write(l);
    f.write("\n");
  }
}

TStandInWindow::TStandInWindow(TTrevumMainForm* mainForm, const char* name, const char* caption, const char* text)
    : QWidget(mainForm, Qt::Window), mainForm_(mainForm) {
  setObjectName(name);
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(text, this);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
  resize(480, 320);
}

void TStandInWindow::note(const char* call) const {
  if (mainForm_) mainForm_->callLog.note(call);
}

void TStandInWindow::writeSettings(TextFile& f, const char* keyword) const {
  writeWindowSettings(f, keyword, FILE_RELEASE.v, *this);
}

TNetOpt::TNetOpt(TTrevumMainForm* mainForm) : TStandInWindow(mainForm, "NetOpt", "Optimizer", "") {}

TTolAnalysisD::TTolAnalysisD(TTrevumMainForm* mainForm)
    : TStandInWindow(mainForm, "TolAnalysis", "Tolerance analysis", "") {}

}  // namespace trevum
