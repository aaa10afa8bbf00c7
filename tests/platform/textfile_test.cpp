#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/textfile.h"

using namespace trevum;
namespace fs = std::filesystem;

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  std::string dir() const { return tmp.path().toStdString(); }
  std::string at(const std::string& name) const { return dir() + "/" + name; }

  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  static std::vector<std::string> readAll(TextFile& f) {
    std::vector<std::string> lines;
    std::string l;
    while (f.readLine(l)) lines.push_back(l);
    return lines;
  }
  // Names in the folder: a save must leave no temporary file behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(dir())) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(TextFileTest, WriterEndsLinesWithCrLfAndReaderGivesTheTextBack) {
  const std::string expected = "Key=3\r\n1.500000000e+00\r\nfirst\r\r\nsecond\r\nlast";
  auto writeSample = [](TextFile& f) {
    f.line("Key=%d", 3);
    f.line("%1.9e", 1.5);
    f.line("%s", "first\r\nsecond");  // an inner CR LF becomes CR CR LF on file
    f.print("%s", "last");
  };

  // Under a decimal-comma locale numbers still go out with a point.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale must be installed";
  auto disk = TextFile::openWrite(at("a.txt"));
  ASSERT_TRUE(disk);
  writeSample(*disk);
  bool closed = disk->close();
  auto mem = TextFile::memoryWriter();
  writeSample(*mem);
  std::setlocale(LC_ALL, saved.c_str());

  EXPECT_TRUE(closed);
  EXPECT_EQ(slurp(at("a.txt")), expected);
  EXPECT_TRUE(mem->close());
  EXPECT_EQ(mem->contents(), expected);

  const Lines lines = {"Key=3", "1.500000000e+00", "first", "second", "last"};
  auto in = TextFile::openRead(at("a.txt"));
  ASSERT_TRUE(in);
  EXPECT_EQ(readAll(*in), lines);
  EXPECT_TRUE(in->atEnd());
  auto back = TextFile::memoryReader(mem->contents());
  EXPECT_EQ(readAll(*back), lines);

  // A multi-line text written with "\n" reads back line for line.
  auto w = TextFile::memoryWriter();
  w->write("one\ntwo\n\nthree\n");
  auto r = TextFile::memoryReader(w->contents());
  EXPECT_EQ(readAll(*r), (Lines{"one", "two", "", "three"}));
}

TEST_F(TextFileTest, ReaderHandlesEveryLineEnd) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},           // LF only reads the same
      {"a\nb", {"a", "b"}},             // last line without a line end
      {"a\r\r\nb\r", {"a", "b"}},       // every CR dropped
      {"x\ry\n", {"xy"}},
      {std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}},
  };
  int k = 0;
  for (const Case& c : cases) {
    std::string path = at("case" + std::to_string(k++));
    put(path, c.bytes);
    auto f = TextFile::openRead(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->atEnd(), c.lines.empty());
    EXPECT_EQ(readAll(*f), c.lines) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(f->atEnd());
    std::string l = "stale";
    EXPECT_FALSE(f->readLine(l));
    EXPECT_EQ(l, "");
    auto m = TextFile::memoryReader(c.bytes);
    EXPECT_EQ(m->atEnd(), c.lines.empty());
    EXPECT_EQ(readAll(*m), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFileTest, LongLinesReadWhole) {
  // A 1 MB line, and a CR LF split across the reader's 64 KiB chunks.
  std::string big(1 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 997) big[i] = char('a' + i % 26);
  std::string edge(65535, 'e');
  std::string bytes = big + "\r\n" + edge + "\r\nend";
  put(at("big.txt"), bytes);
  auto f = TextFile::openRead(at("big.txt"));
  ASSERT_TRUE(f);
  EXPECT_EQ(readAll(*f), (Lines{big, edge, "end"}));

  std::string edge2(65536 * 3 - 1, 'q');  // CR ends a chunk, LF starts the next
  put(at("edge.txt"), "ab\r\n" + edge2.substr(4) + "\r\nz");
  f = TextFile::openRead(at("edge.txt"));
  ASSERT_TRUE(f);
  EXPECT_EQ(readAll(*f), (Lines{"ab", edge2.substr(4), "z"}));
}

// How many CRs ended each line, also where a chunk of the reader ends
// between two of them: a text's inner lines are told apart by it.
TEST_F(TextFileTest, ReaderTellsTheCrsThatEndedEachLine) {
  const std::string first(65535, 'q');  // its CR CR straddles the first chunk's end
  const std::string bytes = first + "\r\r\nx\ry\r\nplain\nlast\r\r";
  put(at("ends.txt"), bytes);
  auto disk = TextFile::openRead(at("ends.txt"));
  ASSERT_TRUE(disk);
  auto memory = TextFile::memoryReader(bytes);
  for (TextFile* f : {disk.get(), memory.get()}) {
    std::vector<std::pair<std::string, std::size_t>> got;
    std::string l;
    while (f->readLine(l)) got.emplace_back(l, f->lineEndCrs());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::size_t>>{{first, 2}, {"xy", 1}, {"plain", 0}, {"last", 2}}));
  }
}

