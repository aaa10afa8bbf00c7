#include "app/snapshots/snapshot.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "model/genfilter.h"
#include "model/grammar.h"
#include "model/mainformbase.h"
#include "platform/msgbox.h"
#include "platform/numtext.h"
#include "platform/parallel.h"

namespace trevum {

namespace {

// The text key line, the text and the end line at the item's indentation.
void writeItemText(TextFile& f, const char* key, const std::string& text) {
  f.line("   %s=", key);
  writeText(f, text);
  f.line("   %s ", END_OF_STRING);
}

// The values one per line as "%1.9e" writes them, ending as TextFile::write
// would end them, into out; answers the end of what was written. out holds
// at least BLOCK_CHARS characters.
constexpr std::size_t LINE_CHARS = 19;  // "-d.ddddddddde-ddd" and CR LF
constexpr std::size_t BLOCK_CHARS = TSnapshotItem::POINTS * LINE_CHARS + 32;
char* valueLines(const std::array<double, TSnapshotItem::POINTS>& values, char* out) {
  char* const end = out + BLOCK_CHARS;
  for (double v : values) {
    out = scientificChars(out, end - 2, v, 9);
    *out++ = '\r';
    *out++ = '\n';
  }
  return out;
}

// The data blocks of a store (the axis and every item's values: 793 000
// lines when full) formatted on the cores into one buffer, while the thread
// that writes the file takes each block in file order as soon as it is done.
class TValueBlocks {
 public:
  explicit TValueBlocks(std::vector<const std::array<double, TSnapshotItem::POINTS>*> values)
      : values_(std::move(values)),
        text_(new char[values_.size() * BLOCK_CHARS]),
        ends_(values_.size()),
        ready_(new std::atomic<bool>[values_.size()]),
        jobs_(values_.size(), workersFor(values_.size()), [this](std::size_t i, std::size_t) {
          ends_[i] = valueLines(*values_[i], slot(i));
          ready_[i].store(true, std::memory_order_release);
          ready_[i].notify_one();
        }) {}

  // Block i once it is formatted: done here when no helper has taken it yet.
  std::string_view take(std::size_t i) {
    while (!ready_[i].load(std::memory_order_acquire))
      if (!jobs_.runOne()) ready_[i].wait(false, std::memory_order_acquire);
    return {slot(i), std::size_t(ends_[i] - slot(i))};
  }

 private:
  char* slot(std::size_t i) { return text_.get() + i * BLOCK_CHARS; }

  const std::vector<const std::array<double, TSnapshotItem::POINTS>*> values_;
  const std::unique_ptr<char[]> text_;
  std::vector<char*> ends_;
  const std::unique_ptr<std::atomic<bool>[]> ready_;
  TParallelJobs jobs_;  // last: its threads use everything above
};

// A group block with its items' data blocks from blocks, the first at index `first`.
void writeGroup(TextFile& f, const TSnapshotGroup& g, TValueBlocks& blocks, std::size_t first) {
  f.line(" SnapShotGroup");
  f.line(" {");
  f.line("  release=%d %d %d %d", FILE_RELEASE.v[0], FILE_RELEASE.v[1], FILE_RELEASE.v[2], FILE_RELEASE.v[3]);
  f.line("  N=%d", g.count);
  for (int i = 0; i < g.count; ++i) g.items[std::size_t(i)]->save(f, blocks.take(first + std::size_t(i)));
  f.line(" }");
}

// The values of the group's items, in file order.
void addValues(std::vector<const std::array<double, TSnapshotItem::POINTS>*>& values, const TSnapshotGroup& g) {
  for (int i = 0; i < g.count; ++i) values.push_back(&g.items[std::size_t(i)]->data);
}

// A field's text as the fixed-size field holds it.
std::string fieldText(const std::string& text, std::size_t size) {
  std::string t = text;
  cutText(t, size - 1);
  return t;
}

// Widths and styles the pen dialog offers; anything else read from a file is left alone.
void takePen(TPen& pen, const TPen& read) {
  pen.color = read.color & 0xffffff;
  if (read.style >= psSolid && read.style <= psDashDotDot) pen.style = read.style;
  if (read.width >= 1 && read.width <= 10) pen.width = read.width;
}

}  // namespace

bool usableSource(const double* f, int n) {
  if (!f || n < 1) return false;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(f[i]) || f[i] <= 0) return false;
    if (i > 0 && f[i] <= f[i - 1]) return false;
  }
  return true;
}

