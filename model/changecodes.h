#pragma once
// Every change code a window receives with WM_VALUE_CHANGED (or with its own
// WM_SELF_NOTIFY or WM_TOOL_NOTIFY), by name. Each code is one bit or a union
// of bits, and a window tests what it received as bits: `code & CHANGE_X`.
// Codes are the window's own: the same bit means different things in
// different windows, so each window's codes have a block of their own below.
#include <cstdint>

namespace trevum {

// ---- every component and block window ----

// The optimizer sends it after each step: the window shows its bound values again.
constexpr std::uint32_t CHANGE_REFRESH = 0x200;
// A window's own first fill: every bit.
constexpr std::uint32_t CHANGE_ALL = 0xffff;

// ---- the value and bounds popups ----

// A popup wrote its parameter; lParam is the grid row it edits.
constexpr std::uint32_t CHANGE_POPUP_VALUE = 0x2;
// The popups' own edits: the value popup's one edit, the bounds popup's three.
constexpr std::uint32_t CHANGE_POPUP_EDIT = 0x1;
constexpr std::uint32_t CHANGE_BOUNDS_VALUE = 0x1;
constexpr std::uint32_t CHANGE_BOUNDS_MIN = 0x2;
constexpr std::uint32_t CHANGE_BOUNDS_MAX = 0x4;


// ---- component dialogs and the driver editors ----



// ---- box-side windows, group windows and wizards ----



// ---- filter block windows ----



// ---- device windows ----



// ---- audio tool windows ----



// ---- optimizer and tolerance windows ----



// ---- the shell: main window, graphs, snapshots, settings ----



}  // namespace trevum
