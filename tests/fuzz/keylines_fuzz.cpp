// Feeds arbitrary text through the line reader and every key-line reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/comp.h"
#include "model/grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevum;
  auto f = TextFile::memoryReader(std::string(reinterpret_cast<const char*>(data), size));
  TComp comp(nullptr, 0, "T area", 1.0, 0.0, 10.0, "%2.1f", "%2.3f", "m", 1.0);
  std::string line, text;
  double d[4];
  int i[4];
  bool b[50];
  TPen pen;
  while (f->readLine(line)) {
    if (isBlockEnd(line, " }")) continue;
    readDoubles(line, "pt", d);
    readInts(line, "n", i);
    readBools(line, "optToRadiator", b);
    readPen(line, "pen", pen);
    readText(line, *f, "nickName", text, 50);
    readDataBlock(line, *f, "data", d);
    comp.load(line, *f);
  }
  return 0;
}
