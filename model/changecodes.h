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



// ---- component dialogs and the driver editors ----



// ---- box-side windows, group windows and wizards ----

// Shared by the windows with a parameter grid (the box-side windows, the
// advanced box editor, the group windows, the group wizard):
// A value or bounds popup opened from the grid set its row's parameter;
// the popups report with this bit.
constexpr std::uint32_t CHANGE_GRID_POPUP = 0x2;
// A row's optimise box beside the grid: the flag alone, nothing recomputed.
constexpr std::uint32_t CHANGE_BOXSIDE_OPT_BOX = 0x100;

// Box: "Show parameters" shows the grid again and recomputes the box.
constexpr std::uint32_t CHANGE_BOX_SHOW = 0x1;
// Box: "Optimize" recomputes as a popup's value does.
constexpr std::uint32_t CHANGE_BOX_OPT = CHANGE_GRID_POPUP;

// Port: a setting beside the grid (shown items, loss, ECM, Optimize): the
// tuning or, with the tuning row current, the length follows.
constexpr std::uint32_t CHANGE_PORT_EDIT = 0x1;
// Port: the nonlinear switch, which every view follows.
constexpr std::uint32_t CHANGE_PORT_NONLIN = 0x4;

// Passive radiator: a setting beside the grid (shown items, Optimize, Xmax).
constexpr std::uint32_t CHANGE_ABR_EDIT = 0x1;
// Passive radiator: the nonlinear switch, which every view follows.
constexpr std::uint32_t CHANGE_ABR_NONLIN = 0x4;

// Horn: the shape or "Show parameters": rows, profile and horn redone.
constexpr std::uint32_t CHANGE_HORN_SHAPE = 0x4;

// Box load: "Show reference".
constexpr std::uint32_t CHANGE_BOXL_SHOW = 0x1;
// Box load: the linked unit's coefficient B, which recomputes that unit.
constexpr std::uint32_t CHANGE_BOXL_COEFF = 0x2;

// Radiation: source, diffraction and shown items: the whole project follows.
constexpr std::uint32_t CHANGE_RAD_EDIT = 0x1;
// Radiation: a unit's place or turn, or the extra transfer function: only the totals.
constexpr std::uint32_t CHANGE_RAD_PLACE = 0x2;

// Baffle: any of its fields or switches: the whole project is recomputed.
constexpr std::uint32_t CHANGE_BAFFLE_EDIT = 0x10;

// Advanced box editor: loss, ECM, Xmax or a nonlinear switch of a member.
constexpr std::uint32_t CHANGE_ADVBOX_EXTRA = 0x10;
// Advanced box editor: "Optimize", which every member follows.
constexpr std::uint32_t CHANGE_ADVBOX_OPT = 0x20;

// Group properties: a "Show..." switch.
constexpr std::uint32_t CHANGE_GROUP_SHOW = 0x1;
// Group properties: "Optimize".
constexpr std::uint32_t CHANGE_GROUP_OPT = 0x2;

// ---- filter block windows ----



// ---- device windows ----



// ---- audio tool windows ----



// ---- optimizer and tolerance windows ----



// ---- the shell: main window, graphs, snapshots, settings ----



}  // namespace trevum
