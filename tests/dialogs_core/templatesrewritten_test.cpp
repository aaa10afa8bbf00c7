// The shipped templates as the program reads its fixed projects and writes
// them again at exit: every text (the groups' descriptions with their lines)
// keeps its bytes.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <source_location>
#include <string>
#include <vector>

#include "model/genfilter.h"
#include "model/grammar.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/common/componentfixture.h"
#include "tests/common/globalsguard.h"
#include "tools/templates/templates.h"

namespace trevum::testing {
namespace {

std::string shippedTemplatesPath(std::source_location at = std::source_location::current()) {
  const std::string here = at.file_name();
  return here.substr(0, here.rfind("/tests/")) + "/resources/" + TEMPLATES_PROJECT_FILE;
}

// Every multi-line text of a file: the bytes from its key line's end to its
// end marker.
std::vector<std::string> textsOf(const std::string& bytes) {
  std::vector<std::string> texts;
  for (std::size_t end = bytes.find(END_OF_STRING); end != std::string::npos;
       end = bytes.find(END_OF_STRING, end + 1)) {
    const std::size_t key = bytes.rfind("=\r\n", end);
    texts.push_back(key == std::string::npos ? std::string() : bytes.substr(key, end - key));
  }
  return texts;
}

TEST(ShippedTemplatesRewritten, ReadAndWrittenAgainTheirTextsKeepTheirBytes) {
  GlobalsGuard globals;
  TestProject<RecordingMainForm> tp;
  tp.p->activate();
  std::string shipped;
  ASSERT_TRUE(TextFile::loadBytes(shippedTemplatesPath(), shipped));
  auto in = TextFile::memoryReader(shipped);
  std::string line;
  ASSERT_TRUE(in->readLine(line));
  ScriptedMessageBoxes boxes;
  tp.p->load(*in);
  for (const auto& c : boxes.calls()) ADD_FAILURE() << c.caption << ": " << c.text;
  auto out = TextFile::memoryWriter();
  tp.p->save(*out);
  const std::vector<std::string> before = textsOf(shipped), after = textsOf(out->contents());
  // The groups' descriptions have lines of their own.
  ASSERT_GT(std::count_if(before.begin(), before.end(), [](const std::string& t) { return t.size() > 40; }), 10);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
}

}  // namespace
}  // namespace trevum::testing
