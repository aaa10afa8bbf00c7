#pragma once
// One input for a channel block's reader, shared by the fuzz targets of the
// device models. The bytes are the component block after its " Component %d"
// line. The block is read, computed on a small grid (plain, and quick at
// stride 5), reported, drawn, probed and written; what it wrote must read
// back into a block that writes the same kind part.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
// `probe` moves the values as the optimizer and the window would.
inline bool runChannelBlockInput(TGenFilter& project, int code, const std::uint8_t* data, std::size_t size,
                                 const std::function<void(TComponentBase&)>& probe) {
  // The factory counts what it made since the last rebuild; none stays here.
  project.components->rebuild();
  std::unique_ptr<TComponentBase> c(createComponent(code, &project));
  if (!c) return true;
  auto f = TextFile::memoryReader(std::string(reinterpret_cast<const char*>(data), size));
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
  probe(*c);

  const std::string once = savedBlock(*c);
  std::unique_ptr<TComponentBase> r(createComponent(code, &project));
  auto g = TextFile::memoryReader(once);
  std::string first;
  g->readLine(first);
  r->load(*g);
  return kindPart(savedBlock(*r)) == kindPart(once);
}

}  // namespace trevum::fuzz
