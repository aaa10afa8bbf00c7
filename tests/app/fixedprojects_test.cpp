// The fixed projects' files at start and exit when they are damaged: cut
// short, or naming unit files that are missing, unreadable, empty or cut.
// One box names what was wrong; a cut file is never written over without a
// copy kept; the shipped templates can take the place of cut ones.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acoustics/tsdriver.h"
#include "acoustics/tsspeaker.h"
#include "model/genfilter.h"
#include "model/gensettings.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "tests/app/twowayspeaker.h"

namespace trevum::testing {
namespace {

constexpr const char* FIXED_FILES[3] = {"Trevum_templates.qel", "Trevum_user_templates.qel",
                                        "Trevum_scratch_pad.qel"};
constexpr const char* BOX_CAPTION = "Program files";

// The first `n` lines of a text, each with its line end.
std::string firstLines(const std::string& text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < n && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}
std::size_t lineCount(const std::string& text) {
  return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

// The start's box about the fixed projects, once the event loop has run;
// none when it does not come.
std::optional<MessageBoxCall> startBox(const ScriptedMessageBoxes& boxes) {
  auto find = [&]() -> std::optional<MessageBoxCall> {
    for (const MessageBoxCall& c : boxes.calls())
      if (c.caption == BOX_CAPTION) return c;
    return std::nullopt;
  };
  return QTest::qWaitFor([&] { return find().has_value(); }, 10000) ? find() : std::nullopt;
}

// A two-way speaker as a project file's text, its woofer and tweeter each
// in a unit file of the data folder's "units/".
struct SpeakerFiles {
  ShellEnv env;
  std::string project, woofer, wooferPath, tweeterPath;

  void make() {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(env.dataFile("units"))));
    wooferPath = env.dataFile("units/woofer.unt");
    tweeterPath = env.dataFile("units/tweeter.unt");
    TwoWaySpeaker speaker;
    ASSERT_NO_FATAL_FAILURE(speaker.make(50));
    ASSERT_EQ(speaker.links.size(), 2u);
    TTSSpeaker& w = *speaker.links[0].second->current;
    w.param(TTSSpeaker::RE).val = 5.5;
    w.param(TTSSpeaker::FS).val = 31;
    ASSERT_EQ(w.saveUnt(wooferPath), 0);
    ASSERT_EQ(speaker.links[1].second->current->saveUnt(tweeterPath), 0);
    woofer = ShellEnv::read(wooferPath);
    auto f = TextFile::memoryWriter();
    speaker.tp.p->save(*f);
    project = f->contents();
  }
  // The woofer as a project read holds it.
  static const TTSSpeaker* wooferOf(const TGenFilter& p) {
    for (TComponentBase* c : p.components->all)
      if (auto* d = dynamic_cast<TTSDriverComponent*>(c);
          d && d->current && d->current->fileName.find("woofer") != std::string::npos)
        return d->current;
    return nullptr;
  }
};

// The speaker as one of the fixed projects' files.
struct DamagedFixedProject : ::testing::TestWithParam<int>, SpeakerFiles {
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(make()); }
  std::string file() const { return env.dataFile(FIXED_FILES[GetParam()]); }
  TGenFilter* fixed(TTrevumMainForm& form) const { return form.projectAt(GetParam()); }
};

// Cut at several points: the box names the file and the line where reading
// stopped. Unchanged, the file stays as it was; changed, it is kept beside
// as ".damaged" first and then written whole.
TEST_P(DamagedFixedProject, ACutFileIsNamedAndNotWrittenOverWithoutACopy) {
  const std::size_t lines = lineCount(project);
  for (std::size_t n : {std::size_t(2), lines / 4, lines / 2, lines - 1}) {
    for (bool changed : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + " of " + std::to_string(lines) + " lines" + (changed ? ", changed" : ""));
      const std::string cut = firstLines(project, n);
      ShellEnv::write(file(), cut);
      QFile::remove(QString::fromStdString(file() + ".damaged"));
      ScriptedMessageBoxes boxes;
      {
        TTrevumMainForm form;
        const std::optional<MessageBoxCall> box = startBox(boxes);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->flags & 0xf0, unsigned(MB_ICONWARNING));
        EXPECT_NE(box->text.find(file() + "\nThe file is damaged: reading stopped at line " + std::to_string(n) + "."),
                  std::string::npos)
            << box->text;
        EXPECT_NE(box->text.find("\"<name>.damaged\""), std::string::npos);
        EXPECT_EQ(form.programFiles.fixedReads[std::size_t(GetParam())].cutAtLine, n);
        if (changed) fixed(form)->modified = true;
      }
      if (!changed) {
        EXPECT_EQ(ShellEnv::read(file()), cut);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file() + ".damaged")));
      } else {
        EXPECT_EQ(ShellEnv::read(file() + ".damaged"), cut);
        const std::string written = ShellEnv::read(file());
        EXPECT_EQ(written.rfind("GenFilter\r\n{\r\n", 0), 0u);
        EXPECT_EQ(written.substr(written.size() - 3), "}\r\n");
      }
    }
  }
  // An earlier copy is never written over.
  EXPECT_EQ(ShellEnv::read(file() + ".damaged"), firstLines(project, lines - 1));
  ShellEnv::write(file(), firstLines(project, 2));
  {
    ScriptedMessageBoxes boxes;
    TTrevumMainForm form;
    ASSERT_TRUE(startBox(boxes));
    fixed(form)->modified = true;
  }
  EXPECT_EQ(ShellEnv::read(file() + ".damaged"), firstLines(project, lines - 1));
  EXPECT_EQ(ShellEnv::read(file() + ".damaged.2"), firstLines(project, 2));
}

