// The snapshot store without a window: resampling onto its fixed axis,
// groups and their limits, the display ranges, and the "SnapShot" block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QTemporaryDir>

#include "app/snapshots/snapshot.h"
#include "model/genfilter.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "tests/common/globalsguard.h"
#include "tests/common/savefailures.h"

namespace trevum::testing {
namespace {

struct Source {
  std::vector<double> f, v;
  int n() const { return int(f.size()); }
};

// n points from lo to hi, logarithmically spaced, with values value(k).
template <class V>
Source logSource(double lo, double hi, int n, V value) {
  Source s;
  for (int k = 0; k < n; ++k) {
    s.f.push_back(lo * std::pow(hi / lo, double(k) / (n - 1)));
    s.v.push_back(value(k));
  }
  return s;
}

// The value between (fa, va) and (fb, vb), linear in the logarithm of f.
double logLinear(double f, double fa, double va, double fb, double vb) {
  const double t = (std::log(f) - std::log(fa)) / (std::log(fb) - std::log(fa));
  return (1 - t) * va + t * vb;
}

struct SnapshotStore : ::testing::Test {
  GlobalsGuard globals;
  TMainFormBase mainForm;
  std::unique_ptr<TGenFilter> project;
  std::unique_ptr<TSnapshot> store;
  SnapshotStore() {
    project = std::make_unique<TGenFilter>(&mainForm, false);
    project->nickName = "Two way";
    project->author = "me";
    project->description = "first line\r\nsecond line";
    project->fileName = "/home/me/two way.qel";
    mainForm.currentProject = project.get();
    store = std::make_unique<TSnapshot>(&mainForm);
    setPointStep(1);
  }
  ~SnapshotStore() override { mainForm.currentProject = nullptr; }
  TSnapshotItem& take(const Source& s, int kind = 0) {
    EXPECT_TRUE(store->take(s.v.data(), s.f.data(), s.n(), kind));
    TSnapshotGroup& g = *store->groups[std::size_t(kind)];
    return *g.items[std::size_t(g.count - 1)];
  }
  static std::string saved(const TSnapshot& s) {
    auto f = TextFile::memoryWriter();
    s.save(*f);
    return f->contents();
  }
  // Reads a saved block into `into`; answers whether it was read whole.
  static bool read(TSnapshot& into, const std::string& text) {
    auto f = TextFile::memoryReader(text);
    std::string line;
    f->readLine(line);
    return into.load(*f);
  }
};

TEST_F(SnapshotStore, TheAxisRunsLogarithmicallyFromOneHertzToFiftyKilohertz) {
  EXPECT_DOUBLE_EQ(store->freq[0], 1);
  EXPECT_NEAR(store->freq[999], 50000, 1e-8);
  EXPECT_NEAR(store->freq[500] / store->freq[499], store->freq[1] / store->freq[0], 1e-12);
}

TEST_F(SnapshotStore, ResampleHoldsTheEndsAndIsLogLinearBetween) {
  // Four points a decade apart: each interval holds many axis points.
  const Source s{{20, 200, 2000, 20000}, {-10, 10, 20, 40}};
  TSnapshotItem& item = take(s);
  const auto& A = store->freq;
  int checked = 0, held = 0;
  for (int i = 0; i < 1000; ++i) {
    SCOPED_TRACE(A[i]);
    if (A[i] < 20) {
      EXPECT_EQ(item.data[i], -10);
    } else if (A[i] <= 200) {
      EXPECT_NEAR(item.data[i], logLinear(A[i], 20, -10, 200, 10), 1e-12);
    } else if (A[i] <= 2000) {
      EXPECT_NEAR(item.data[i], logLinear(A[i], 200, 10, 2000, 20), 1e-12);
      ++checked;
    } else {
      // The last source point never serves as an upper end: the last interpolated value holds.
      EXPECT_EQ(item.data[i], item.data[i - 1]);
      ++held;
    }
  }
  EXPECT_GT(checked, 100);
  EXPECT_GT(held, 100);
  // A midpoint, in the middle of its interval in the logarithm.
  const int mid = int(std::lround(std::log10(std::sqrt(200.0 * 2000.0)) * 999 / std::log10(50000.0)));
  EXPECT_NEAR(item.data[mid], 15, 0.05);
  EXPECT_EQ(item.nickName, "Two way");
  EXPECT_EQ(item.fileName, "/home/me/two way.qel");
  EXPECT_EQ(item.curve->values, item.display.data());
  EXPECT_EQ(item.curve->layer, 2);
  EXPECT_EQ(item.curve->pen.width, 1);
}

TEST_F(SnapshotStore, TheOptimizersPointStepVisitsEveryFifthSourcePoint) {
  // Values that are not linear in log f: a step of 1 and of 5 give other curves.
  const Source s = logSource(20, 20000, 21, [](int k) { return double(k * k); });
  setPointStep(5);
  TSnapshotItem& item = take(s);
  const auto& A = store->freq;
  int checked = 0;
  for (int i = 0; i < 1000; ++i)
    if (A[i] > s.f[5] && A[i] <= s.f[10]) {
      EXPECT_NEAR(item.data[i], logLinear(A[i], s.f[5], 25, s.f[10], 100), 1e-9) << A[i];
      ++checked;
    }
  EXPECT_GT(checked, 20);
  // Point 20 is fetched last and so is no upper end: above point 15 the value holds.
  for (int i = 1; i < 1000; ++i)
    if (A[i - 1] > s.f[15]) {
      EXPECT_EQ(item.data[i], item.data[i - 1]);
    }
}

TEST_F(SnapshotStore, SourcesWithoutPointsOrRisingFrequenciesStoreNothing) {
  struct Case {
    const char* what;
    Source s;
  };
  const double nan = std::nan("");
  const Case cases[] = {{"no point", {{}, {}}},
                        {"zero frequency", {{0, 10, 100}, {1, 2, 3}}},
                        {"negative frequency", {{-5, 10, 100}, {1, 2, 3}}},
                        {"falling", {{100, 10, 1000}, {1, 2, 3}}},
                        {"repeated", {{10, 10, 100}, {1, 2, 3}}},
                        {"not a number", {{10, nan, 100}, {1, 2, 3}}}};
  for (const Case& c : cases) {
    EXPECT_FALSE(store->take(c.s.v.data(), c.s.f.data(), c.s.n(), 0)) << c.what;
    EXPECT_EQ(store->groups[0]->count, 0) << c.what;
  }
  EXPECT_FALSE(store->take(nullptr, store->freq.data(), 1000, 0));
  // A kind outside 0..7 is no group.
  const Source one{{100}, {5}};
  EXPECT_FALSE(store->take(one.v.data(), one.f.data(), 1, 8));
  // One point, at or below the axis' start, holds everywhere.
  const Source low{{1}, {7}};
  TSnapshotItem& item = take(low);
  for (double v : item.data) ASSERT_EQ(v, 7);
}

TEST_F(SnapshotStore, AGroupHoldsNinetyNineItemsAndRemovesInOrder) {
  TSnapshotGroup& g = *store->groups[2];
  for (int k = 0; k < 100; ++k) {
    const Source s{{100}, {double(k)}};
    g.add(s.v.data(), s.f.data(), 1);
  }
  EXPECT_EQ(g.count, 99);
  EXPECT_EQ(g.items[98]->data[0], 98);
  for (int bad : {-1, 99, 1000}) g.remove(bad);
  EXPECT_EQ(g.count, 99);
  g.remove(0);
  g.remove(50);
  ASSERT_EQ(g.count, 97);
  EXPECT_EQ(g.items[0]->data[0], 1);
  EXPECT_EQ(g.items[49]->data[0], 50);
  EXPECT_EQ(g.items[50]->data[0], 52);
  EXPECT_EQ(g.items[97], nullptr);
}

TEST_F(SnapshotStore, DisplayRangesFollowTheKindAndTheShownItems) {
  // An empty SPL page: 0 .. 1 before the headroom and the range.
  store->headRoom = 2;
  store->groups[0]->assignCurves();
  EXPECT_EQ(store->groups[0]->curves.yMax, 3);
  EXPECT_EQ(store->groups[0]->curves.yMin, -27);

  // A peak outside fLow .. fHigh is not looked at; a hidden item is not drawn.
  store->headRoom = 0;
  const Source peak{{5, 10, 12, 100, 1000, 10000, 40000}, {120, 120, 80, 80, 90, 85, 85}};
  TSnapshotItem& a = take(peak);
  a.offset = 3;
  TSnapshotItem& hidden = take(Source{{100}, {200}});
  hidden.show = false;
  TSnapshotGroup& g = *store->groups[0];
  g.assignCurves();
  EXPECT_EQ(g.curves.curves[0], a.curve.get());
  EXPECT_EQ(g.curves.curves[1], nullptr);
  EXPECT_NEAR(g.curves.yMax, 93, 0.1);
  EXPECT_DOUBLE_EQ(g.curves.yMin, g.curves.yMax - 30);

  struct Fixed {
    int kind;
    double lo, hi;
  };
  store->minZ = 2, store->maxZ = 40, store->minGd = -3, store->maxGd = 12;
  for (const Fixed& k : {Fixed{1, -180, 180}, Fixed{2, 2, 40}, Fixed{3, -90, 90}, Fixed{5, -3, 12}}) {
    store->groups[std::size_t(k.kind)]->assignCurves();
    EXPECT_EQ(store->groups[std::size_t(k.kind)]->curves.yMin, k.lo) << k.kind;
    EXPECT_EQ(store->groups[std::size_t(k.kind)]->curves.yMax, k.hi) << k.kind;
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(store->groups[std::size_t(k)]->curves.unit, TSnapshot::UNITS[k]);
}

TEST_F(SnapshotStore, TheBlockIsWrittenLineByLineAndReadBackWhole) {
  store->fLow = 50;
  store->splRange = 40;
  TSnapshotItem& a = take(logSource(20, 20000, 50, [](int k) { return 80.0 + k * 0.1; }), 0);
  a.offset = -2.5;
  a.show = false;
  a.curve->pen = TPen{0x123456, psDash, 3};
  TSnapshotItem& b = take(logSource(10, 1000, 10, [](int k) { return 6.0 + k; }), 2);
  b.nickName = "woofer Z";
  b.description = "";

  const std::string text = saved(*store);
  const std::vector<std::string> lines = splitLines(text);
  ASSERT_GT(lines.size(), 1020u);
  const std::vector<std::string> head(lines.begin(), lines.begin() + 12);
  EXPECT_EQ(head, (std::vector<std::string>{"SnapShot", "{", " release=6 34 0 20080813", " fLow=5.000000000e+01",
                                            " fHigh=2.000000000e+04", " minZ=0.000000000e+00", " maxZ=3.000000000e+01",
                                            " minGd=-1.000000000e+00", " maxGd=1.000000000e+01",
                                            " splRange=4.000000000e+01", " F=", "1.000000000e+00"}));
  EXPECT_EQ(lines[1010], "5.000000000e+04");
  EXPECT_EQ(lines[1011], " <##++--ENDOFDATA--++##> ");
  const std::vector<std::string> group(lines.begin() + 1012, lines.begin() + 1027);
  EXPECT_EQ(group, (std::vector<std::string>{" SnapShotGroup", " {", "  release=6 34 0 20080813", "  N=1",
                                             "  SnapShotItem", "  {", "   release=6 34 0 20080813", "   show=0",
                                             "   pen=1193046 1 3", "   offset=-2.500000000e+00", "   author=", "me",
                                             "   <##++--ENDOFSTRING--++##> ", "   description=", "first line"}));
  EXPECT_EQ(text.substr(text.size() - 3), "}\r\n");
  // Every line ends CR LF, the data blocks' too.
  for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
    ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
  // Every data line as "%1.9e" writes it, signs and exponents included.
  const std::array<double, 1000> kept = a.data;
  a.data[0] = -1.5e-300;
  a.data[1] = 123456789012.0;
  a.data[2] = -0.0;
  const std::vector<std::string> numbers = splitLines(saved(*store));
  const auto data = std::find(numbers.begin(), numbers.end(), "   data=");
  ASSERT_LT(data + 1001, numbers.end());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(data[1 + i], cformat("%1.9e", a.data[std::size_t(i)])) << i;
  EXPECT_EQ(data[1001], "   <##++--ENDOFDATA--++##> ");
  a.data = kept;

  // Read into a store with other items and ranges: everything comes back.
  TSnapshot again(&mainForm);
  again.take(a.data.data(), store->freq.data(), 1000, 7);
  again.headRoom = 4;
  ASSERT_TRUE(read(again, text));
  EXPECT_EQ(again.groups[7]->count, 0);
  EXPECT_EQ(again.headRoom, 4);  // not saved
  EXPECT_EQ(again.fLow, 50);
  EXPECT_EQ(again.splRange, 40);
  ASSERT_EQ(again.groups[0]->count, 1);
  ASSERT_EQ(again.groups[2]->count, 1);
  const TSnapshotItem& a2 = *again.groups[0]->items[0];
  EXPECT_EQ(a2.curve->pen, (TPen{0x123456, psDash, 3}));
  EXPECT_FALSE(a2.show);
  EXPECT_EQ(a2.offset, -2.5);
  EXPECT_EQ(a2.description, "first line\r\nsecond line");
  EXPECT_EQ(a2.author, "me");
  for (int i = 0; i < 1000; ++i) ASSERT_NEAR(a2.data[i], a.data[i], 1e-8 * std::fabs(a.data[i]));
  EXPECT_NEAR(a2.display[500], a.data[500] - 2.5, 1e-7);
  EXPECT_EQ(again.groups[2]->items[0]->nickName, "woofer Z");
  EXPECT_EQ(again.groups[2]->items[0]->description, "");
  // Written again, byte for byte the same.
  EXPECT_EQ(saved(again), text);
}

TEST_F(SnapshotStore, DamagedBlocksReadWhatTheyHoldAndSayTheyWereCut) {
  take(Source{{100}, {1}}, 0);
  take(Source{{100}, {2}}, 0);
  const std::string text = saved(*store);

  // Cut inside the second item: the first is kept, the read is not whole.
  const std::size_t second = text.find("  SnapShotItem", text.find("  SnapShotItem") + 1);
  TSnapshot cut(&mainForm);
  EXPECT_FALSE(read(cut, text.substr(0, second + 200)));
  EXPECT_EQ(cut.groups[0]->count, 1);

  // The axis in the file is ignored; display values beyond the window's limits are kept inside them.
  std::string edited = text;
  edited.replace(edited.find("\r\n1.000000000e+00\r\n"), 18, "\r\n7.000000000e+00\r\n");
  edited.replace(edited.find(" fLow=2.000000000e+01"), 21, " fLow=-1.000000000e+00");
  edited.replace(edited.find(" maxZ=3.000000000e+01"), 21, " maxZ=nan");
  TSnapshot other(&mainForm);
  EXPECT_TRUE(read(other, edited));
  EXPECT_EQ(other.freq[0], 1);
  EXPECT_EQ(other.fLow, 5);
  EXPECT_EQ(other.maxZ, 30);

  // More than 99 items in a group: the first 99, and the groups after it still read.
  std::string many = "SnapShot\r\n{\r\n SnapShotGroup\r\n {\r\n  N=120\r\n";
  for (int k = 0; k < 120; ++k)
    many += "  SnapShotItem\r\n  {\r\n   nickName=\r\nitem " + std::to_string(k) +
            "\r\n   <##++--ENDOFSTRING--++##> \r\n  }\r\n";
  many +=
      " }\r\n SnapShotGroup\r\n {\r\n  N=0\r\n }\r\n SnapShotGroup\r\n {\r\n  SnapShotItem\r\n  {\r\n  }\r\n "
      "}\r\n}\r\n";
  TSnapshot full(&mainForm);
  EXPECT_TRUE(read(full, many));
  EXPECT_EQ(full.groups[0]->count, 99);
  EXPECT_EQ(full.groups[0]->items[98]->nickName, "item 98");
  EXPECT_EQ(full.groups[1]->count, 0);
  EXPECT_EQ(full.groups[2]->count, 1);
}

// A full store is written with every item's data block in its own place
// (the blocks are made on several threads), the same as each group alone
// writes it; onto a full disk the old file stays.
TEST_F(SnapshotStore, AFullStoreKeepsEveryBlockInItsPlace) {
  for (int k = 0; k < TSnapshot::GROUPS; ++k)
    for (int n = 0; n < TSnapshotGroup::MAX_ITEMS; ++n)
      take(logSource(20, 20000, 40, [&](int i) { return k * 1000.0 + n + i * 1e-3; }), k);
  auto slurp = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  QTemporaryDir dir;
  const std::string path = dir.filePath("Trevum_snapshot.qel").toStdString();
  ASSERT_TRUE(writeSnapshotFile(*store, path, false));
  const std::string text = slurp(path);

  const std::string dataKey = "   data=\r\n", end = "   <##++--ENDOFDATA";
  std::size_t at = 0;
  for (const auto& g : store->groups) {
    const std::size_t groupAt = text.find(" SnapShotGroup\r\n", at);
    auto alone = TextFile::memoryWriter();
    g->save(*alone);
    ASSERT_EQ(text.compare(groupAt, alone->contents().size(), alone->contents()), 0) << int(g->type);
    for (int n = 0; n < g->count; ++n) {
      at = text.find(dataKey, at);
      ASSERT_NE(at, std::string::npos);
      at += dataKey.size();
      const std::string block = g->items[std::size_t(n)]->dataBlock();
      ASSERT_EQ(text.compare(at, block.size(), block), 0) << int(g->type) << " " << n;
      ASSERT_EQ(text.compare(at + block.size(), end.size(), end), 0);
    }
  }
  EXPECT_EQ(text.substr(text.size() - 3), "}\r\n");
  EXPECT_EQ(text, saved(*store));

  // A disk of 64 kB runs full after the first blocks went out.
  test::FullDisk disk;
  if (!disk.mounted()) return;  // a file-size limit fails at the first write already
  const std::string file = disk.at("Trevum_snapshot.qel");
  ASSERT_TRUE(TextFile::saveBytes(file, "old\r\n"));
  ScriptedMessageBoxes boxes;
  EXPECT_FALSE(writeSnapshotFile(*store, file, false));
  EXPECT_EQ(boxes.calls().size(), 1u);
  disk.release();
  EXPECT_EQ(slurp(file), "old\r\n");
}

// The exit write after a damaged read keeps a copy of the damaged file and
// never moves the store away: where the new store cannot be written (full
// disk, read-only, another user's file) the old one stays, a link stays a link.
TEST_F(SnapshotStore, KeepingTheDamagedStoreNeverMovesItAway) {
  namespace fs = std::filesystem;
  auto slurp = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  auto put = [](const std::string& p, const std::string& text) { ASSERT_TRUE(TextFile::saveBytes(p, text)); };
  take(Source{{100, 1000}, {1, 2}}, 0);
  const std::string damaged = "SnapShot\r\n{\r\n SnapShotGroup\r\n";
  ScriptedMessageBoxes boxes;
  test::FullDisk disk;
  const std::string file = disk.at("Trevum_snapshot.qel");

  put(file, damaged);
  disk.fill();
  EXPECT_FALSE(writeSnapshotFile(*store, file, true));
  disk.release();
  EXPECT_EQ(slurp(file), damaged) << (disk.mounted() ? "full tmpfs" : "file-size limit");
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_NE(boxes.calls()[0].text.find(disk.folder()), std::string::npos);

  fs::remove(file + ".bak");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(writeSnapshotFile(*store, file, true));
  EXPECT_EQ(slurp(file), damaged);
  EXPECT_EQ(slurp(file + ".bak"), damaged);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444));