// ---- items ------------------------------------------------------------------

TSnapshotItem::TSnapshotItem(TSnapshotGroup* group) : group(group) {
  const TMainFormBase* m = group && group->store ? group->store->mainForm : nullptr;
  if (const TGenFilter* p = m ? m->currentProject : nullptr) {
    author = fieldText(p->author, AUTHOR_SIZE);
    description = fieldText(p->description, DESCRIPTION_SIZE);
    nickName = fieldText(p->nickName, NICKNAME_SIZE);
    fileName = fieldText(p->fileName, FILENAME_SIZE);
  }
  curve = std::make_unique<TCurve>(POINTS, 1);
  curve->values = display.data();
  curve->layer = 2;
  curve->pen = TPen{randomCurveColor(), psSolid, 1};
  curve->name = nickName;
}

void TSnapshotItem::resample(const double* V, const double* F, int n) {
  const std::array<double, POINTS>& A = group->store->freq;
  const int s = std::max(1, getPointStep());
  int i = 0;
  while (i < POINTS && A[i] < F[0]) data[i++] = V[0];
  if (i == POINTS) return;
  double fc = F[0], vc = V[0], fp = fc, vp = vc;
  int k = 0, end = POINTS;
  for (; i < POINTS; ++i) {
    if (fc <= A[i]) {
      fp = fc;
      vp = vc;
      while (k < n && fc < A[i]) {
        fc = F[k];
        vc = V[k];
        k += s;
      }
      if (k >= n) {
        end = i;
        break;
      }
    }
    const double lc = std::log(fc), lp = std::log(fp);
    if (lc == lp) {
      data[i] = vc;
    } else {
      const double t = (std::log(A[i]) - lp) / (lc - lp);
      data[i] = (1 - t) * vp + t * vc;
    }
  }
  // A source that ends at or below the axis' first point holds its first value everywhere.
  const double hold = end >= 1 ? data[std::size_t(end - 1)] : V[0];
  for (int j = end; j < POINTS; ++j) data[std::size_t(j)] = hold;
}

void TSnapshotItem::updateDisplay() {
  for (int i = 0; i < POINTS; ++i) display[std::size_t(i)] = data[std::size_t(i)] + offset;
  curve->name = nickName;
}

std::string TSnapshotItem::dataBlock() const {
  std::string block(BLOCK_CHARS, '\0');
  block.resize(std::size_t(valueLines(data, block.data()) - block.data()));
  return block;
}

void TSnapshotItem::save(TextFile& f) const { save(f, dataBlock()); }

void TSnapshotItem::save(TextFile& f, std::string_view block) const {
  f.line("  SnapShotItem");
  f.line("  {");
  f.line("   release=%d %d %d %d", FILE_RELEASE.v[0], FILE_RELEASE.v[1], FILE_RELEASE.v[2], FILE_RELEASE.v[3]);
  f.line("   show=%d", int(show));
  writePen(f, "   pen", curve->pen);
  f.line("   offset=%1.9e", offset);
  writeItemText(f, "author", author);
  writeItemText(f, "description", description);
  writeItemText(f, "nickName", nickName);
  writeItemText(f, "fileName", fileName);
  f.line("   data=");
  f.writeBytes(block);
  f.line("   %s ", END_OF_DATA);
  f.line("  }");
}

bool TSnapshotItem::load(TextFile& f) {
  std::string line;
  while (f.readLine(line)) {
    if (isBlockEnd(line, "  }")) {
      updateDisplay();
      return true;
    }
    TPen pen = curve->pen;
    if (readBool(line, "show", show)) continue;
    if (readPen(line, "pen", pen)) {
      takePen(curve->pen, pen);
      continue;
    }
    if (readDouble(line, "offset", offset)) continue;
    if (readText(line, f, "author", author, AUTHOR_SIZE - 1)) continue;
    if (readText(line, f, "description", description, DESCRIPTION_SIZE - 1)) continue;
    if (readText(line, f, "nickName", nickName, NICKNAME_SIZE - 1)) continue;
    if (readText(line, f, "fileName", fileName, FILENAME_SIZE - 1)) continue;
    readDataBlock(line, f, "data", data);
  }
  updateDisplay();
  return false;
}