// The woofer's unit file missing, unreadable, empty or cut: the box names
// it with what was wrong; the unit holds what was read.
TEST_P(DamagedFixedProject, UnitFilesNotReadWholeAreNamed) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string heading, entry;
    double re, fs;
  };
  const std::string missing = "Unit files missing or unreadable (their units have default values):\n  ";
  const std::string notWhole =
      "Unit files not read whole (their units hold what was read, the rest are default values):\n  ";
  const Case cases[] = {
      {"missing", [&] { QFile::remove(QString::fromStdString(wooferPath)); }, missing, wooferPath, 8, 50},
      {"unreadable", [&] {
         QFile::remove(QString::fromStdString(wooferPath));
         QDir().mkpath(QString::fromStdString(wooferPath));
       },
       missing, wooferPath, 8, 50},
      {"empty", [&] { ShellEnv::write(wooferPath, ""); }, notWhole, wooferPath + ": empty, not a unit file", 8, 50},
      {"cut", [&] { ShellEnv::write(wooferPath, woofer.substr(0, woofer.find("  fs.val"))); }, notWhole,
       wooferPath + ": cut short (no closing \" }\"); no value for fs, Qms, Qes, Qts, Rms, Mmd, Mms, Cms, Vas, Sd, "
                    "Bl, Pmax, Xmax, hg, lvc",
       5.5, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(QString::fromStdString(wooferPath)).removeRecursively();
    ShellEnv::write(wooferPath, woofer);
    ShellEnv::write(file(), project);
    c.damage();
    ScriptedMessageBoxes boxes;
    {
      TTrevumMainForm form;
      const std::optional<MessageBoxCall> box = startBox(boxes);
      ASSERT_TRUE(box);
      EXPECT_NE(box->text.find("\n\n" + file() + "\n" + c.heading + c.entry), std::string::npos) << box->text;
      // Only the woofer.
      EXPECT_EQ(box->text.find("tweeter"), std::string::npos);
      EXPECT_EQ(box->text.find("reading stopped"), std::string::npos);
      const TTSSpeaker* u = wooferOf(*fixed(form));
      ASSERT_NE(u, nullptr);
      EXPECT_EQ(u->value(TTSSpeaker::RE), c.re);
      EXPECT_EQ(u->value(TTSSpeaker::FS), c.fs);
      // Nothing lingers for the next project file read.
      EXPECT_TRUE(form.missingFiles.empty());
      EXPECT_TRUE(form.damagedFiles.empty());
      EXPECT_FALSE(form.collectMissing);
    }
    // The project file itself was whole: written back, naming the same unit.
    EXPECT_NE(ShellEnv::read(file()).find("driver unit=\r\n" + wooferPath + "\r\n"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file() + ".damaged")));
  }
}

