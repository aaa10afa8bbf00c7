#pragma once
// One setup of a measured-data loudspeaker: one or two units driven
// together, their connection, voice-coil heating constants, the baffle they
// sit on and a description. A component keeps a list of setups.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "acoustics/speaker.h"

namespace trevum {

class TBaffleComponent;
class TComponentBase;
class TDriverComponent;
class TextFile;

class TDriver {
 public:
  static constexpr int MAX_UNITS = 2;
  static constexpr std::size_t DTEXT_CHARS = 199;
  static constexpr std::size_t NICKNAME_CHARS = 49;

  explicit TDriver(TDriverComponent* owner);
  ~TDriver();
  TDriver(const TDriver&) = delete;
  TDriver& operator=(const TDriver&) = delete;

  TDriverComponent* owner;
  std::array<std::unique_ptr<TSpeaker>, MAX_UNITS> speaker;  // both always exist
  TBaffleComponent* baffle = nullptr;  // looked up again by every computation and report
  std::int32_t baffleRef = -1;
  bool invert = false;
  std::int32_t nDriverUnits = 1;  // 1 or 2
  std::uint8_t elConn = 0;        // 0 series, 1 parallel, 2 "2-2"
  std::string dText;
  std::string nickName;
  double vcHeatIncrement = 0;  // K; below 0.001 the rise follows the power
  double vcHeatCoeff = 0.0039;
  double vcHeatKperW = 0;
  TDriver* next = nullptr;

  void setDefaults();
  // The "Driver" block.
  void save(TextFile& f) const;
  // Reads after the "Driver" line up to the block's closing line.
  void load(TextFile& f);
  // Points the second unit's sources at the first unit as its switches say,
  // then smooths both units.
  void relinkUnits();
  // Reads every unit's data files again (not the off-axis files).
  void reloadFiles();

  // The owner as a component; null for a setup without one.
  TComponentBase* component() const;
};

}  // namespace trevum
