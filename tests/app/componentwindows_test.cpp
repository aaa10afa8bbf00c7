// A component's click that asks for a window no library registered: the
// request is recorded and nothing opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/passive.h"
#include "tests/common/shellfixture.h"

namespace trevum::testing {
namespace {

TEST(ComponentWindows, ConfigurationWindowsStayUnregistered) {
  ShellEnv env;
  TTrevumMainForm form;
  TGenFilter* p = form.currentProject;
  auto* r = static_cast<TPassiveComponent*>(createComponent(COMP_RESISTOR, p));
  p->components->append(r);
  p->rebuildNetwork();
  p->editMode = false;
  const TRect b = r->bounds;
  ASSERT_TRUE(r->rightClick(nullptr, (b.left + b.right) / 2, (b.top + b.bottom) / 2));
  EXPECT_EQ(form.missingWindows, std::vector<std::string>{"TResConfig"});
  EXPECT_EQ(form.openComponentDialog, nullptr);
}

}  // namespace
}  // namespace trevum::testing
