/*
 * Keeps an editor's two active pages as 8 bytes, outer then inner, each a little-endian 32-bit
 * integer. read prefers the file under "temp/", falls back to one at the top of the data folder,
 * and hands whatever it read to fromBytes, which gives the defaults for a short file or
 * out-of-range pages. write checks the pages, makes the folder and writes through the text file;
 * only after a successful close does it delete the top-level file.
 */
#include "dialogs/core/pagefile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "model/gensettings.h"
#include "platform/textfile.h"

namespace trevum {

namespace {

constexpr std::size_t FILE_BYTES = 8;
constexpr const char* FOLDER = "temp/";

// Lowest byte first: bytes 01 00 00 00 give 1. The caller must leave four bytes from `at`. The
// final cast makes FF FF FF FF read as -1, which valid() rejects.
int int32At(std::string_view b, std::size_t at) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) u |= std::uint32_t(std::uint8_t(b[at + i])) << (8 * i);
  return std::int32_t(u);
}

}  // namespace

TPageFile::TPages TPageFile::fromBytes(std::string_view bytes) const {
  // A file shorter than 8 bytes, say 5, gives the defaults; read() never reads past the eighth
  // byte.
  if (bytes.size() < FILE_BYTES) return defaults_;
  const TPages p{int32At(bytes, 0), int32At(bytes, 4)};
  return valid(p) ? p : defaults_;
}

std::string TPageFile::path(const TGenSettings& s) const { return s.programPath(std::string(FOLDER) + name_); }

TPageFile::TPages TPageFile::read(const TGenSettings& s) const {
  std::error_code ec;
  std::string path = this->path(s);
  // Neither check throws, since both take an error code; a missing "temp/" file falls through to
  // the top-level one.
  if (!std::filesystem::is_regular_file(path, ec)) path = s.programPath(name_);
  if (!std::filesystem::is_regular_file(path, ec)) return defaults_;
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return defaults_;
  char b[FILE_BYTES];
  const std::size_t n = std::fread(b, 1, FILE_BYTES, fp);
  std::fclose(fp);
  return fromBytes(std::string_view(b, n));
}

// Pages {1, 0} become 01 00 00 00 00 00 00 00.
std::string TPageFile::toBytes(TPages pages) {
  std::string b;
  for (int v : {pages.outer, pages.inner})
    for (int i = 0; i < 4; ++i) b.push_back(char((std::uint32_t(v) >> (8 * i)) & 0xff));
  return b;
}

bool TPageFile::write(const TGenSettings& s, TPages pages) const {
  // Valid pages are a few units: no byte is a line feed, which the text
  // file would widen.
  if (!valid(pages)) return false;
  std::error_code ec;
  // A failure here is not reported; the open below then fails and the call returns false.
  std::filesystem::create_directories(s.programPath(FOLDER), ec);
  auto f = TextFile::openWrite(path(s));
  if (!f) return false;
  f->write(toBytes(pages));
  if (!f->close()) return false;
  // The earlier version's file has been read once; the one under "temp/" now stands for it.
  std::filesystem::remove(s.programPath(name_), ec);
  return true;
}

}  // namespace trevum
