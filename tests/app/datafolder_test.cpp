// The data folder and the program files in it: one running copy writes
// them; one that could not be read is named at start and never written over
// without a copy kept; a kept copy is never written over.
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/componentarray.h"
#include "model/genfilter.h"
#include "platform/folderlock.h"
#include "platform/msgbox.h"
#include "tests/common/lockingchild.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

constexpr const char* IN_USE = "Data folder in use";
constexpr const char* PROGRAM_FILES = "Program files";
constexpr const char* CLOSING = "Closing...";

std::vector<MessageBoxCall> boxesCaptioned(const std::vector<MessageBoxCall>& calls, const std::string& caption) {
  std::vector<MessageBoxCall> found;
  for (const MessageBoxCall& c : calls)
    if (c.caption == caption) found.push_back(c);
  return found;
}

// The start's box about the program files, once the event loop has run.
std::optional<MessageBoxCall> programFilesBox(const std::vector<MessageBoxCall>& calls) {
  if (!QTest::qWaitFor([&] { return !boxesCaptioned(calls, PROGRAM_FILES).empty(); }, 10000)) return std::nullopt;
  const auto found = boxesCaptioned(calls, PROGRAM_FILES);
  return found.empty() ? std::nullopt : std::optional(found.front());
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// A second copy started on a data folder that a running copy holds says so
// and leaves every file there as the other copy wrote it, the scratch pad
// it changed included. A holder that was killed, as a crash ends it, holds
// nothing: the next start owns the folder and writes at exit.
TEST(DataFolder, ACopyStartedWhileAnotherRunsWritesNoProgramFiles) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<void>(const std::string& folder)> hold;
    bool busy;
  };
  const Case cases[] = {
      {"a running copy", [](const std::string& f) { return std::make_shared<FolderLock>(f); }, true},
      {"a running copy in another process",
       [](const std::string& f) {
         auto child = std::make_shared<test::LockingChild>(f);
         EXPECT_EQ(child->state(), FolderLock::State::held);
         return child;
       },
       true},
      {"a copy that crashed",
       [](const std::string& f) {
         test::LockingChild child(f);
         EXPECT_EQ(child.state(), FolderLock::State::held);
         child.kill();
         return std::shared_ptr<void>();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellEnv env;
    const std::string folder = env.dataFolder();
    {
      ScriptedMessageBoxes boxes;
      TTrevumMainForm first;
      first.projectAt(2)->author = "first";
      first.projectAt(2)->modified = true;
    }
    const auto written = ShellEnv::folderFiles(folder);
    std::shared_ptr<void> holder = c.hold(folder);
    ScriptedMessageBoxes boxes;
    {
      TTrevumMainForm second;
      EXPECT_EQ(second.writesProgramFiles(), !c.busy);
      second.projectAt(2)->author = "second";
      second.projectAt(2)->modified = true;
      second.addRecentFile(env.dataFile("elsewhere.qel"));
    }
    const auto inUse = boxesCaptioned(boxes.calls(), IN_USE);
    EXPECT_TRUE(boxesCaptioned(boxes.calls(), CLOSING).empty());
    if (!c.busy) {
      EXPECT_TRUE(inUse.empty());
      EXPECT_NE(ShellEnv::read(env.dataFile("Trevum_scratch_pad.qel")).find("second"), std::string::npos);
      continue;
    }
    ASSERT_EQ(inUse.size(), 1u);
    EXPECT_EQ(inUse[0].flags & 0xf0, unsigned(MB_ICONWARNING));
    EXPECT_NE(inUse[0].text.find("The data folder\n" + folder +
                                 "\nis in use by another running copy of Trevum.\n\nThis copy will not save "
                                 "its program files (the templates"),
              std::string::npos)
        << inUse[0].text;
    EXPECT_EQ(ShellEnv::folderFiles(folder), written);
    // Once the other copy has ended, the next start owns the folder.
    holder.reset();
    boxes.clear();
    {
      TTrevumMainForm third;
      EXPECT_TRUE(third.writesProgramFiles());
      EXPECT_EQ(third.projectAt(2)->author, "first");
      third.projectAt(2)->author = "third";
      third.projectAt(2)->modified = true;
    }
    EXPECT_TRUE(boxesCaptioned(boxes.calls(), IN_USE).empty());
    EXPECT_NE(ShellEnv::read(env.dataFile("Trevum_scratch_pad.qel")).find("third"), std::string::npos);
  }
}

// A data folder that cannot be locked is said so at start with the reason
// (here the lock's name taken by a folder); the copy still works and writes
// its files at exit, being the only one the user knows of.
TEST(DataFolder, AFolderThatCannotBeLockedIsToldWithTheReason) {
  ShellEnv env;
  const std::string folder = env.dataFolder();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + FolderLock::FILE_NAME)));
  ScriptedMessageBoxes boxes;
  {
    TTrevumMainForm form;
    EXPECT_TRUE(form.writesProgramFiles());
    form.projectAt(2)->author = "unlocked";
    form.projectAt(2)->modified = true;
  }
  EXPECT_TRUE(boxesCaptioned(boxes.calls(), IN_USE).empty());
  const auto told = boxesCaptioned(boxes.calls(), "Data folder not locked");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].flags & 0xf0, unsigned(MB_ICONWARNING));
  EXPECT_EQ(told[0].text.rfind("The data folder\n" + folder + "\ncould not be locked: " + std::strerror(EISDIR) + ".\n\n", 0),
            0u)
      << told[0].text;
  EXPECT_NE(ShellEnv::read(env.dataFile("Trevum_scratch_pad.qel")).find("unlocked"), std::string::npos);
}

