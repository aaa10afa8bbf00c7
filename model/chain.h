#pragma once
// Chains linked through `next`, freed one link at a time so a long chain
// never recurses once per link.
namespace trevum {

template <class T, class Before>
void deleteChain(T* first, Before before) {
  while (first) {
    T* n = first->next;
    first->next = nullptr;
    before(first);
    delete first;
    first = n;
  }
}

template <class T>
void deleteChain(T* first) {
  deleteChain(first, [](T*) {});
}

}  // namespace trevum
