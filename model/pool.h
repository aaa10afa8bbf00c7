#pragma once
// The program-wide pool of per-frequency arrays and 2-MB buffers. Components
// are created and destroyed often (paste, undo, variants, groups), so their
// arrays are lent and taken back by a free flag instead of being freed; a lent
// array keeps whatever its previous borrower left in it.
#include <complex>
#include <memory>
#include <vector>

namespace trevum {

class TMainFormBase;
class TComponentBase;
class TDPoZeFilt;

class TDPoZeFiltList {
 public:
  // Complex values in one 2-MB buffer.
  static constexpr int BUFFER_SIZE = 131072;

  explicit TDPoZeFiltList(TMainFormBase* mainForm);
  TDPoZeFiltList(const TDPoZeFiltList&) = delete;
  TDPoZeFiltList& operator=(const TDPoZeFiltList&) = delete;
  ~TDPoZeFiltList();

  // A driver-path filter for owner: the first free one, else a new one
  // without response arrays. Its design is forgotten (a FIR stays silent
  // until designed again), its chains are empty and it is marked lent. The
  // borrower sets its isFree flag when it is done with it. Never null.
  TDPoZeFilt* getFilter(TComponentBase* owner);
  int filterCount() const { return static_cast<int>(filters.size()); }

  // A buffer of BUFFER_SIZE complex values and its slot number. Never null:
  // when every buffer is lent a new one is made.
  std::complex<double>* getBuffer(int& slot);
  // A slot the pool does not hold is ignored.
  void releaseBuffer(int slot);

  // MAX_POINTS complex values; a new one is zero. Never null.
  std::complex<double>* getComplexArray();
  // A pointer the pool did not lend is ignored.
  void releaseComplexArray(const std::complex<double>* a);

  // MAX_POINTS doubles. Never null.
  double* getRealArray();
  void releaseRealArray(const double* a);

  TMainFormBase* mainForm;  // not owned

 private:
  template <typename T>
  struct Slots {
    std::vector<std::unique_ptr<T[]>> arrays;
    std::vector<bool> free;
    // The first free array, else a new zeroed one of n values; marked lent.
    T* lend(int n, int& slot);
    // Marks the slot holding a free; nothing when no slot holds it.
    void giveBack(const T* a);
  };

  std::vector<std::unique_ptr<TDPoZeFilt>> filters;
  Slots<std::complex<double>> buffers;
  Slots<std::complex<double>> complexArrays;
  Slots<double> realArrays;
};

}  // namespace trevum