// ---- groups -----------------------------------------------------------------

TSnapshotGroup::TSnapshotGroup(TSnapshot* store, int kind) : type(std::uint8_t(kind)), store(store) {
  curves.layer = 2;
  curves.unit = TSnapshot::UNITS[kind];
}

TSnapshotGroup::~TSnapshotGroup() { curves.clear(); }

bool TSnapshotGroup::add(const double* v, const double* f, int n) {
  if (count >= MAX_ITEMS || !v || !usableSource(f, n)) return false;
  auto item = std::make_unique<TSnapshotItem>(this);
  item->resample(v, f, n);
  items[std::size_t(count++)] = std::move(item);
  return true;
}

void TSnapshotGroup::remove(int index) {
  if (count <= 0 || index < 0 || index >= count) return;
  // The plot may still hold the curve: the set is refilled at the next draw.
  curves.clear();
  for (int i = index; i + 1 < count; ++i) items[std::size_t(i)] = std::move(items[std::size_t(i + 1)]);
  items[std::size_t(--count)].reset();
}

void TSnapshotGroup::clear() {
  curves.clear();
  for (auto& item : items) item.reset();
  count = 0;
}

void TSnapshotGroup::assignCurves() {
  const std::array<double, TSnapshot::POINTS>& A = store->freq;
  int lo = 0, hi = TSnapshot::POINTS;
  for (int i = 0; i < TSnapshot::POINTS; ++i)
    if (A[std::size_t(i)] < store->fLow) lo = i;
  for (int i = TSnapshot::POINTS - 1; i >= 0; --i)
    if (A[std::size_t(i)] > store->fHigh) hi = i;
  curves.clear();
  for (int i = 0; i < count; ++i) {
    TSnapshotItem& item = *items[std::size_t(i)];
    if (!item.show) continue;
    item.updateDisplay();
    curves.add(item.curve.get());
  }
  switch (type) {
    case 0:
    case 4:
      curves.autoRange(lo, hi);
      curves.yMax += store->headRoom;
      curves.yMin = curves.yMax - store->splRange;
      break;
    case 1: curves.yMin = -180, curves.yMax = 180; break;
    case 2: curves.yMin = store->minZ, curves.yMax = store->maxZ; break;
    case 3: curves.yMin = -90, curves.yMax = 90; break;
    case 5: curves.yMin = store->minGd, curves.yMax = store->maxGd; break;
    default: curves.autoRange(lo, hi); break;
  }
}

void TSnapshotGroup::save(TextFile& f) const {
  std::vector<const std::array<double, TSnapshotItem::POINTS>*> values;
  addValues(values, *this);
  TValueBlocks blocks(std::move(values));
  writeGroup(f, *this, blocks, 0);
}

bool TSnapshotGroup::load(const std::string& keyLine, TextFile& f, bool& complete) {
  if (keyLine.find("SnapShotGroup") == std::string::npos) return false;
  clear();
  std::string line;
  int n = 0;
  while (f.readLine(line)) {
    if (isBlockEnd(line, " }")) return true;
    if (readInt(line, "N", n)) continue;
    if (line.find("SnapShotItem") == std::string::npos) continue;
    // Items past the limit are read and dropped, so their lines are not taken for the group's.
    auto item = std::make_unique<TSnapshotItem>(this);
    if (!item->load(f)) break;
    if (count < MAX_ITEMS) items[std::size_t(count++)] = std::move(item);
  }
  complete = false;
  return true;
}

// ---- the store --------------------------------------------------------------

const char* const TSnapshot::UNITS[GROUPS] = {"dB", "deg", "ohm", "deg", "dB", "ms", "mm", "m/s"};

TSnapshot::TSnapshot(TMainFormBase* mainForm) : mainForm(mainForm) {
  for (int k = 0; k < GROUPS; ++k) groups[std::size_t(k)] = std::make_unique<TSnapshotGroup>(this, k);
  const double decades = std::log10(50000 + 1e-32) / 999;
  for (int j = 0; j < POINTS; ++j) freq[std::size_t(j)] = std::pow(10.0, j * decades);
}

TSnapshot::~TSnapshot() = default;

