#include "model/grammar.h"

namespace trevum {
namespace {

bool isSep(char c) { return c == '=' || c == ' ' || c == '\t' || c == '\n'; }

std::string_view skipBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// The next blank-separated token of s from i on, empty when none is left;
// i moves past it.
std::string_view nextToken(std::string_view s, std::size_t& i) {
  while (i < s.size() && isSep(s[i])) ++i;
  std::size_t b = i;
  while (i < s.size() && !isSep(s[i])) ++i;
  return s.substr(b, i - b);
}

}  // namespace

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += ch;
    }
  }
  return lines;
}

void splitValues(std::string_view line, std::vector<std::string_view>& values) {
  values.clear();
  std::size_t i = 0;
  nextToken(line, i);  // the key
  for (std::string_view t = nextToken(line, i); !t.empty(); t = nextToken(line, i)) values.push_back(t);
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
  // Values beyond the slots are never looked at, so a line of millions of
  // numbers costs no more than the few that are kept.
  std::string_view s(line);
  std::size_t i = 0;
  nextToken(s, i);
  const std::size_t keyEnd = i;
  std::size_t n = 0;
  while (n < dest.size()) {
    std::string_view t = nextToken(s, i);
    if (t.empty()) break;
    dest[n++] = conv(t);
  }
  // The line keeps only its key, as reading it in place would.
  line.resize(keyEnd);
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

void cutText(std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // Back over continuation bytes (10xxxxxx) to the lead byte of the character
  // at the cut; when that character runs past the cut, it goes whole. Bytes
  // that form no character are cut as bytes.
  std::size_t k = maxBytes;
  while (k > 0 && maxBytes - k < 3 && (byte(k) & 0xC0) == 0x80) --k;
  const unsigned char lead = byte(k);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  text.resize(k < maxBytes && k + length > maxBytes ? k : maxBytes);
}

bool readText(std::string& line, TextFile& f, std::string_view key, std::string& dest, std::size_t maxChars) {
  if (!keyMatches(line, key)) return false;
  dest.clear();
  // Beyond this the rest is dropped whatever follows: the cut below looks one
  // byte past maxChars, and the last line break of the text is not kept.
  const std::size_t keep = maxChars >= std::string::npos - 3 ? std::string::npos : maxChars + 3;
  std::string l;
  while (f.readLine(l)) {
    if (l.find(END_OF_STRING) != std::string::npos) break;
    if (dest.size() >= keep) continue;
    dest += l;
    // An inner line as this format writes it (CR CR LF) is held with CR LF;
    // one with a plain line end keeps a bare LF, so that a text another
    // writer gave CR LF lines is written back as it was read.
    dest += f.lineEndCrs() >= 2 ? "\r\n" : "\n";
    if (dest.size() > keep) dest.resize(keep);
  }
  if (!dest.empty() && dest.back() == '\n') {
    dest.pop_back();
    if (!dest.empty() && dest.back() == '\r') dest.pop_back();
  }
  if (dest.size() > maxChars) {
    cutText(dest, maxChars);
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
    for (std::string_view t = nextToken(line, i); !t.empty() && n < dest.size(); t = nextToken(line, i))
      dest[n++] = parseDouble(t);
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
