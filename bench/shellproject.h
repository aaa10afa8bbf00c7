#pragma once
// A project handed to the main window as the user would have it: read from
// its text into a new project there and computed. The window tests use it too.
#include <string>

#include "app/shell/mainform.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "platform/textfile.h"

namespace trevum::bench {

// Resistors, capacitors, inductors and wires in rows of 20, made in code and
// registered, not wired to each other.
inline void placeRows(TGenFilter& p, int parts) {
  const int codes[] = {COMP_RESISTOR, COMP_CAPACITOR, COMP_INDUCTOR, COMP_WIRE};
  for (int i = 0; i < parts; ++i) {
    TComponentBase* c = createComponent(codes[i % 4], &p);
    if (!c) return;
    c->pt[0] = {10 + (i % 20) * 12, 10 + (i / 20) * 14};
    p.components->append(c);
  }
  p.rebuildNetwork();
}

inline TGenFilter* openTextInMainForm(TTrevumMainForm& form, const std::string& text) {
  form.projNewMenuClick();
  auto in = TextFile::memoryReader(text);
  std::string line;
  in->readLine(line);
  TGenFilter* p = form.currentProject;
  p->load(*in);
  p->editMode = false;
  p->rebuildNetwork();
  sendMessage(form.handle(), WM_VALUE_CHANGED, UPDATE_MASK_ALL, 0);
  return p;
}

inline TGenFilter* openInMainForm(TTrevumMainForm& form, TGenFilter& project) {
  auto out = TextFile::memoryWriter();
  project.save(*out);
  return openTextInMainForm(form, out->contents());
}

}  // namespace trevum::bench