// A program file there at start that may not be read (no permission at all,
// or write-only, which root could read but nobody is allowed to) is named in
// the start's box. At exit it is never taken for empty: a fixed project's
// file stays as it is unless its project was changed; any other is written
// only after a copy of it was kept, which needs it readable, so the exit's
// box names it with Retry until its permissions are set right.
TEST(DataFolder, AProgramFileThatCannotBeReadIsNamedAndNotWrittenOver) {
  struct Case {
    const char* name;
    int fixed;  // the fixed project's index, -1 for the other files
    const char* header;  // how the file written at exit begins
  };
  const Case cases[] = {
      {"Trevum_user_templates.qel", 1, "GenFilter\r\n{\r\n"},
      {"Trevum_netoptsettings.qel", -1, "NetOptSettings\r\n"},
      {"Trevum_snapshot.qel", -1, "SnapShot\r\n"},
      {"Trevum_init.qel", -1, "release="},
  };
  const std::string unread = "not read\r\n";
  for (const Case& c : cases) {
    for (mode_t mode : {mode_t(0000), mode_t(0200)}) {
      SCOPED_TRACE(std::string(c.name) + (mode ? ", write-only" : ", no permission"));
      ShellEnv env;
      const std::string path = env.dataFile(c.name);
      ShellEnv::write(path, unread);
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);

      // Nothing changed, nobody answers: the file stays as it was.
      {
        ScriptedMessageBoxes boxes;
        {
          TTrevumMainForm form;
          const auto box = programFilesBox(boxes.calls());
          ASSERT_TRUE(box);
          EXPECT_EQ(box->flags & 0xf0, unsigned(MB_ICONWARNING));
          EXPECT_NE(box->text.find("\n\n" + path + "\nThe file could not be read: " + std::strerror(EACCES) + "."),
                    std::string::npos)
              << box->text;
          EXPECT_NE(box->text.find("written at exit only after a copy of it was kept beside it as \"<name>.damaged\""),
                    std::string::npos);
          if (c.fixed >= 0) {
            EXPECT_EQ(form.projectAt(c.fixed)->components->all.count, 0);
          }
        }
        const auto closing = boxesCaptioned(boxes.calls(), CLOSING);
        if (c.fixed >= 0) {
          EXPECT_TRUE(closing.empty());
        } else {
          ASSERT_EQ(closing.size(), 1u);
          EXPECT_EQ(closing[0].answer, IDCANCEL);
          EXPECT_NE(closing[0].text.find("\n" + path + ": " + std::strerror(EACCES) + "\n"), std::string::npos)
              << closing[0].text;
          EXPECT_NE(closing[0].text.find("Change the permissions that refused them and press Retry to write them "
                                         "again, or Cancel to quit anyway."),
                    std::string::npos);
          EXPECT_EQ(closing[0].text.find("Make room"), std::string::npos);
        }
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".damaged")));
      }

      // Changed; the user makes the file readable and presses Retry: what
      // it held is kept beside it, then it is written.
      std::vector<MessageBoxCall> calls;
      MessageBoxHandler previous = setMessageBoxHandler([&](const MessageBoxCall& box) {
        calls.push_back(box);
        if (box.caption != CLOSING) return defaultAnswer(box.flags);
        ::chmod(path.c_str(), 0600);
        return boxesCaptioned(calls, CLOSING).size() == 1 ? int(IDRETRY) : int(IDCANCEL);
      });
      {
        TTrevumMainForm form;
        if (c.fixed >= 0) form.projectAt(c.fixed)->modified = true;
      }
      setMessageBoxHandler(std::move(previous));
      const auto closing = boxesCaptioned(calls, CLOSING);
      ASSERT_EQ(closing.size(), 1u);
      EXPECT_NE(closing[0].text.find("\n" + path + ": " + std::strerror(EACCES) + "\n"), std::string::npos)
          << closing[0].text;
      EXPECT_EQ(ShellEnv::read(path + ".damaged"), unread);
      EXPECT_EQ(ShellEnv::read(path).rfind(c.header, 0), 0u) << ShellEnv::read(path);
    }
  }
}

// However many damaged copies a file already has, the next one takes a new
// name: the 999th is not written over.
TEST(DataFolder, AKeptCopyIsNeverWrittenOver) {
  ShellEnv env;
  const std::string path = env.dataFile("Trevum_scratch_pad.qel");
  const std::string cut = "GenFilter\r\n{\r\n Component 9999\r\n  {\r\n";
  ShellEnv::write(path, cut);
  ShellEnv::write(path + ".damaged", "copy 1");
  for (int i = 2; i <= 999; ++i) ShellEnv::write(path + ".damaged." + std::to_string(i), "copy " + std::to_string(i));
  {
    ScriptedMessageBoxes boxes;
    TTrevumMainForm form;
    ASSERT_NE(form.programFiles.fixedReads[2].cutAtLine, 0u);
    form.projectAt(2)->modified = true;
  }
  EXPECT_EQ(ShellEnv::read(path + ".damaged"), "copy 1");
  EXPECT_EQ(ShellEnv::read(path + ".damaged.999"), "copy 999");
  EXPECT_EQ(ShellEnv::read(path + ".damaged.1000"), cut);
  EXPECT_EQ(ShellEnv::read(path).rfind("GenFilter\r\n{\r\n", 0), 0u);
}

}  // namespace
}  // namespace trevum::testing