TEST_F(TextFileTest, SaveReplacesTheFileOnlyOnSuccessfulClose) {
  const std::string target = at("project.txt");
  put(target, "old\r\n");
  const auto before = entries();

  {  // dropped without close(): nothing changes, nothing is left behind
    auto w = TextFile::openWrite(target);
    ASSERT_TRUE(w);
    w->line("new");
    EXPECT_EQ(slurp(target), "old\r\n");  // written beside, not over
  }
  EXPECT_EQ(slurp(target), "old\r\n");
  EXPECT_EQ(entries(), before);

  auto w = TextFile::openWrite(target);
  ASSERT_TRUE(w);
  w->line("new");
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(w->failed());
  EXPECT_TRUE(w->close());  // a second close changes nothing
  w->line("late");          // and writing after close is ignored
  w.reset();
  EXPECT_EQ(slurp(target), "new\r\n");
  EXPECT_EQ(entries(), before);
}

// Megabytes in pieces of every size: the file goes to the disk in steps
// while it is written, and comes back byte for byte.
TEST_F(TextFileTest, ALargeFileComesBackWhole) {
  const std::string target = at("large.txt");
  put(target, "old\r\n");
  std::string expected;
  auto w = TextFile::openWrite(target);
  ASSERT_TRUE(w);
  for (int i = 0; expected.size() < 7u * 1024 * 1024; ++i) {
    const std::string piece(std::size_t(i * 7919 % 300000), char('a' + i % 26));
    w->writeBytes(piece);
    w->line("%d", i);
    expected += piece + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(slurp(target), "old\r\n");
  ASSERT_TRUE(w->close());
  EXPECT_EQ(slurp(target), expected);
}

TEST_F(TextFileTest, SaveKeepsTheModeOfTheFileItReplaces) {
  const std::string target = at("private.txt");
  put(target, "old\r\n");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  auto w = TextFile::openWrite(target);
  ASSERT_TRUE(w);
  w->line("new");
  ASSERT_TRUE(w->close());
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TextFileTest, FailedCloseLeavesTheTargetAlone) {
  // The folder disappears while the file is being written.
  fs::create_directory(at("gone"));
  auto w = TextFile::openWrite(at("gone/p.txt"));
  ASSERT_TRUE(w);
  w->line("data");
  fs::remove_all(at("gone"));
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->failed());
  EXPECT_FALSE(fs::exists(at("gone")));

  // No folder to write into: no writer at all.
  EXPECT_FALSE(TextFile::openWrite(at("missing/p.txt")));
  EXPECT_FALSE(TextFile::openWrite(""));
}

