#pragma once
// One input for the DriveRack block readers, shared by the fuzz target and
// the devices tests that replay its corpus. The first byte picks the kind
// (even: crossover, odd: equaliser); the rest is the component block after
// its " Component %d" line. The block is read, computed on a small grid
// (plain, and quick at stride 5), reported, drawn and written; what it wrote
// must read back into a block that writes the same kind part.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/driverackblocks.h"
#include "model/componentarray.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/canvas.h"
#include "platform/textfile.h"

namespace trevum::fuzz {

// The part of a block from the kind's own "   {" on.
inline std::string kindPart(const std::string& block) {
  const std::size_t at = block.find("\r\n   {\r\n");
  return at == std::string::npos ? std::string() : block.substr(at);
}

inline std::string savedBlock(TComponentBase& c) {
  auto w = TextFile::memoryWriter();
  c.save(*w);
  return w->contents();
}

// False when the block written does not read back to the same kind part.
inline bool runDriveRackInput(TGenFilter& project, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return true;
  // The factory counts what it made since the last rebuild; none stays here.
  project.components->rebuild();
  const int code = data[0] % 2 == 0 ? COMP_DRIVERACK_XO : COMP_DRIVERACK_EQ;
  std::unique_ptr<TComponentBase> c(createComponent(code, &project));
  if (!c) return true;
  auto f = TextFile::memoryReader(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  c->load(*f);

  TGenSettings& s = *project.settings;
  const int points = getNumPoints(), step = getPointStep();
  setNumPoints(20);
  for (int i = 0; i < 20; ++i) {
    s.freq[i] = 10 * std::pow(1.6, i);
    s.jOmega[i] = {0, 6.283185307179586 * s.freq[i]};
  }
  c->compute(s.jOmega);
  setPointStep(5);
  setQuickMode(true);
  c->compute(s.jOmega);
  setQuickMode(false);
  setPointStep(step);
  setNumPoints(points);
  c->report();
  for (bool edit : {true, false}) {
    TRecordingCanvas canvas;
    c->draw(canvas, edit);
  }
  if (auto* b = dynamic_cast<TDriveRackBlock*>(c.get())) {
    b->stepGain(data[0] & 2, 0.3);
    b->snapToDevice();
  }

  const std::string once = savedBlock(*c);
  std::unique_ptr<TComponentBase> r(createComponent(code, &project));
  auto g = TextFile::memoryReader(once);
  std::string first;
  g->readLine(first);
  r->load(*g);
  return kindPart(savedBlock(*r)) == kindPart(once);
}

}  // namespace trevum::fuzz
