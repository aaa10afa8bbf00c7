#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/audiothread.h"

namespace trevum {

TextFile::~TextFile() {
  if (fp_) {
    std::fclose(fp_);
    fp_ = nullptr;
    // A writer dropped without close() leaves the target as it was.
    if (writing_ && !tmpPath_.empty()) ::unlink(tmpPath_.c_str());
  }
}

std::unique_ptr<TextFile> TextFile::openRead(const std::string& path) {
  TAudioThreadMark::note(TAudioBreach::fileAccess);
  if (path.empty()) return nullptr;
  // Only regular files: a FIFO or device named in a project must not hang us.
  // Opened without blocking and checked on the descriptor, so nothing can be
  // swapped in between the check and the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  std::FILE* fp = ::fdopen(fd, "rb");
  if (!fp) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<TextFile> f(new TextFile);
  f->fp_ = fp;
  f->path_ = path;
  return f;
}

std::unique_ptr<TextFile> TextFile::openWrite(const std::string& path) {
  TAudioThreadMark::note(TAudioBreach::fileAccess);
  if (path.empty()) return nullptr;
  thread_local std::mt19937 rng{std::random_device{}()};
  // A replaced file keeps its permissions.
  struct stat st;
  bool replaces = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::unique_ptr<TextFile> f(new TextFile);
  f->writing_ = true;
  f->path_ = path;
  for (int attempt = 0; attempt < 8 && !f->fp_; ++attempt) {
    f->tmpPath_ = path + ".tmp" + std::to_string(rng() % 1000000);
    int fd = ::open(f->tmpPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    if (replaces) ::fchmod(fd, st.st_mode & 07777);
    f->fp_ = ::fdopen(fd, "wb");
    if (!f->fp_) {
      ::close(fd);
      ::unlink(f->tmpPath_.c_str());
      break;
    }
  }
  if (!f->fp_) return nullptr;
  return f;
}

std::unique_ptr<TextFile> TextFile::memoryReader(std::string content) {
  std::unique_ptr<TextFile> f(new TextFile);
  f->memory_ = true;
  f->mem_ = std::move(content);
  return f;
}

std::unique_ptr<TextFile> TextFile::memoryWriter() {
  std::unique_ptr<TextFile> f(new TextFile);
  f->memory_ = true;
  f->writing_ = true;
  return f;
}

bool TextFile::fill() {
  if (eof_ || !fp_) return false;
  char chunk[65536];
  std::size_t n = std::fread(chunk, 1, sizeof chunk, fp_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  if (bufPos_ > 0) {
    buf_.erase(0, bufPos_);
    bufPos_ = 0;
  }
  buf_.append(chunk, n);
  return true;
}

namespace {
// Appends text[from, to) to line without its CR characters.
void appendWithoutCr(std::string& line, const std::string& text, std::size_t from, std::size_t to) {
  while (from < to) {
    std::size_t cr = text.find('\r', from);
    std::size_t end = cr == std::string::npos || cr > to ? to : cr;
    line.append(text, from, end - from);
    from = end + 1;
  }
}
}  // namespace

bool TextFile::readLine(std::string& line) {
  TAudioThreadMark::note(TAudioBreach::fileAccess);
  line.clear();
  if (writing_) return false;
  if (memory_) {
    if (memPos_ >= mem_.size()) return false;
    std::size_t nl = mem_.find('\n', memPos_);
    std::size_t end = nl == std::string::npos ? mem_.size() : nl;
    appendWithoutCr(line, mem_, memPos_, end);
    memPos_ = nl == std::string::npos ? mem_.size() : nl + 1;
    return true;
  }
  // Search only the new part after each fill, so a long line costs linear time.
  std::size_t scan = bufPos_;
  for (;;) {
    std::size_t nl = buf_.find('\n', scan);
    if (nl != std::string::npos) {
      appendWithoutCr(line, buf_, bufPos_, nl);
      bufPos_ = nl + 1;
      return true;
    }
    scan = buf_.size();
    std::size_t before = bufPos_;
    if (!fill()) {
      if (bufPos_ >= buf_.size()) return false;
      appendWithoutCr(line, buf_, bufPos_, buf_.size());
      bufPos_ = buf_.size();
      return true;
    }
    scan -= before - bufPos_;  // fill() dropped what was already consumed
  }
}

bool TextFile::atEnd() {
  if (writing_) return true;
  if (memory_) return memPos_ >= mem_.size();
  while (bufPos_ >= buf_.size()) {
    if (!fill()) return true;
  }
  return false;
}

void TextFile::write(std::string_view text) {
  TAudioThreadMark::note(TAudioBreach::fileAccess);
  if (!writing_ || closed_) return;
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  if (memory_) {
    mem_ += out;
    return;
  }
  if (fp_ && std::fwrite(out.data(), 1, out.size(), fp_) != out.size()) failed_ = true;
}

bool TextFile::close() {
  if (closed_) return !failed_;
  closed_ = true;
  if (memory_ || !fp_) return !failed_;
  if (!writing_) {
    std::fclose(fp_);
    fp_ = nullptr;
    return true;
  }
  if (std::fflush(fp_) != 0) failed_ = true;
  if (!failed_ && ::fsync(fileno(fp_)) != 0) failed_ = true;
  if (std::fclose(fp_) != 0) failed_ = true;
  fp_ = nullptr;
  if (!failed_ && std::rename(tmpPath_.c_str(), path_.c_str()) != 0) failed_ = true;
  if (failed_) ::unlink(tmpPath_.c_str());
  return !failed_;
}

}  // namespace trevum
