/*
 * Keeps a file block's lines exactly as read, and writes each one back followed by a newline.
 */
#include "app/shell/standins.h"

#include "model/grammar.h"

namespace trevum {

void TRawBlock::load(const std::string& keyword, TextFile& f, std::string_view close) {
  // Starting over drops whatever an earlier load kept.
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

}  // namespace trevum