// File > Open of a project whose unit files are empty or cut: one box names
// them with what they lacked; only a file not found goes to the
// missing-files window.
TEST(FixedProjects, OpenNamesTheUnitFilesNotReadWhole) {
  SpeakerFiles files;
  ASSERT_NO_FATAL_FAILURE(files.make());
  const std::string &woofer = files.woofer, &wooferPath = files.wooferPath, &tweeterPath = files.tweeterPath;
  const std::string user = files.env.dataFile("units/user.qel");
  ShellEnv::write(user, files.project);
  ShellEnv::write(wooferPath, woofer.substr(0, woofer.find("  fs.val")));
  ShellEnv::write(tweeterPath, "");
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  TTrevumMainForm form;
  dialogs.queueFile(user);
  form.projOpenMenuClick();
  ASSERT_EQ(boxes.calls().size(), 2u);  // the start without audio, then this
  EXPECT_EQ(boxes.calls()[1].caption, "Open project");
  EXPECT_EQ(boxes.calls()[1].text,
            "Some unit files of the project were not read whole:\nUnit files not read whole (their units hold what "
            "was read, the rest are default values):\n  " +
                wooferPath +
                ": cut short (no closing \" }\"); no value for fs, Qms, Qes, Qts, Rms, Mmd, Mms, Cms, Vas, Sd, Bl, "
                "Pmax, Xmax, hg, lvc\n  " +
                tweeterPath + ": empty, not a unit file");
  EXPECT_TRUE(form.missingFilesWindow.isNull());
  EXPECT_EQ(form.currentProject->fileName, user);
  const TTSSpeaker* u = SpeakerFiles::wooferOf(*form.currentProject);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->value(TTSSpeaker::RE), 5.5);
  EXPECT_TRUE(form.damagedFiles.empty());
}

INSTANTIATE_TEST_SUITE_P(EachFixedProject, DamagedFixedProject, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param == 0 ? "Templates" : i.param == 1 ? "UserTemplates" : "ScratchPad");
                         });

// A folder of shipped files standing for resources/ beside the program.
struct ShippedFolder {
  QTemporaryDir dir;
  ShippedFolder() { TGenSettings::shippedFolder = dir.path().toStdString(); }
  ~ShippedFolder() { TGenSettings::shippedFolder.clear(); }
  std::string file(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
};

// Shipped templates whose driver names its unit file without a folder.
void writeShippedTemplates(const ShippedFolder& shipped, double re) {
  TwoWaySpeaker speaker;
  ASSERT_NO_FATAL_FAILURE(speaker.make(50));
  TTSSpeaker& w = *speaker.links[0].second->current;
  w.param(TTSSpeaker::RE).val = re;
  ASSERT_EQ(w.saveUnt(shipped.file("Trevum_template_woofer.unt")), 0);
  w.fileName = "Trevum_template_woofer.unt";
  speaker.links[1].second->current->fileName = "*.unt";
  speaker.tp.p->nickName = "Templates";
  auto f = TextFile::openWrite(shipped.file("Trevum_templates.qel"));
  ASSERT_TRUE(f);
  speaker.tp.p->save(*f);
  ASSERT_TRUE(f->close());
}

// At the first start the shipped unit goes into the data folder and the
// templates read it there; one the user already has there is kept. The
// shipped file is never written.
TEST(FixedProjects, TheFirstStartCopiesTheShippedUnitAndTheTemplatesNameTheCopy) {
  ShippedFolder shipped;
  ASSERT_NO_FATAL_FAILURE(writeShippedTemplates(shipped, 6.25));
  const std::string shippedUnit = ShellEnv::read(shipped.file("Trevum_template_woofer.unt"));
  ShellEnv env;
  const std::string copy = env.dataFile("Trevum_template_woofer.unt");
  {
    ScriptedMessageBoxes boxes;
    TTrevumMainForm form;
    EXPECT_EQ(ShellEnv::read(copy), shippedUnit);
    bool found = false;
    for (TComponentBase* c : form.projects->components->all)
      if (auto* d = dynamic_cast<TTSDriverComponent*>(c); d && d->current->fileName == copy) {
        found = true;
        EXPECT_EQ(d->current->value(TTSSpeaker::RE), 6.25);
      }
    EXPECT_TRUE(found);
    EXPECT_TRUE(TGenSettings::isProgramFile(shipped.file("Trevum_template_woofer.unt")));
    EXPECT_FALSE(TGenSettings::isProgramFile(copy));
    for (const auto& r : form.programFiles.fixedReads) EXPECT_TRUE(r.whole()) << r.path;
  }
  // Written at exit, the templates name the data folder's copy.
  EXPECT_NE(ShellEnv::read(env.dataFile("Trevum_templates.qel")).find("driver unit=\r\n" + copy + "\r\n"),
            std::string::npos);
  EXPECT_EQ(ShellEnv::read(shipped.file("Trevum_template_woofer.unt")), shippedUnit);

  // The user's own copy, edited, stays when the templates are started afresh.
  QFile::remove(QString::fromStdString(env.dataFile("Trevum_templates.qel")));
  const std::string re = "  Re.val=6.250000000e+00";
  ASSERT_NE(shippedUnit.find(re), std::string::npos);
  ShellEnv::write(copy, std::string(shippedUnit).replace(shippedUnit.find(re), re.size(), "  Re.val=7.750000000e+00"));
  TTrevumMainForm again;
  for (TComponentBase* c : again.projects->components->all) {
    if (auto* d = dynamic_cast<TTSDriverComponent*>(c); d && d->current->fileName == copy) {
      EXPECT_EQ(d->current->value(TTSSpeaker::RE), 7.75);
    }
  }
}

// Writes the first half of the shipped templates as the data folder's file
// own; returns what it wrote.
std::string writeCutTemplates(const ShippedFolder& shipped, const std::string& own) {
  const std::string whole = ShellEnv::read(shipped.file("Trevum_templates.qel"));
  const std::string cut = firstLines(whole, lineCount(whole) / 2);
  ShellEnv::write(own, cut);
  return cut;
}

// The data folder's templates cut short: the box offers the shipped ones.
// Yes reads them in their place, keeps the cut file as ".damaged" and the
// exit writes the shipped templates into the data folder; No keeps the cut
// file as it is.
TEST(FixedProjects, CutTemplatesCanGiveWayToTheShippedOnes) {
  ShippedFolder shipped;
  ASSERT_NO_FATAL_FAILURE(writeShippedTemplates(shipped, 6.25));
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    ShellEnv env;
    const std::string own = env.dataFile("Trevum_templates.qel");
    const std::string cut = writeCutTemplates(shipped, own);
    int parts = 0;
    {
      ScriptedMessageBoxes boxes;
      boxes.queue(IDOK);  // the start without audio says so first
      boxes.queue(answer);
      TTrevumMainForm form;
      const std::optional<MessageBoxCall> box = startBox(boxes);
      ASSERT_TRUE(box);
      EXPECT_EQ(box->flags & 0xf, unsigned(MB_YESNO));
      EXPECT_NE(box->text.find("Use the templates shipped with the program in place of the damaged ones? The damaged "
                               "file is kept as \"Trevum_templates.qel.damaged\"."),
                std::string::npos)
          << box->text;
      parts = form.projects->components->all.count;
    }
    if (answer == IDNO) {
      EXPECT_EQ(ShellEnv::read(own), cut);
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(own + ".damaged")));
      continue;
    }
    EXPECT_EQ(ShellEnv::read(own + ".damaged"), cut);
    ScriptedMessageBoxes boxes;
    TTrevumMainForm again;
    EXPECT_EQ(again.projects->components->all.count, parts);
    EXPECT_TRUE(again.programFiles.fixedReads[0].whole());
    EXPECT_EQ(again.programFiles.fixedReads[0].path, own);
  }
}

