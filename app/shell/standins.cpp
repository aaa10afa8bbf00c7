#include "app/shell/standins.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/mainform.h"
#include "app/shell/windowsettings.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "model/grammar.h"

namespace trevum {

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

void buildStandIn(QWidget& w, const char* name, const char* caption, const char* text) {
  w.setObjectName(name);
  w.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&w);
  auto* label = new QLabel(text, &w);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
  w.resize(480, 320);
}

void noteStandInCall(TTrevumMainForm* mainForm, const char* call) {
  if (mainForm) mainForm->callLog.note(call);
}

TNetOpt::TNetOpt(TTrevumMainForm* mainForm) : TStandInWindow(mainForm, "NetOpt", "Optimizer", "") {}

}  // namespace trevum