bool TSnapshot::take(const double* v, const double* f, int n, int kind) {
  if (kind < 0 || kind >= GROUPS) return false;
  return groups[std::size_t(kind)]->add(v, f, n);
}

void TSnapshot::save(TextFile& f) const {
  const int* r = FILE_RELEASE.v;
  f.line("SnapShot");
  f.line("{");
  f.line(" release=%d %d %d %d", r[0], r[1], r[2], r[3]);
  f.line(" fLow=%1.9e", fLow);
  f.line(" fHigh=%1.9e", fHigh);
  f.line(" minZ=%1.9e", minZ);
  f.line(" maxZ=%1.9e", maxZ);
  f.line(" minGd=%1.9e", minGd);
  f.line(" maxGd=%1.9e", maxGd);
  f.line(" splRange=%1.9e", splRange);
  // Every data block is formatted on the cores while this thread writes.
  std::vector<const std::array<double, TSnapshotItem::POINTS>*> values{&freq};
  for (const auto& g : groups) addValues(values, *g);
  TValueBlocks blocks(std::move(values));
  f.line(" F=");
  f.writeBytes(blocks.take(0));
  f.line(" %s ", END_OF_DATA);
  std::size_t next = 1;
  for (const auto& g : groups) {
    writeGroup(f, *g, blocks, next);
    next += std::size_t(std::max(g->count, 0));
  }
  f.line("}");
}

bool TSnapshot::load(TextFile& f) {
  std::string line;
  if (!f.readLine(line)) line.clear();
  for (auto& g : groups) g->clear();
  std::vector<double> scratch(POINTS);
  bool complete = true;
  int read = 0;
  bool have = f.readLine(line);
  while (have && complete) {
    if (isBlockEnd(line, "}")) {
      keepRanges();
      return true;
    }
    if (read < GROUPS && groups[std::size_t(read)]->load(line, f, complete)) {
      ++read;
    } else {
      readDouble(line, "fLow", fLow) || readDouble(line, "fHigh", fHigh) || readDouble(line, "minZ", minZ) ||
          readDouble(line, "maxZ", maxZ) || readDouble(line, "minGd", minGd) || readDouble(line, "maxGd", maxGd) ||
          readDouble(line, "splRange", splRange) || readDataBlock(line, f, "F", scratch);
    }
    have = f.readLine(line);
  }
  keepRanges();
  return false;
}

void TSnapshot::keepRanges() {
  // The snapshot window's limits; a value beyond them (or none) would give the plots no axis.
  auto keep = [](double& v, double lo, double hi, double fallback) {
    v = std::isnan(v) ? fallback : std::clamp(v, lo, hi);
  };
  keep(fLow, 5, 2000, 20);
  keep(fHigh, 100, 50000, 20000);
  keep(minZ, 0, 10000, 0);
  keep(maxZ, 1, 1000000, 30);
  keep(minGd, -100, -0.1, -1);
  keep(maxGd, 0.1, 1000, 10);
  keep(splRange, 1, 100, 30);
}

bool readSnapshotFile(TSnapshot& store, const std::string& path) {
  auto f = TextFile::openRead(path);
  return !f || readSnapshotFile(store, *f);
}

bool readSnapshotFile(TSnapshot& store, TextFile& f) {
  std::string line;
  if (!f.readLine(line) || line.find("SnapShot") == std::string::npos) return false;
  return store.load(f);
}

bool writeSnapshotFile(const TSnapshot& store, const std::string& path, bool keepOld, std::string* failed) {
  // The damaged file is copied, never moved: until the new store is written
  // whole, the file (or the link and what it names) stays as it was, and
  // when no copy can be made it is not replaced at all.
  std::string notWritten = path;
  bool ok = true;
  if (keepOld) {
    std::string old;
    if (!TextFile::loadBytes(path, old)) {
      // Gone is nothing to keep; there but unreadable is not written over.
      ok = errno == ENOENT;
    } else if (!TextFile::saveBytes(path + ".bak", old)) {
      notWritten = path + ".bak";
      ok = false;
    }
  }
  if (ok) {
    auto f = TextFile::openWrite(path);
    if (f) store.save(*f);
    ok = f && f->close();
  }
  if (ok) return true;
  if (failed)
    *failed = notWritten;
  else
    messageBox("Could not write the snapshot file\n" + notWritten, "Snapshots", MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace trevum
