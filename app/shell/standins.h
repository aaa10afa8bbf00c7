#pragma once
// What the main window keeps for blocks of its files that it does not read
// itself (written back unchanged, so nothing is lost), and its call log for tests.
#include <string>
#include <vector>

#include "model/grammar.h"
#include "platform/textfile.h"

namespace trevum {

// Where the main window's change loop and the tests' stand-in windows note what they ran,
// while a test asks for it.
struct TCallLog {
  bool enabled = false;
  std::vector<std::string> calls;
  void note(std::string call) {
    if (enabled) calls.push_back(std::move(call));
  }
};

// The blocks of a file kept as read: the keyword line, then every line up to
// and including the one that closes the block.
class TRawBlock {
 public:
  // Reads from just after the keyword line up to the line beginning with
  // close; with an empty close, to the end of the file.
  void load(const std::string& keyword, TextFile& f, std::string_view close);
  // Nothing when nothing was read.
  void save(TextFile& f) const;
  bool empty() const { return lines_.empty(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace trevum
