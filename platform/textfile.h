#pragma once
// The one text-file type behind every save and load.
// Writing: every "\n" goes out as CR LF; a file on disk is written beside its
// target and renamed over it only by a successful close(), so a failed save
// never destroys the old file. A symbolic link is followed, so the file it
// names is replaced and the link stays. Reading: whole lines of any length,
// CR dropped.
// A memory variant serves copies that only pass data inside the program.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/numtext.h"

namespace trevum {

class TextFile {
 public:
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Null when the path is not a regular file that can be read; a file whose
  // permissions let nobody read it counts as unreadable also for root.
  static std::unique_ptr<TextFile> openRead(const std::string& path);
  // Null when the temporary file beside the target cannot be created, or when
  // the target exists and is no regular file or is read-only.
  static std::unique_ptr<TextFile> openWrite(const std::string& path);
  // A whole binary file through the same path: bytes as they are, no line
  // ends changed. save: false when anything failed (the target is then left
  // untouched); load: false when the path is no regular file that can be read.
  static bool saveBytes(const std::string& path, std::string_view bytes);
  static bool loadBytes(const std::string& path, std::string& bytes);
  static std::unique_ptr<TextFile> memoryReader(std::string content);
  static std::unique_ptr<TextFile> memoryWriter();

  // Reads the next line without its line end (CR characters removed).
  // False at the end of the file, when no line is left.
  bool readLine(std::string& line);
  bool atEnd();
  // How many lines readLine has returned: where a reader stopped, for messages.
  std::size_t lineNumber() const { return lines_; }
  // How many CR characters stood right before the end of the last line read:
  // 2 for an inner line of a text this writer wrote (CR CR LF), 1 for a plain
  // CR LF line, 0 for a bare LF.
  std::size_t lineEndCrs() const { return endCrs_; }

  // Writes text; each LF becomes CR LF.
  void write(std::string_view text);
  // Writes bytes unchanged.
  void writeBytes(std::string_view bytes);
  template <class... A>
  void print(std::string_view fmt, const A&... a) {
    write(cformat(fmt, a...));
  }
  // Writes fmt with its arguments and a line end.
  template <class... A>
  void line(std::string_view fmt, const A&... a) {
    write(cformat(fmt, a...));
    write("\n");
  }

  // Finishes the file: a disk writer flushes, syncs and renames over the
  // target. False when anything failed (the target is then left untouched),
  // with errno set to the first failure's.
  bool close();
  bool failed() const { return failed_; }

  // The text written so far (memory writer) or given (memory reader).
  const std::string& contents() const { return mem_; }
  const std::string& path() const { return path_; }

 private:
  TextFile() = default;
  bool fill();
  bool nextLine(std::string& line);
  void fail();  // keeps the first failure's errno

  std::FILE* fp_ = nullptr;
  std::unique_ptr<char[]> writeBuffer_;  // fp_'s, outlives it
  bool writing_ = false;
  bool memory_ = false;
  bool failed_ = false;
  int error_ = 0;
  bool closed_ = false;
  std::string path_;
  std::string target_;  // path_ with its symbolic links followed (writer)
  std::string tmpPath_;
  std::string mem_;
  std::size_t memPos_ = 0;
  std::string buf_;
  std::size_t bufPos_ = 0;
  bool eof_ = false;
  std::size_t lines_ = 0;
  std::size_t endCrs_ = 0;
  std::size_t written_ = 0;  // bytes handed to a disk writer
  std::size_t flushed_ = 0;  // of those, how many the disk has been asked to take
};

}  // namespace trevum