// The cut file made unreadable while the question is open: the box that
// follows names the file it could not read, and the templates stay as read.
TEST(FixedProjects, AnUnreadableCutFileIsNamedWhenTheShippedOnesCannotTakeItsPlace) {
  ShippedFolder shipped;
  ASSERT_NO_FATAL_FAILURE(writeShippedTemplates(shipped, 6.25));
  ShellEnv env;
  const std::string own = env.dataFile("Trevum_templates.qel");
  writeCutTemplates(shipped, own);
  std::vector<MessageBoxCall> calls;
  const MessageBoxHandler previous = setMessageBoxHandler([&](const MessageBoxCall& c) -> int {
    calls.push_back(c);
    if (c.text.find("Use the templates shipped") == std::string::npos) return defaultAnswer(c.flags);
    QFile::setPermissions(QString::fromStdString(own), {});
    return IDYES;
  });
  auto refused = [&] {
    return std::find_if(calls.begin(), calls.end(), [](const MessageBoxCall& c) {
      return c.text.find("The templates stay as they were read.") != std::string::npos;
    });
  };
  {
    TTrevumMainForm form;
    EXPECT_TRUE(QTest::qWaitFor([&] { return refused() != calls.end(); }, 10000));
    EXPECT_FALSE(form.programFiles.fixedReads[0].whole());
  }
  setMessageBoxHandler(previous);
  QFile::setPermissions(QString::fromStdString(own), QFile::ReadOwner | QFile::WriteOwner);
  const auto refusal = refused();
  ASSERT_NE(refusal, calls.end());
  EXPECT_EQ(refusal->text.rfind("Could not read the damaged templates again:\n" + own + "\n", 0), 0u) << refusal->text;
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(own + ".damaged")));
}

}  // namespace
}  // namespace trevum::testing