TEST_F(TextFileTest, SaveTargets) {
  // Each case prepares the folder and saves to `path`. A save through links
  // replaces the file they name and the links stay; a refused save leaves the
  // old file and no temporary file behind.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* path;
    bool opens;
    bool closes;
    const char* holder;  // the file holding the text afterwards
    const char* text;    // what it holds
    std::vector<const char*> links;
    bool sizeLimit = false;  // written past a file-size limit of 4096 bytes
  };
  auto link = [&](const char* to, const char* name) { ASSERT_EQ(::symlink(to, at(name).c_str()), 0) << name; };
  const std::vector<Case> cases = {
      {"plain file", [&] { put(at("plain.txt"), "old\r\n"); }, "plain.txt", true, true, "plain.txt", "new\r\n", {}},
      {"through a link",
       [&] {
         put(at("real.txt"), "old\r\n");
         link("real.txt", "link.txt");
       },
       "link.txt", true, true, "real.txt", "new\r\n", {"link.txt"}},
      {"through a chain of relative links into another folder",
       [&] {
         fs::create_directory(at("sub"));
         put(at("sub/deep.txt"), "old\r\n");
         link("deep.txt", "sub/l1");
         link("sub/l1", "l2");
       },
       "l2", true, true, "sub/deep.txt", "new\r\n", {"l2", "sub/l1"}},
      {"through a link to a file not yet there", [&] { link("made.txt", "dangling"); }, "dangling", true, true,
       "made.txt", "new\r\n", {"dangling"}},
      {"links in a loop",
       [&] {
         link("loop2", "loop1");
         link("loop1", "loop2");
       },
       "loop1", false, false, nullptr, nullptr, {"loop1", "loop2"}},
      {"read-only file",
       [&] {
         put(at("ro.txt"), "old\r\n");
         ASSERT_EQ(::chmod(at("ro.txt").c_str(), 0444), 0);
       },
       "ro.txt", false, false, "ro.txt", "old\r\n", {}},
      {"link to a read-only file",
       [&] {
         put(at("ro2.txt"), "old\r\n");
         ASSERT_EQ(::chmod(at("ro2.txt").c_str(), 0444), 0);
         link("ro2.txt", "rolink");
       },
       "rolink", false, false, "ro2.txt", "old\r\n", {"rolink"}},
      {"folder",
       [&] {
         fs::create_directory(at("folder"));
         put(at("folder/inner.txt"), "old\r\n");
       },
       "folder", false, false, "folder/inner.txt", "old\r\n", {}},
      {"past a file-size limit", [&] { put(at("full.txt"), "old\r\n"); }, "full.txt", true, false, "full.txt",
       "old\r\n", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The writer must cope with the signal's default action, which ends the program.
    auto oldHandler = std::signal(SIGXFSZ, SIG_DFL);
    if (c.sizeLimit) {
      struct rlimit lim = saved;
      lim.rlim_cur = 4096;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    }
    bool closed = false;
    auto w = TextFile::openWrite(at(c.path));
    EXPECT_EQ(bool(w), c.opens);
    if (w) {
      w->line("new");
      for (int i = 0; c.sizeLimit && i < 2000; ++i) w->line("%d: %s", i, "some text to fill the file");
      closed = w->close();
      // The reason for the user's message is the write's, not the clean-up's.
      const int err = errno;
      if (c.sizeLimit && !closed) {
        EXPECT_EQ(err, EFBIG);
      }
      w.reset();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(closed, c.closes);
    if (c.holder) {
      EXPECT_EQ(slurp(at(c.holder)), c.text);
    }
    for (const char* l : c.links) EXPECT_TRUE(fs::is_symlink(at(l))) << l;
    for (auto& e : fs::recursive_directory_iterator(dir()))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
  struct stat st;
  ASSERT_EQ(::stat(at("ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// Binary files take the same path with their bytes unchanged: line feeds,
// carriage returns and zeros stay as they are, and what cannot be replaced
// is refused as a text save would be.
TEST_F(TextFileTest, WholeBinaryFilesKeepTheirBytes) {
  const std::string bytes("\x60\x00\n\r\n\xff\x00\x0a", 8);
  ASSERT_TRUE(TextFile::saveBytes(at("b.bin"), bytes));
  EXPECT_EQ(slurp(at("b.bin")), bytes);
  std::string back = "old";
  ASSERT_TRUE(TextFile::loadBytes(at("b.bin"), back));
  EXPECT_EQ(back, bytes);
  EXPECT_FALSE(TextFile::loadBytes(at("none.bin"), back));
  EXPECT_FALSE(TextFile::loadBytes(dir(), back));

  ASSERT_EQ(::chmod(at("b.bin").c_str(), 0444), 0);
  EXPECT_FALSE(TextFile::saveBytes(at("b.bin"), "new"));
  EXPECT_EQ(slurp(at("b.bin")), bytes);
  EXPECT_FALSE(TextFile::saveBytes(at("missing/b.bin"), "new"));
}

TEST_F(TextFileTest, OpenReadRefusesWhatIsNotARegularFile) {
  EXPECT_FALSE(TextFile::openRead(at("nothing.txt")));
  EXPECT_FALSE(TextFile::openRead(""));
  EXPECT_FALSE(TextFile::openRead(dir()));

  const std::string fifo = at("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto result = std::async(std::launch::async, [&] { return TextFile::openRead(fifo) != nullptr; });
  if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Release the blocked reader so the test can end, then fail.
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ADD_FAILURE() << "openRead blocked on a FIFO";
    result.wait();
    if (fd >= 0) ::close(fd);
  } else {
    EXPECT_FALSE(result.get());
  }

  // A file whose permissions let nobody read it, even root, who could:
  // never, write-only; one only its owner may read is read.
  put(at("secret.txt"), "x\r\n");
  for (mode_t mode : {0000, 0200, 0222}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(at("secret.txt").c_str(), mode), 0);
    errno = 0;
    EXPECT_FALSE(TextFile::openRead(at("secret.txt")));
    EXPECT_EQ(errno, EACCES);
    std::string bytes;
    EXPECT_FALSE(TextFile::loadBytes(at("secret.txt"), bytes));
  }
  ASSERT_EQ(::chmod(at("secret.txt").c_str(), 0400), 0);
  auto owners = TextFile::openRead(at("secret.txt"));
  ASSERT_TRUE(owners);
  EXPECT_EQ(readAll(*owners), Lines{"x"});
}

TEST_F(TextFileTest, MemoryFilesAndWrongDirections) {
  auto w = TextFile::memoryWriter();
  w->write("a\nb");
  EXPECT_EQ(w->contents(), "a\r\nb");
  std::string l = "x";
  EXPECT_FALSE(w->readLine(l));  // a writer has nothing to read
  EXPECT_TRUE(w->atEnd());

  auto r = TextFile::memoryReader("line\r\n");
  r->write("ignored\n");  // a reader is not written to
  EXPECT_EQ(r->contents(), "line\r\n");
  EXPECT_EQ(readAll(*r), Lines{"line"});
  EXPECT_TRUE(r->close());

  put(at("r.txt"), "q\r\n");
  auto f = TextFile::openRead(at("r.txt"));
  ASSERT_TRUE(f);
  f->write("ignored\n");
  EXPECT_TRUE(f->close());
  EXPECT_EQ(slurp(at("r.txt")), "q\r\n");
}
