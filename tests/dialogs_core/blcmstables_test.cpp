/*
 * Tests the printouts of a speaker model's Bl(x) and Cms(x) tables. setBlTable and setCmsTable
 * read "x value" lines, and the caption and text functions print the tables under the relative and
 * inverse flags. tableLines splits memo text, so a printout can be read back. The relative flags
 * scale by blNominal or cmsNominal.
 */
#include "dialogs/core/blcmstables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevum {
namespace {

using Model = TTSSpeaker::NonLinModel;

TEST(BlCmsTables, BlPrintoutAbsoluteAndRelative) {
  Model m;
  m.blNominal = 6.0;
  m.setBlTable({"2 7.5"});
  EXPECT_EQ(blTableCaption(m), "Bl(x) [N/A]");
  EXPECT_EQ(blTableText(m), "2.00 \t7.500\r\n");

  m.relBl_0 = true;
  m.setBlTable({"0 1", "-5 0.75"});
  // Entries are sorted by x, so x 0 lands at index 1, and its relative 1 is stored as 1 ×
  // blNominal 6.
  EXPECT_EQ(m.blUser[1], 6.0);
  EXPECT_EQ(blTableCaption(m), "Bl(x) rel. Bl @ 0mm");
  EXPECT_EQ(blTableText(m), "-5.00 \t0.750\r\n0.00 \t1.000\r\n");
  EXPECT_EQ(blTableText(Model()), "");
}

// One entry of 1.2 mm/N at 0 mm, shown by each pair of flags.
TEST(BlCmsTables, CmsPrintoutByTheFlags) {
  Model m;
  m.cmsNominal = 0.0015;
  m.setCmsTable({"0 1.2"});
  // Entered in mm/N and stored in m/N.
  EXPECT_EQ(m.cmsUser[0], 1.2 * 0.001);
  struct Case {
    bool rel, inv;
    const char* caption;
    const char* text;
  };
  // From 0.0012 m/N and cmsNominal 0.0015: 1/1.2 = 0.83333 N/mm, 0.0012/0.0015 = 0.8, and
  // 0.0015/0.0012 = 1.25.
  for (const Case& c : {Case{false, false, "Cms(x) [mm/N]", "0.00 \t1.20000\r\n"},
                        Case{false, true, "1/Cms(x) [N/mm]", "0.00 \t0.83333\r\n"},
                        Case{true, false, "Cms(x) rel. Cms @ 0mm", "0.00 \t0.8000\r\n"},
                        Case{true, true, "1/Cms(x) rel. 1/Cms @ 0mm", "0.00 \t1.2500\r\n"}}) {
    SCOPED_TRACE(c.caption);
    m.relCms_0 = c.rel;
    m.invCms = c.inv;
    EXPECT_EQ(cmsTableCaption(m), c.caption);
    EXPECT_EQ(cmsTableText(m), c.text);
    // Switching a flag shows the table differently; the table stays.
    EXPECT_EQ(m.cmsUser[0], 1.2 * 0.001);
  }
}

// A printout typed back under the same flags gives the same table, when
// its values are exact at the printed precision.
TEST(BlCmsTables, PrintoutTypedBackGivesTheSameTable) {
  // Bits 1, 2 and 4 set relBl_0, relCms_0 and invCms, which covers all eight combinations.
  for (int flags = 0; flags < 8; ++flags) {
    SCOPED_TRACE(flags);
    Model m;
    m.blNominal = 8;
    m.cmsNominal = 1e-3;
    m.relBl_0 = flags & 1;
    m.relCms_0 = flags & 2;
    m.invCms = flags & 4;
    // Entered in absolute units first.
    Model entry;
    entry.setBlTable({"-10 4", "-2.5 7", "0 8", "2.5 6", "10 2"});
    entry.setCmsTable({"-8 0.5", "0 1", "4 0.8", "8 0.4"});
    // Only the table fields are copied, so m keeps its own flags and nominals for the printout.
    m.n_Bl_user = entry.n_Bl_user;
    m.xBl = entry.xBl;
    m.blUser = entry.blUser;
    m.n_Cms_user = entry.n_Cms_user;
    m.xCms = entry.xCms;
    m.cmsUser = entry.cmsUser;

    // back parses under m's flags and nominals; x must come back exactly, and values only within
    // double rounding.
    Model back = m;
    back.setBlTable(tableLines(blTableText(m)));
    back.setCmsTable(tableLines(cmsTableText(m)));
    ASSERT_EQ(back.n_Bl_user, m.n_Bl_user);
    ASSERT_EQ(back.n_Cms_user, m.n_Cms_user);
    for (int i = 0; i < m.n_Bl_user; ++i) {
      EXPECT_EQ(back.xBl[std::size_t(i)], m.xBl[std::size_t(i)]);
      EXPECT_DOUBLE_EQ(back.blUser[std::size_t(i)], m.blUser[std::size_t(i)]);
    }
    for (int i = 0; i < m.n_Cms_user; ++i) {
      EXPECT_EQ(back.xCms[std::size_t(i)], m.xCms[std::size_t(i)]);
      EXPECT_DOUBLE_EQ(back.cmsUser[std::size_t(i)], m.cmsUser[std::size_t(i)]);
    }
  }
}

TEST(BlCmsTables, MemoTextSplitsIntoLines) {
  // CR LF and a bare LF both end a line, and a last fragment without an ending is kept.
  EXPECT_EQ(tableLines("1 2\r\n3 4\n\r\n5"), (std::vector<std::string>{"1 2", "3 4", "", "5"}));
  EXPECT_TRUE(tableLines("").empty());
}

}  // namespace
}  // namespace trevum