  // Write-only by now: no copy can be kept, so it is not written over.
  fs::remove(file + ".bak");
  ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
  EXPECT_FALSE(writeSnapshotFile(*store, file, true));
  EXPECT_FALSE(fs::exists(file + ".bak"));
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(slurp(file), damaged);

  fs::remove(file);
  fs::create_directory(disk.at("real"));
  put(disk.at("real/store"), damaged);
  fs::create_symlink("real/store", file);
  EXPECT_TRUE(writeSnapshotFile(*store, file, true));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(slurp(file + ".bak"), damaged);
  TSnapshot back(&mainForm);
  EXPECT_TRUE(readSnapshotFile(back, file));
  EXPECT_EQ(back.groups[0]->count, 1);

  if (::geteuid() != 0) {
    std::printf("[ note ] not root: the store of another user is not tried\n");
    return;
  }
  // root's store in a folder anybody may write to, saved by somebody else.
  fs::remove(file);
  fs::remove(file + ".bak");
  put(file, damaged);
  test::openToAll(disk.folder());
  std::string reason;
  const int r = test::asUnprivileged([&] { return writeSnapshotFile(*store, file, true) ? 1 : 0; }, reason);
  if (r < 0) {
    std::printf("[ note ] %s: the store of another user is not tried\n", reason.c_str());
    return;
  }
  EXPECT_EQ(r, 0);
  EXPECT_EQ(slurp(file), damaged);
  EXPECT_FALSE(fs::is_symlink(file));
}

}  // namespace
}  // namespace trevum::testing
