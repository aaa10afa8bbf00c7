#pragma once
// A circuit of circuits.h as the user would have it in the main window: read
// into a new project, in simulate mode, every response computed.
#include "app/shell/mainform.h"
#include "model/genfilter.h"
#include "platform/textfile.h"

namespace trevum::bench {

inline TGenFilter* loadIntoNewProject(TTrevumMainForm& form, TGenFilter& circuit) {
  auto out = TextFile::memoryWriter();
  circuit.save(*out);
  form.projNewMenuClick();
  auto in = TextFile::memoryReader(out->contents());
  std::string line;
  in->readLine(line);
  TGenFilter* p = form.currentProject;
  p->load(*in);
  p->editMode = false;
  p->rebuildNetwork();
  return p;
}

}  // namespace trevum::bench
