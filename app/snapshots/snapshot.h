#pragma once
// The snapshot store: frozen copies of curves, eight groups (one per graph
// kind) of up to 99 items each, every item resampled onto the store's own
// fixed 1000-point axis so curves from different grids, the tolerance
// analysis and the measurement tool draw together. No widgets: the snapshot
// window shows it, the main window reads and writes it at start and exit.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/curve.h"
#include "model/globals.h"
#include "platform/textfile.h"

namespace trevum {

class TMainFormBase;
class TSnapshot;
class TSnapshotGroup;

class TSnapshotItem {
 public:
  static constexpr int POINTS = 1000;
  // Field sizes (the terminator included).
  static constexpr std::size_t AUTHOR_SIZE = 50, DESCRIPTION_SIZE = 200, NICKNAME_SIZE = 50, FILENAME_SIZE = 300;

  // Texts from the main window's current project, a random pen.
  explicit TSnapshotItem(TSnapshotGroup* group);
  TSnapshotItem(const TSnapshotItem&) = delete;
  TSnapshotItem& operator=(const TSnapshotItem&) = delete;

  // Values v at rising frequencies f (n points) onto the store's axis,
  // visiting every point-step-th source point. The caller checks the source
  // (usableSource).
  void resample(const double* v, const double* f, int n);
  void updateDisplay();
  void save(TextFile& f) const;
  // The same with the data block already formatted (see dataBlock).
  void save(TextFile& f, std::string_view block) const;
  // The data values as the file holds them, one per line.
  std::string dataBlock() const;
  // Reads the item block after its "SnapShotItem" line, to its "  }" line;
  // false when the file ended first.
  bool load(TextFile& f);

  std::unique_ptr<TCurve> curve;
  bool show = true;
  std::array<double, POINTS> data{};
  std::array<double, POINTS> display{};
  double offset = 0;
  std::string author;
  std::string description;
  std::string nickName;
  std::string fileName;
  TSnapshotGroup* group;
};

class TSnapshotGroup {
 public:
  static constexpr int MAX_ITEMS = 99;

  TSnapshotGroup(TSnapshot* store, int kind);
  ~TSnapshotGroup();
  TSnapshotGroup(const TSnapshotGroup&) = delete;
  TSnapshotGroup& operator=(const TSnapshotGroup&) = delete;

  // A new last item holding the source; false (nothing added) when the group
  // is full or the source unusable.
  bool add(const double* v, const double* f, int n);
  void remove(int index);
  void clear();
  // The shown items' curves into `curves`, and its y range by kind.
  void assignCurves();
  void save(TextFile& f) const;
  // When line holds "SnapShotGroup": reads the block into this emptied group
  // and answers true; `complete` is cleared when the file ended inside it.
  bool load(const std::string& line, TextFile& f, bool& complete);

  TCurves curves;
  std::uint8_t type;
  std::array<std::unique_ptr<TSnapshotItem>, MAX_ITEMS> items;
  int selected = 0;
  int count = 0;
  TSnapshot* store;
};

class TSnapshot {
 public:
  static constexpr int GROUPS = 8;
  static constexpr int POINTS = TSnapshotItem::POINTS;
  // The unit texts of the groups' curve sets, by kind.
  static const char* const UNITS[GROUPS];

  explicit TSnapshot(TMainFormBase* mainForm);
  ~TSnapshot();
  TSnapshot(const TSnapshot&) = delete;
  TSnapshot& operator=(const TSnapshot&) = delete;

  // Adds the source to the group of its kind; false when nothing was stored.
  bool take(const double* v, const double* f, int n, int kind);
  void save(TextFile& f) const;
  // Reads the rest of a block whose "SnapShot" line the caller has read;
  // answers whether the block was read to its closing line.
  bool load(TextFile& f);

  std::array<std::unique_ptr<TSnapshotGroup>, GROUPS> groups;
  std::array<double, POINTS> freq{};
  double fLow = 20, fHigh = 20000;
  double minZ = 0, maxZ = 30;
  double minGd = -1, maxGd = 10;
  double splRange = 30;
  double headRoom = 0;
  std::uint8_t selectedGroup = 0;
  int selectedSource = 0;
  TMainFormBase* mainForm;

 private:
  // The display settings kept inside the snapshot window's limits.
  void keepRanges();
};

// A source the store can take: at least one point, frequencies finite,
// positive and strictly rising.
bool usableSource(const double* f, int n);

// The store file of the program folder. Reading fills the store when the
// file's first line holds "SnapShot"; it answers false when a file exists
// but was not read whole (the exit write then keeps it as ".bak" first).
bool readSnapshotFile(TSnapshot& store, const std::string& path);
bool readSnapshotFile(TSnapshot& store, TextFile& f);
// Writes the store, replacing the file only when the whole block was
// written; a failure warns, naming the file, or with `failed` given says
// nothing and puts the file's name there (errno tells why). With `keepOld`
// an existing file is first copied to the same name with ".bak" added (and
// stays when it cannot be, or cannot be read).
bool writeSnapshotFile(const TSnapshot& store, const std::string& path, bool keepOld, std::string* failed = nullptr);

}  // namespace trevum
