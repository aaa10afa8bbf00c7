#pragma once
// The driver editors' page files: two little-endian 32-bit integers, the
// active pages of an editor's outer and inner page controls, kept under
// "temp/" of the program's data folder between openings.
#include <string>
#include <string_view>

namespace trevum {

class TGenSettings;

class TPageFile {
 public:
  struct TPages {
    int outer = 0;
    int inner = 0;
    bool operator==(const TPages&) const = default;
  };

  constexpr TPageFile(const char* name, int outerCount, int innerCount, TPages defaults)
      : name_(name), outerCount_(outerCount), innerCount_(innerCount), defaults_(defaults) {}

  const char* name() const { return name_; }
  TPages defaults() const { return defaults_; }
  bool valid(TPages p) const { return p.outer >= 0 && p.outer < outerCount_ && p.inner >= 0 && p.inner < innerCount_; }

  // Where the file is kept: "temp/<name>" under the data folder.
  std::string path(const TGenSettings& s) const;
  // The stored pages; the defaults when the file is missing, shorter than
  // 8 bytes or names a page either control does not have. A file of an
  // earlier version, at the top of the data folder, is read while none is
  // under "temp/".
  TPages read(const TGenSettings& s) const;
  TPages fromBytes(std::string_view bytes) const;
  // Written whole or not at all (the "temp" folder made when missing);
  // false, with the old file kept, when it cannot be written or the pages
  // are not the controls'. Once written, the earlier version's file goes.
  bool write(const TGenSettings& s, TPages pages) const;
  static std::string toBytes(TPages pages);

 private:
  const char* name_;
  int outerCount_, innerCount_;
  TPages defaults_;
};

// The Thiele/Small editor: "Configuration", "Parameters"; "T/S param",
// "Nonlinear model", "Other".
inline constexpr TPageFile TS_DRIVER_EDIT_PAGES{"tsdriveredits.cfg", 2, 3, {1, 0}};
// The measured-data editor: "General", "Driver parameters"; "Imported data",
// "Extra transfer function".
inline constexpr TPageFile DRIVER_EDIT_PAGES{"driveredits.cfg", 2, 2, {0, 0}};

}  // namespace trevum
