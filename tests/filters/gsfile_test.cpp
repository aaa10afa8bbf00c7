// The block's part of the project file, its report lines and its symbol.
#include <string>
#include <vector>

#include "model/grammar.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {
namespace {

using GsFile = GsFixture;

// Values away from every default, for the section of each type.
void setAwayFromDefaults(TGsComponent& b, int type) {
  // Sets the type and selects its section, then puts values on every analog section, so a reload
  // shows which keys each type writes.
  b.current().gsType = static_cast<signed char>(type);
  b.selectSection();
  b.current().gain.val = 1.25;
  b.current().gain.opt = false;
  // Odd types are stored bypassed.
  b.current().bypass = type % 2 == 1;
  LpHp& l = b.lpHp();
  for (int k = 0; k < 4; ++k) {
    l.current().fc[k]->val = 100.0 * (k + 2);
    l.current().Q[k]->val = 0.5 + k;
  }
  l.current().N = 7;
  l.current().fcMult = 440;
  l.current().useFcMult = true;
  l.optFcMult = true;
  l.current().Q[2]->tolEnable = true;
  b.peakNotch().current().fo.val = 321;
  b.peakNotch().current().K.val = 0.3;
  b.peakNotch().current().Q.maxVal = 7;
  b.boost().current().f.val = 55;
  b.boost().current().K.val = 3.5;
  b.hpLpEQ().current().fp.val = 15;
  b.hpLpEQ().current().Qo.val = 1.1;
  b.allpass1().current().f.val = 640;
}

TEST_F(GsFile, EachAnalogTypeWrittenReadAndWrittenAgainIsTheSame) {
  // Types 0 to 6: saving, loading into a fresh project and saving again must give the same text.
  for (int t = 0; t <= 6; ++t) {
    SCOPED_TRACE(t);
    setAwayFromDefaults(*block, t);
    const std::string text = saved(*block);
    TestProject<GsMainForm> fresh;
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    ASSERT_TRUE(copy);
    // A following component line is added after the block's text.
    loadFrom(*copy, text + " Component 63\r\n");
    EXPECT_EQ(copy->current().gsType, t);
    EXPECT_EQ(copy->section, &copy->sectionAt(static_cast<TGsComponent::ESection>(
                                 t <= 1 ? 0 : t == 2 ? 1 : t <= 4 ? 2 : t == 5 ? 3 : 4)));
    EXPECT_EQ(saved(*copy), text);
  }
}

TEST_F(GsFile, TheBlockPartAsWritten) {
  setType(6);
  block->allpass1().current().f.val = 640;
  const std::string text = saved(*block);
  const std::string part = text.substr(text.find("   {\r\n    gsType="));
  // A type-6 block writes its type as a name between two lines, then bypass, the gain's keys and
  // the allpass's f keys, and nothing of other sections.
  EXPECT_EQ(part, onFile({"   {", "    gsType=", "1st order allpass", "    <##++--ENDOFSTRING--++##> ",
                          "    bypass=0", "    gain.val=1.000000000e+00", "    gain.minVal=1.000000000e-10",
                          "    gain.maxVal=1.000000000e+10", "    gain.opt=1", "    gain.fixed=0",
                          "    gain.tol.enable=0", "    gain.tol.tup=1.000000000e-01",
                          "    gain.tol.tdown=-1.000000000e-01", "    f.val=6.400000000e+02",
                          "    f.minVal=1.000000000e+00", "    f.maxVal=1.000000000e+05", "    f.opt=1",
                          "    f.fixed=0", "    f.tol.enable=0", "    f.tol.tup=1.000000000e-01",
                          "    f.tol.tdown=-1.000000000e-01", "   }", "  }", " }"}));
  setType(0);
  const std::string lp = saved(*block);
  // For type 0 the order comes before fc[1], and the list ends with Q[4] followed by fcMult,
  // useFcMult and optFcMult.
  EXPECT_NE(lp.find("    lpHp.N=3\r\n    fc[1].val="), std::string::npos);
  EXPECT_NE(lp.find("    Q[4].tol.tdown=-1.000000000e-01\r\n    fcMult=1.000000000e+03\r\n    useFcMult=0\r\n"
                    "    optFcMult=0\r\n   }\r\n"),
            std::string::npos);
}

// A type-2 block's text with its type line replaced.
std::string withTypeText(const std::string& text, const std::string& typeText) {
  // The text must come from a type-2 block; otherwise find returns npos and replace throws
  // std::out_of_range.
  const std::string from = "    gsType=\r\nPeak/Notch\r\n";
  std::string t = text;
  t.replace(t.find(from), from.size(), "    gsType=\r\n" + typeText + "\r\n");
  return t;
}

TEST_F(GsFile, TypeTextsAreFoundInTheNamesAndAnUnknownOneKeepsTheType) {
  setAwayFromDefaults(*block, 2);
  const std::string text = saved(*block);
  struct Case {
    std::string text;
    int type;
  } cases[] = {{"filter", 0}, {"", 0}, {"HP", 1}, {"Bass", 4}, {"allpass", 6}, {"Digital FIR", 12},
               {"Nothing like it", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestProject<GsMainForm> fresh;
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    // loadFrom returns the first line after the block, so the reader stops at the block's end.
    EXPECT_EQ(loadFrom(*copy, withTypeText(text, c.text) + " Component 63\r\n"), " Component 63");
    EXPECT_EQ(copy->current().gsType, c.type);
    // The gain is read whatever the type text.
    EXPECT_EQ(copy->current().gain.val, 1.25);
    // The peak's keys reach no other section; every inactive one keeps its defaults.
    EXPECT_EQ(copy->peakNotch().current().fo.val, 1000);
    EXPECT_EQ(copy->lpHp().current().N, 3);
    EXPECT_EQ(copy->allpass1().current().f.val, 1000);
  }
}

TEST_F(GsFile, OrderAndReferenceFrequencyReadWithinWhatTheyIndexAndDivide) {
  setType(0);
  const std::string text = saved(*block);
  struct Case {
    std::string n, fcMult;
    int wantN;
    double wantFcMult;
  } cases[] = {{"9", "0", 8, 1000}, {"-3", "-5", 1, 1000}, {"5", "nan", 5, 1000}, {"2", "inf", 2, 1000},
               {"8", "2.5e2", 8, 250}};
  for (const Case& c : cases) {
    std::string t = text;
    // 8 and 22 are the lengths of "lpHp.N=3" and "fcMult=1.000000000e+03".
    t.replace(t.find("lpHp.N=3"), 8, "lpHp.N=" + c.n);
    t.replace(t.find("fcMult=1.000000000e+03"), 22, "fcMult=" + c.fcMult);
    TestProject<GsMainForm> fresh;
    auto copy = fresh.make<TGsComponent>(COMP_GS);
    loadFrom(*copy, t);
    EXPECT_EQ(copy->lpHp().current().N, c.wantN) << c.n;
    EXPECT_EQ(copy->lpHp().current().fcMult, c.wantFcMult) << c.fcMult;
    copy->computeResponse();
    // The response stays finite with whatever the reader kept.
    EXPECT_TRUE(std::isfinite(std::abs(copy->response[0])));
  }
}

TEST_F(GsFile, ReportLines) {
  struct Case {
    int type;
    bool bypass;
    std::vector<std::string> lines;
  } cases[] = {
      {0, false, {"TF 1", " LP filter", " gain = 0.00dB", " fc[1] = 1000.0Hz", " Q[1] = 0.7070", " fc[2] = 1000.0Hz"}},
      {1, true, {"TF 1", " HP filter", " Bypassed", " gain = 0.00dB", " fc[1] = 1000.0Hz", " Q[1] = 0.7070",
                 " fc[2] = 1000.0Hz"}},
      {2, false, {"TF 1", " Peak/Notch", " gain = 0.00dB", " fo = 1000.00Hz, Q = 0.7070, K = 6.0dB"}},
      {4, false, {"TF 1", " 1st order Bass boost", " gain = 0.00dB", " fo = 1000.0Hz, K = 6.0dB"}},
      {5, false, {"TF 1", " 2nd order HP/LP eq", " gain = 0.00dB",
                  " fo = 20.00Hz, Qo = 0.7dB, fp = 20.00Hz, Qp = 0.7dB"}},
      {6, false, {"TF 1", " 1st order allpass", " gain = 0.00dB", " fc = 1000.00Hz"}},
      {7, false, {"TF 1", " B(s)/A(s) Matlab analog directform", " fo = 1.0Hz"}},
      {12, false, {"TF 1", " Digital FIR", " Hamming", " fs   = 48000 Hz", " fcLp = 1000 Hz", " fcHp = 500 Hz",
                   " N    = 513"}},
  };
  for (const Case& c : cases) {
    setType(c.type);
    block->current().bypass = c.bypass;
    form().report.clear();
    block->report();
    EXPECT_EQ(form().report, c.lines) << c.type;
  }
  // While optimising with optM set, the marked parameters get a '*': an order-1 low pass ends with
  // " *fc[1] = 1000.0Hz".
  form().optimizing = true;
  block->optM = true;
  setType(0);
  block->lpHp().current().N = 1;
  block->current().bypass = false;
  form().report.clear();
  block->report();
  EXPECT_EQ(form().report.back(), " *fc[1] = 1000.0Hz");
}

// One recorded TextOut: text, start point, alignment flags and font weight.
struct Text {
  std::string text;
  TPoint at;
  unsigned align;
  int weight;
  bool operator==(const Text&) const = default;
};

std::vector<Text> texts(const TRecordingCanvas& c) {
  std::vector<Text> v;
  for (const auto& call : c.callsOf(TRecordingCanvas::TextOut))
    v.push_back({call.text, call.pts.at(0), call.flags, call.font.weight});
  return v;
}

TEST_F(GsFile, SymbolFrameAndLines) {
  // pt[0] at (30, 20) grid units places the frame, 72 by 60 pixels, from (144, 90) to (216, 150).
  block->pt[0] = {30, 20};
  block->layout();
  setType(3);
  block->current().bypass = true;
  TRecordingCanvas c;
  block->draw(c, false);
  const auto rects = c.callsOf(TRecordingCanvas::Rectangle);
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(rects[0].pts, (std::vector<TPoint>{{144, 90}, {216, 150}}));
  // The frame is grey outside edit mode.
  EXPECT_EQ(rects[0].pen.color, rgb(192, 192, 192));
  // Anchor 1 at (24, 15), anchor 2 at (24, 25) grid units.
  const int x = 144, y = 150;
  const unsigned L = TA_LEFT | TA_TOP, R = TA_RIGHT | TA_TOP;
  // The name sits above the frame, aligned to the bottom; the rows follow 14 pixels apart, labels
  // at x, values right-aligned at x + 70 and units at x + 75, with the Bypassed line first.
  EXPECT_EQ(texts(c), (std::vector<Text>{{"TF 1", {144, 90}, TA_LEFT | TA_BOTTOM, 400},
                                         {"Bypassed", {x, y}, L, 400},
                                         {"gain", {x, y + 14}, L, 400},
                                         {"0.00", {x + 70, y + 14}, R, 400},
                                         {"dB", {x + 75, y + 14}, L, 400},
                                         {" f", {x, y + 28}, L, 400},
                                         {"1000.0", {x + 70, y + 28}, R, 400},
                                         {"Hz", {x + 75, y + 28}, L, 400},
                                         {" K", {x, y + 42}, L, 400},
                                         {"6.0", {x + 70, y + 42}, R, 400},
                                         {"dB", {x + 75, y + 42}, L, 400}}));
  // The text rectangle runs to x + 100 and ends one row below the last line.
  EXPECT_EQ(block->textRect.right, x + 100);
  EXPECT_EQ(block->textRect.bottom, y + 56);

  // Bold while optimised, for the marked parameters only; black frame in edit mode.
  form().optimizing = true;
  block->optM = true;
  block->boost().current().f.opt = false;
  block->current().bypass = false;
  TRecordingCanvas e;
  block->draw(e, true);
  EXPECT_EQ(e.callsOf(TRecordingCanvas::Rectangle)[0].pen.color, clBlack);
  const auto t = texts(e);
  // Without the Bypassed line, t[2] is the gain's value (bold), t[5] the f value (normal, as f.opt
  // is off) and t[8] the K value (bold).
  ASSERT_EQ(t.size(), 10u);
  EXPECT_EQ(t[2].weight, 700);
  EXPECT_EQ(t[5].weight, 400);
  EXPECT_EQ(t[8].weight, 700);
  // Drawing leaves the canvas font at its default.
  EXPECT_EQ(e.font, TFont{});

  // The types drawn without gain line or lines of their own.
  for (int type : {7, 9}) {
    // Types 7 and 9 draw only the name.
    setType(type);
    TRecordingCanvas n;
    block->draw(n, false);
    EXPECT_EQ(texts(n).size(), 1u) << type;
  }
  // With page 1 the block draws nothing at all on this canvas.
  block->page = 1;
  TRecordingCanvas off;
  block->draw(off, false);
  EXPECT_TRUE(off.calls.empty());
}

}  // namespace
}  // namespace trevum::testing
