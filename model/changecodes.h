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

// Resistor, inductor and capacitor windows.
constexpr std::uint32_t CHANGE_PASSIVE_VALUE = 0x01;  // value, Ri, ESR, loss, tolerance
constexpr std::uint32_t CHANGE_PASSIVE_MIN = 0x02;    // the optimizer's minimum
constexpr std::uint32_t CHANGE_PASSIVE_MAX = 0x04;    // the optimizer's maximum
constexpr std::uint32_t CHANGE_PASSIVE_NUM = 0x08;    // the component's number
constexpr std::uint32_t CHANGE_PASSIVE_OPT = 0x10;    // "Optimize"

// Transformer windows: a winding's turns.
constexpr std::uint32_t CHANGE_TRAFO_TURNS = 0x01;

// Generator window: the voltage gain.
constexpr std::uint32_t CHANGE_GEN_GAIN = 0x01;

// Gain block window.
constexpr std::uint32_t CHANGE_GAIN_VALUE = 0x01;  // the gain
constexpr std::uint32_t CHANGE_GAIN_MIN = 0x02;    // the optimizer's minimum
constexpr std::uint32_t CHANGE_GAIN_MAX = 0x04;    // the optimizer's maximum
constexpr std::uint32_t CHANGE_GAIN_NUM = 0x08;    // the component's number
constexpr std::uint32_t CHANGE_GAIN_OPT = 0x10;    // "Optimize"

// Delay block window.
constexpr std::uint32_t CHANGE_DELAY_FS = 0x01;      // sample rate: the delay follows
constexpr std::uint32_t CHANGE_DELAY_DELAY = 0x02;   // delay: the sample rate follows
constexpr std::uint32_t CHANGE_DELAY_GLOBAL = 0x04;  // "Use global sample rate"
// "Show component text": shows both fields again, as a delay and a rate switch do.
constexpr std::uint32_t CHANGE_DELAY_SHOW = CHANGE_DELAY_DELAY | CHANGE_DELAY_GLOBAL;
constexpr std::uint32_t CHANGE_DELAY_NUM = 0x08;  // the component's number
constexpr std::uint32_t CHANGE_DELAY_OPT = 0x10;  // "Optimize"

// Complex impedance window: the data's scale.
constexpr std::uint32_t CHANGE_COMPLEXZ_SCALE = 0x02;

// Driver editor (measured data).
constexpr std::uint32_t CHANGE_DRIVER_UNIT = 0x01;     // a unit's place, delay, shape: solved again
constexpr std::uint32_t CHANGE_DRIVER_DATA = 0x02;     // a unit's data scaling or borrowing: reselected
constexpr std::uint32_t CHANGE_DRIVER_HEATING = 0x04;  // voice-coil heating: its rule shown again

// Thiele/Small driver editor.
constexpr std::uint32_t CHANGE_TSDRIVER_GRID = 0x01;          // grid refilled, unit recomputed
constexpr std::uint32_t CHANGE_TSDRIVER_POPUP = 0x02;         // the value popup of a grid row (the popup's own code)
constexpr std::uint32_t CHANGE_TSDRIVER_DUAL_VC = 0x04;       // "Dual voice coils"
constexpr std::uint32_t CHANGE_TSDRIVER_OPTIMIZE = 0x08;      // "Optimize"
constexpr std::uint32_t CHANGE_TSDRIVER_SHOW_PARAM = 0x10;    // "Show parameters"
constexpr std::uint32_t CHANGE_TSDRIVER_HEATING = 0x20;       // the unit's heating values
constexpr std::uint32_t CHANGE_TSDRIVER_HF_DELAY = 0x40;      // mid/high-frequency model, acoustic delay
constexpr std::uint32_t CHANGE_TSDRIVER_AUTO_COMPUTE = 0x80;  // "Autocompute"
// The grid's optimise boxes (the box-side windows' box code) and the nonlinearity "Enable".
constexpr std::uint32_t CHANGE_TSDRIVER_OPT_NONLIN = 0x100;
// 0x200 is CHANGE_REFRESH.
constexpr std::uint32_t CHANGE_TSDRIVER_FIXED_BOX = 0x400;     // the fixed boxes beside the grid
constexpr std::uint32_t CHANGE_TSDRIVER_TOLERANCE = 0x800;     // tolerance boxes and limits
constexpr std::uint32_t CHANGE_TSDRIVER_HEAT_SWITCH = 0x1000;  // the component's heating "Enable"

// Bl(x) and Cms(x) tables window.
constexpr std::uint32_t CHANGE_BLCMS_REL_BL = 0x01;   // "Rel Bl at 0mm"
constexpr std::uint32_t CHANGE_BLCMS_INV_CMS = 0x02;  // "1/Cms"
constexpr std::uint32_t CHANGE_BLCMS_REL_CMS = 0x04;  // "Rel Cms at 0mm"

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
