#include "model/grammar.h"

namespace trevum {
namespace {

bool isSep(char c) { return c == '=' || c == ' ' || c == '\t' || c == '\n'; }

std::string_view skipBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Tokens of the line: the first is the key itself. Cuts the line after the
// first token, as reading it in place would.
std::vector<std::string_view> takeTokens(std::string& line, std::string& store) {
  store = line;
  std::vector<std::string_view> tokens;
  std::string_view s(store);
  std::size_t i = 0, firstEnd = std::string::npos;
  while (i < s.size()) {
    while (i < s.size() && isSep(s[i])) ++i;
    if (i >= s.size()) break;
    std::size_t b = i;
    while (i < s.size() && !isSep(s[i])) ++i;
    tokens.push_back(s.substr(b, i - b));
    if (firstEnd == std::string::npos) firstEnd = i;
  }
  if (firstEnd != std::string::npos) line.resize(firstEnd);
  return tokens;
}

}  // namespace

void splitValues(std::string_view line, std::vector<std::string_view>& values) {
  values.clear();
  std::size_t i = 0;
  bool first = true;
  while (i < line.size()) {
    while (i < line.size() && isSep(line[i])) ++i;
    if (i >= line.size()) break;
    std::size_t b = i;
    while (i < line.size() && !isSep(line[i])) ++i;
    if (!first) values.push_back(line.substr(b, i - b));
    first = false;
  }
}

bool keyMatches(std::string_view line, std::string_view key) {
  line = skipBlanks(line);
  key = skipBlanks(key);
  if (line.empty() || key.empty()) return false;
  return line.substr(0, key.size()) == key;
}

template <class T, class Conv>
static bool readValues(std::string& line, std::string_view key, std::span<T> dest, int* count, Conv conv) {
  if (count) *count = 0;
  if (!keyMatches(line, key)) return false;
  std::string store;
  auto tokens = takeTokens(line, store);
  std::size_t n = 0;
  for (std::size_t t = 1; t < tokens.size(); ++t) {
    if (n < dest.size()) dest[n++] = conv(tokens[t]);
  }
  if (count) *count = int(n);
  return true;
}

bool readDoubles(std::string& line, std::string_view key, std::span<double> dest, int* count) {
  return readValues(line, key, dest, count, [](std::string_view t) { return parseDouble(t); });
}

bool readInts(std::string& line, std::string_view key, std::span<int> dest, int* count) {
  return readValues(line, key, dest, count, [](std::string_view t) { return parseInt(t); });
}

bool readBools(std::string& line, std::string_view key, std::span<bool> dest, int* count) {
  return readValues(line, key, dest, count, [](std::string_view t) { return parseInt(t) != 0; });
}

bool readPen(std::string& line, std::string_view key, TPen& pen) {
  int v[3];
  int n = 0;
  if (!readInts(line, key, std::span<int>(v, 3), &n)) return false;
  if (n > 0) pen.color = TColor(v[0]);
  if (n > 1) pen.style = v[1];
  if (n > 2) pen.width = v[2];
  return true;
}

void writePen(TextFile& f, std::string_view key, const TPen& pen) {
  f.line("%s=%d %d %d", key, int(pen.color), pen.style, pen.width);
}

bool readText(std::string& line, TextFile& f, std::string_view key, std::string& dest, std::size_t maxChars) {
  if (!keyMatches(line, key)) return false;
  dest.clear();
  std::string l;
  while (f.readLine(l)) {
    if (l.find(END_OF_STRING) != std::string::npos) break;
    dest += l;
    dest += "\r\n";
  }
  if (dest.size() >= 2 && dest.compare(dest.size() - 2, 2, "\r\n") == 0) dest.resize(dest.size() - 2);
  if (dest.size() > maxChars) {
    dest.resize(maxChars);
    // A cut between the CR and LF of a line break leaves a CR no file line
    // can hold: written and read again, the text would lose it.
    if (!dest.empty() && dest.back() == '\r') dest.pop_back();
  }
  return true;
}

void writeText(TextFile& f, std::string_view text) {
  f.write(text);
  f.write("\n");
}

bool readDataBlock(std::string& line, TextFile& f, std::string_view key, std::span<double> dest, int* count) {
  if (count) *count = 0;
  if (!keyMatches(line, key)) return false;
  std::size_t n = 0;
  std::vector<std::string_view> vals;
  while (f.readLine(line)) {
    if (line.find(END_OF_DATA) != std::string::npos) break;
    std::size_t i = 0;
    std::string_view s(line);
    while (i < s.size()) {
      while (i < s.size() && isSep(s[i])) ++i;
      if (i >= s.size()) break;
      std::size_t b = i;
      while (i < s.size() && !isSep(s[i])) ++i;
      double v = parseDouble(s.substr(b, i - b));
      if (n < dest.size()) dest[n++] = v;
    }
  }
  if (count) *count = int(n);
  return true;
}

void spacesToUnderscores(std::string& text) {
  for (char& c : text)
    if (c == ' ') c = '_';
}

void writeRelease(TextFile& f, std::string_view indent, FileRelease& release) {
  release = FILE_RELEASE;
  f.line("%srelease=%d %d %d %d", indent, release.v[0], release.v[1], release.v[2], release.v[3]);
}

}  // namespace trevum
