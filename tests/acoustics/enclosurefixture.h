#pragma once
// A Thiele/Small driver fed by a generator, its front pins on ground and its
// rear pin 5 on node "r", with the box-side parts between "r" and ground:
// a box at y 21, a port or passive radiator at y 11 and a box load at y 1,
// joined by a wire along x 60.
#include "acoustics/acoustictwopin.h"
#include "acoustics/tsdriver.h"
#include "tests/acoustics/tsfixture.h"
#include "tests/common/placedcircuit.h"

namespace trevum::testing {

struct EnclosureCircuit : PlacedCircuit {
  TTSDriverComponent* d = nullptr;
  int top = 21;

  EnclosureCircuit() {
    d = tp.make<TTSDriverComponent>(COMP_TS_DRIVER).release();
    enterExample(*d->current);
    d->current->param(TTSSpeaker::LE).val = 0;
    d->pt[0] = {40, 20};
    place(d, {{"in", {33, 14}}, {"0", {33, 18}}, {"0", {46, 15}}, {"0", {46, 19}}, {"r", {46, 21}}, {"0", {46, 25}}});
    generator("in", {20, 14});
    wire("in", {20, 14}, {33, 14});
    ground({33, 18});
    wire("0", {46, 15}, {46, 19});
    ground({46, 15});
    ground({46, 25});
    wire("r", {46, 21}, {60, 21});
  }

  // Makes a part of `code` and places it from "r" at (60, y) to ground at (68, y).
  template <class T>
  T* between(int code, int y) {
    auto* c = tp.make<T>(code).release();
    if (!c) return nullptr;
    c->rot = 0;
    c->pt[0] = {64, y};
    if (y < top) {
      wire("r", {60, y}, {60, top});
      top = y;
    }
    place(c, {{"r", {60, y}}, {"0", {68, y}}});
    ground({68, y});
    return c;
  }
};

}  // namespace trevum::testing
