#include "model/pool.h"

#include "model/dpozefilt.h"
#include "model/globals.h"

namespace trevum {

template <typename T>
T* TDPoZeFiltList::Slots<T>::lend(int n, int& slot) {
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    if (free[i]) {
      free[i] = false;
      slot = static_cast<int>(i);
      return arrays[i].get();
    }
  }
  // Every array is lent: grow rather than displace one that a borrower still holds.
  arrays.push_back(std::make_unique<T[]>(n));
  free.push_back(false);
  slot = static_cast<int>(arrays.size() - 1);
  return arrays.back().get();
}

template <typename T>
void TDPoZeFiltList::Slots<T>::giveBack(const T* a) {
  if (!a) return;
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    if (arrays[i].get() == a) {
      free[i] = true;
      return;
    }
  }
}

TDPoZeFiltList::TDPoZeFiltList(TMainFormBase* mainForm) : mainForm(mainForm) {}

TDPoZeFiltList::~TDPoZeFiltList() {
  // Filters first: they give their buffers back to this pool.
  filters.clear();
}

TDPoZeFilt* TDPoZeFiltList::getFilter(TComponentBase* owner) {
  TDPoZeFilt* f = nullptr;
  for (auto& p : filters) {
    if (p->isFree) {
      f = p.get();
      break;
    }
  }
  if (!f) {
    // Past a thousand filters too: a borrower never goes without one.
    filters.push_back(std::make_unique<TDPoZeFilt>(owner, nullptr, nullptr));
    f = filters.back().get();
  }
  f->maxTargetIndex = -1;
  f->firPartition = -1;
  f->firLength = 0;
  // The previous borrower's chains must not play on another path.
  makeChain(f->poleChain);
  makeChain(f->zeroChain);
  f->isFree = false;
  f->owner = owner;
  return f;
}

std::complex<double>* TDPoZeFiltList::getBuffer(int& slot) { return buffers.lend(BUFFER_SIZE, slot); }

void TDPoZeFiltList::releaseBuffer(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < buffers.free.size()) buffers.free[slot] = true;
}

std::complex<double>* TDPoZeFiltList::getComplexArray() {
  int slot;
  return complexArrays.lend(MAX_POINTS, slot);
}

void TDPoZeFiltList::releaseComplexArray(const std::complex<double>* a) { complexArrays.giveBack(a); }

double* TDPoZeFiltList::getRealArray() {
  int slot;
  return realArrays.lend(MAX_POINTS, slot);
}

void TDPoZeFiltList::releaseRealArray(const double* a) { realArrays.giveBack(a); }

}  // namespace trevum
