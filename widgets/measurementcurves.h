#pragma once
// What the snapshot window reads of the measurement tool's window: its
// display curves on its 1000-point axis.

namespace trevum {

class TMeasurementCurves {
 public:
  static constexpr int POINTS = 1000;
  enum ESnapshotCurve { SNAP_SPL_DB, SNAP_SPL_PHASE, SNAP_Z_MAG, SNAP_Z_PHASE };
  virtual ~TMeasurementCurves() = default;
  virtual const double* snapshotCurve(ESnapshotCurve which) const = 0;
  virtual const double* snapshotAxis() const = 0;
};

}  // namespace trevum
