#pragma once
// The line-oriented text grammar every persistent object is written in, and the
// key-line readers with which every block reader matches and parses a line.
// A matching reader cuts its values off the line, so only the first reader that
// matches a line receives them.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/textfile.h"

namespace trevum {

struct FileRelease {
  int v[4];
};
constexpr FileRelease FILE_RELEASE{{6, 34, 0, 20080813}};
constexpr const char* END_OF_STRING = "<##++--ENDOFSTRING--++##>";
constexpr const char* END_OF_DATA = "<##++--ENDOFDATA--++##>";
constexpr const char* END_OF_COMPONENT_LIST = "<##++--ENDOFCOMPONENTLIST--++##>";
constexpr const char* END_OF_COMPONENT_GROUP = "<##++--ENDOFCOMPONENTGROUP--++##>";

// After the leading blanks of both: neither empty, and the line begins with the key.
bool keyMatches(std::string_view line, std::string_view key);

// On a match, the values after the key go into consecutive slots (at most
// dest.size(); the rest are read and dropped) and are cut off the line.
// `count`, when given, receives how many values were stored.
bool readDoubles(std::string& line, std::string_view key, std::span<double> dest, int* count = nullptr);
bool readInts(std::string& line, std::string_view key, std::span<int> dest, int* count = nullptr);
bool readBools(std::string& line, std::string_view key, std::span<bool> dest, int* count = nullptr);
// Single-value conveniences.
inline bool readDouble(std::string& line, std::string_view key, double& v) {
  return readDoubles(line, key, std::span<double>(&v, 1));
}
inline bool readInt(std::string& line, std::string_view key, int& v) { return readInts(line, key, std::span<int>(&v, 1)); }
inline bool readBool(std::string& line, std::string_view key, bool& v) { return readBools(line, key, std::span<bool>(&v, 1)); }

// Colour, style and width, each only when present.
bool readPen(std::string& line, std::string_view key, TPen& pen);
// "%s=%d %d %d": key (with its indentation), colour, style, width.
void writePen(TextFile& f, std::string_view key, const TPen& pen);

// Cuts text to at most maxBytes bytes, at the last whole UTF-8 character.
void cutText(std::string& text, std::size_t maxBytes);

// On a match, reads the following lines up to one containing END_OF_STRING
// (or the end of the file) into dest, lines joined by CR LF where they ended
// CR CR LF on file (as writeText leaves them), by a bare LF where they had a
// plain line end: written back, the text keeps the bytes it was read from. At most
// maxChars bytes are kept, cut as cutText does (the rest is read and dropped).
bool readText(std::string& line, TextFile& f, std::string_view key, std::string& dest,
              std::size_t maxChars = std::string::npos);
// Writes a text value after its key line: the text with LF turned into CR LF
// on file (so inner CR LF pairs end up as CR CR LF) and a line break. The
// caller then writes the END_OF_STRING line in its block's own form.
void writeText(TextFile& f, std::string_view text);

// On a match, reads lines up to one containing END_OF_DATA, converting every
// value into consecutive slots; the caller's line then holds the marker line.
bool readDataBlock(std::string& line, TextFile& f, std::string_view key, std::span<double> dest,
                   int* count = nullptr);

void spacesToUnderscores(std::string& text);

// True when `line` closes a block whose closing string is `close` (for
// example " }"): the line begins with it exactly.
inline bool isBlockEnd(std::string_view line, std::string_view close) { return line.substr(0, close.size()) == close; }

// "release=%d %d %d %d" with the given indentation.
void writeRelease(TextFile& f, std::string_view indent, FileRelease& release);

// Splits a key line into its values after the key (separators "= \t\n").
void splitValues(std::string_view line, std::vector<std::string_view>& values);

// Lines of a text split at carriage returns and line feeds (CR LF counts once).
std::vector<std::string> splitLines(const std::string& text);

}  // namespace trevum
