#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/audiothread.h"

namespace trevum {

namespace {
constexpr std::size_t WRITE_BUFFER = 256 * 1024;
constexpr std::size_t WRITEBACK_STEP = 2 * 1024 * 1024;
}  // namespace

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
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  // A file that grants nobody read permission is refused even for root, as
  // one that grants nobody write permission is for saving: what the program
  // could not read it must not take for empty.
  const bool readable = known && (st.st_mode & 0444) != 0;
  if (!known || !S_ISREG(st.st_mode) || !readable) {
    // errno tells the caller why, for its message.
    const int why = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? ENODEV : EACCES;
    ::close(fd);
    errno = why;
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

namespace {

// The file a save replaces: symbolic links followed to the file they name,
// which need not exist yet. Empty when the links loop or cannot be read.
std::string saveTarget(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char to[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), to, sizeof to);
    if (n <= 0 || n >= ssize_t(sizeof to)) return {};
    std::string next(to, std::size_t(n));
    // A relative link is relative to the folder that holds it.
    std::size_t slash = p.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = p.substr(0, slash + 1) + next;
    p = std::move(next);
  }
  return {};
}

// A file the user made read-only stays: refused where an ordinary open for
// writing would be refused, and, so that a privileged user keeps it as well,
// when it grants nobody write permission.
bool mayReplace(const std::string& target, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return false;
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// Past the file-size limit the kernel raises SIGXFSZ, which by default ends
// the program in the middle of a save. Ignored, the write fails instead and
// the save is refused like one onto a full disk. A handler installed by
// someone else is left alone.
void ignoreFileSizeSignal() {
  struct sigaction old {};
  if (::sigaction(SIGXFSZ, nullptr, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace

std::unique_ptr<TextFile> TextFile::openWrite(const std::string& path) {
  TAudioThreadMark::note(TAudioBreach::fileAccess);
  if (path.empty()) return nullptr;
  ignoreFileSizeSignal();
  thread_local std::mt19937 rng{std::random_device{}()};
  std::string target = saveTarget(path);
  if (target.empty()) return nullptr;
  struct stat st;
  bool replaces = ::stat(target.c_str(), &st) == 0;
  // Only a regular file is replaced; a folder, device or pipe never is.
  // errno tells the caller why, for the user's message.
  if (replaces && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return nullptr;
  }
  if (replaces && !mayReplace(target, st)) {
    errno = EACCES;
    return nullptr;
  }
  std::unique_ptr<TextFile> f(new TextFile);
  f->writing_ = true;
  f->path_ = path;
  f->target_ = target;
  for (int attempt = 0; attempt < 8 && !f->fp_; ++attempt) {
    f->tmpPath_ = target + ".tmp" + std::to_string(rng() % 1000000);
    int fd = ::open(f->tmpPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    // A replaced file keeps its permissions.
    if (replaces) ::fchmod(fd, st.st_mode & 07777);
    f->fp_ = ::fdopen(fd, "wb");
    if (!f->fp_) {
      ::close(fd);
      ::unlink(f->tmpPath_.c_str());
      break;
    }
    // Large blocks in few system calls. The C library takes the size only
    // with a buffer of ours: given none, it keeps its 4 kB one.
    f->writeBuffer_ = std::make_unique_for_overwrite<char[]>(WRITE_BUFFER);
    std::setvbuf(f->fp_, f->writeBuffer_.get(), _IOFBF, WRITE_BUFFER);
  }
  if (!f->fp_) {
    const int err = errno;
    f.reset();
    errno = err;
    return nullptr;
  }
  return f;
}

bool TextFile::saveBytes(const std::string& path, std::string_view bytes) {
  auto f = openWrite(path);
  if (!f) return false;
  f->writeBytes(bytes);
  return f->close();
}

bool TextFile::loadBytes(const std::string& path, std::string& bytes) {
  auto f = openRead(path);
  if (!f) return false;
  bytes.clear();
  char chunk[65536];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, f->fp_)) bytes.append(chunk, n);
  return !std::ferror(f->fp_);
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
// Appends text[from, to) to line without its CR characters; crs counts the
// CRs that end what the line's raw bytes so far.
void appendWithoutCr(std::string& line, const std::string& text, std::size_t from, std::size_t to,
                     std::size_t& crs) {
  std::size_t tail = to;
  while (tail > from && text[tail - 1] == '\r') --tail;
  crs = tail == from ? crs + (to - from) : to - tail;
  while (from < to) {
    std::size_t cr = text.find('\r', from);
    std::size_t end = cr == std::string::npos || cr > to ? to : cr;
    line.append(text, from, end - from);
    from = end + 1;
  }
}
}  // namespace

bool TextFile::readLine(std::string& line) {
  const bool got = nextLine(line);
  if (got) ++lines_;
  return got;
}

bool TextFile::nextLine(std::string& line) {
  TAudioThreadMark::note(TAudioBreach::fileAccess);
  line.clear();
  endCrs_ = 0;
  if (writing_) return false;
  if (memory_) {
    if (memPos_ >= mem_.size()) return false;
    std::size_t nl = mem_.find('\n', memPos_);
    std::size_t end = nl == std::string::npos ? mem_.size() : nl;
    appendWithoutCr(line, mem_, memPos_, end, endCrs_);
    memPos_ = nl == std::string::npos ? mem_.size() : nl + 1;
    return true;
  }
  // What has no line end yet moves into the line before the next fill, so a
  // long line is held once and read in linear time.
  bool any = false;
  for (;;) {
    std::size_t nl = buf_.find('\n', bufPos_);
    if (nl != std::string::npos) {
      appendWithoutCr(line, buf_, bufPos_, nl, endCrs_);
      bufPos_ = nl + 1;
      return true;
    }
    if (bufPos_ < buf_.size()) any = true;
    appendWithoutCr(line, buf_, bufPos_, buf_.size(), endCrs_);
    bufPos_ = buf_.size();
    if (!fill()) return any;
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
  std::string out(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), '\0');
  char* o = out.data();
  for (char c : text) {
    if (c == '\n') *o++ = '\r';
    *o++ = c;
  }
  writeBytes(out);
}

void TextFile::writeBytes(std::string_view bytes) {
  TAudioThreadMark::note(TAudioBreach::fileAccess);
  if (!writing_ || closed_) return;
  if (memory_) {
    mem_ += bytes;
    return;
  }
  if (!fp_ || failed_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), fp_) != bytes.size()) {
    fail();
    return;
  }
  written_ += bytes.size();
  // A large file goes to the disk while the rest is still being made, so the
  // sync at close waits only for the last part. Only a head start: close()
  // still flushes and syncs everything and checks both.
  if (written_ - flushed_ >= WRITEBACK_STEP) {
    if (std::fflush(fp_) != 0) {
      fail();
      return;
    }
    ::sync_file_range(fileno(fp_), off_t(flushed_), off_t(written_ - flushed_), SYNC_FILE_RANGE_WRITE);
    flushed_ = written_;
  }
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
  if (std::fflush(fp_) != 0) fail();
  if (!failed_ && ::fsync(fileno(fp_)) != 0) fail();
  if (std::fclose(fp_) != 0) fail();
  fp_ = nullptr;
  if (!failed_ && std::rename(tmpPath_.c_str(), target_.c_str()) != 0) fail();
  if (failed_) {
    ::unlink(tmpPath_.c_str());
    // errno tells the caller why, for the user's message: the first failure's.
    errno = error_;
  }
  return !failed_;
}

void TextFile::fail() {
  if (!failed_) error_ = errno;
  failed_ = true;
}

}  // namespace trevum
