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
// A value or bounds popup opened from the grid reports CHANGE_POPUP_VALUE.
// A row's optimise box beside the grid: the flag alone, nothing recomputed.
constexpr std::uint32_t CHANGE_BOXSIDE_OPT_BOX = 0x100;
// The Thiele/Small editor's grid is a box-side grid: its boxes send this bit.
static_assert(CHANGE_TSDRIVER_OPT_NONLIN == CHANGE_BOXSIDE_OPT_BOX);

// Box: "Show parameters" shows the grid again and recomputes the box.
constexpr std::uint32_t CHANGE_BOX_SHOW = 0x1;
// Box: "Optimize" recomputes as a popup's value does.
constexpr std::uint32_t CHANGE_BOX_OPT = CHANGE_POPUP_VALUE;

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
// The transfer-function and biquad block windows.
// A value or switch: the block is computed again and the grid refilled.
constexpr std::uint32_t CHANGE_BLOCK_VALUE = 0x01;
// The fc multiplier fields, which share the bit the value popup reports a grid row with.
constexpr std::uint32_t CHANGE_BLOCK_POPUP = CHANGE_POPUP_VALUE;
// The section or sub-type shown again and computed.
constexpr std::uint32_t CHANGE_BLOCK_SHOW = 0x08;
// "Optimize": the controls shown again, the schematic redrawn.
constexpr std::uint32_t CHANGE_BLOCK_OPT = 0x10;
// The grid's optimise boxes: a value and the optimise switch at once.
constexpr std::uint32_t CHANGE_BLOCK_OPT_BOX = CHANGE_BLOCK_OPT | CHANGE_BLOCK_VALUE;

// ---- device windows ----
// The processor windows (crossover/EQ units and the Drive Rack windows): each
// field's value is snapped to the unit's steps.
constexpr std::uint32_t CHANGE_DEVICE_HP_FREQ = 0x01;
constexpr std::uint32_t CHANGE_DEVICE_LP_FREQ = 0x02;
constexpr std::uint32_t CHANGE_DEVICE_EQ_GAIN = 0x04;
constexpr std::uint32_t CHANGE_DEVICE_EQ_FREQ = 0x08;
constexpr std::uint32_t CHANGE_DEVICE_EQ_Q = 0x10;
constexpr std::uint32_t CHANGE_DEVICE_GAIN = 0x20;
constexpr std::uint32_t CHANGE_DEVICE_OPT_GAIN = 0x40;
constexpr std::uint32_t CHANGE_DEVICE_DELAY = 0x80;
constexpr std::uint32_t CHANGE_DEVICE_OPT_DELAY = 0x100;
// 0x200 is CHANGE_REFRESH.
// "Optimize": the response list enabled with it.
constexpr std::uint32_t CHANGE_DEVICE_OPT = 0x400;
// The EQ band's on switch: the band shown again.
constexpr std::uint32_t CHANGE_DEVICE_EQ_ON = 0x800;
// Bypass and invert: every field shown again, as the optimizer's refresh does.
constexpr std::uint32_t CHANGE_DEVICE_SWITCH = 0x1000;
// A window's first snap of every field it opens with.
constexpr std::uint32_t CHANGE_DEVICE_SNAP_ALL = CHANGE_DEVICE_HP_FREQ | CHANGE_DEVICE_LP_FREQ | CHANGE_DEVICE_EQ_GAIN |
                                                 CHANGE_DEVICE_EQ_FREQ | CHANGE_DEVICE_EQ_Q | CHANGE_DEVICE_GAIN |
                                                 CHANGE_DEVICE_OPT_GAIN | CHANGE_DEVICE_DELAY;

// ---- audio tool windows ----
// Merge tool (WM_TOOL_NOTIFY).
constexpr std::uint32_t CHANGE_QOV_PLOT = 0x01;      // the plot's frequency range, the reference radius
constexpr std::uint32_t CHANGE_QOV_MERGE = 0x02;     // the merge's lower gain, delay, transition, step
constexpr std::uint32_t CHANGE_QOV_ADD_GAIN = 0x04;  // an added curve's gain or delay in us
constexpr std::uint32_t CHANGE_QOV_BAFFLE = 0x08;    // the baffle and the place on it: drawn again
constexpr std::uint32_t CHANGE_QOV_RANGE = 0x10;     // the level range: only redrawn
constexpr std::uint32_t CHANGE_QOV_ADD_CM = 0x20;    // an added curve's delay in cm or radius

// Emulator window (WM_SELF_NOTIFY): every code redesigns the filters.
constexpr std::uint32_t CHANGE_EMULATOR_REDESIGN = 0x01;        // gain, delays, switches
constexpr std::uint32_t CHANGE_EMULATOR_PROTECTION = 0x02;      // the protection network's parts
constexpr std::uint32_t CHANGE_EMULATOR_CAUSAL_MARGIN = 0x04;   // the FFT margin: every design cache cleared
constexpr std::uint32_t CHANGE_EMULATOR_INTERVAL_END = 0x08;    // kept inside the file and after the start
constexpr std::uint32_t CHANGE_EMULATOR_INTERVAL_START = 0x10;  // kept before the end; the play position follows

// Measurement window (WM_TOOL_NOTIFY, also the engine's own commands).
constexpr std::uint32_t CHANGE_SEQPROBE_VIEW = 0x01;          // level offset, scale, plot range: redrawn
constexpr std::uint32_t CHANGE_SEQPROBE_WINDOW = 0x02;        // the time window: spectra computed again
constexpr std::uint32_t CHANGE_SEQPROBE_MERGE = 0x04;         // a merge field: its factors computed again
constexpr std::uint32_t CHANGE_SEQPROBE_MERGE_APPLY = 0x08;   // "Apply": the merged curves made
constexpr std::uint32_t CHANGE_SEQPROBE_RATE = 0x10;          // the custom sample rate
constexpr std::uint32_t CHANGE_SEQPROBE_CAPTURE_DONE = 0x20;  // from the audio side: a capture to process

// ---- optimizer and tolerance windows ----
// Optimizer window.
constexpr std::uint32_t CHANGE_NETOPT_TARGET = 0x01;       // a target's value or switch
constexpr std::uint32_t CHANGE_NETOPT_LOWER_BOUND = 0x02;  // a range's lower end: kept below the upper
constexpr std::uint32_t CHANGE_NETOPT_UPPER_BOUND = 0x04;  // a range's upper end: kept above the lower
constexpr std::uint32_t CHANGE_NETOPT_EQ_LEVEL = 0x08;     // the EQ target's level or Q
constexpr std::uint32_t CHANGE_NETOPT_XO_POINT = 0x10;     // a crossover point: the list refilled
constexpr std::uint32_t CHANGE_NETOPT_EQ_SWITCH = 0x20;    // an EQ or phase switch: the EQ controls shown again
// The run's timer (WM_SELF_NOTIFY): one step.
constexpr std::uint32_t CHANGE_NETOPT_STEP = 0x01;

// ---- the shell: main window, graphs, snapshots, settings ----
// Graph window: a plot's clone box; the plot's index travels in lParam.
constexpr std::uint32_t CHANGE_GRAPH_CLONE = 0x01;

// Pen window: the width field.
constexpr std::uint32_t CHANGE_PEN_WIDTH = 0x01;

// Snapshots window.
constexpr std::uint32_t CHANGE_SNAPSHOTS_OFFSET = 0x01;  // the level offset
constexpr std::uint32_t CHANGE_SNAPSHOTS_RANGE = 0x02;   // a plot's range
constexpr std::uint32_t CHANGE_SNAPSHOTS_Z = 0x04;       // impedance limits: the top kept above the bottom
constexpr std::uint32_t CHANGE_SNAPSHOTS_FLOW = 0x08;    // lower frequency: kept 100 Hz below the upper
constexpr std::uint32_t CHANGE_SNAPSHOTS_FHIGH = 0x10;   // upper frequency: kept 100 Hz above the lower

// Settings window: what each field asks of the graphs and the circuit.
constexpr std::uint32_t CHANGE_SETTINGS_DISPLAY = 0x01;        // a plot's range and switches
constexpr std::uint32_t CHANGE_SETTINGS_Z_RANGE = 0x02;        // impedance limits: the top kept above the bottom
constexpr std::uint32_t CHANGE_SETTINGS_LISTENER = 0x04;       // the listening point: lists rebound, totals
constexpr std::uint32_t CHANGE_SETTINGS_OVERLAY = 0x08;        // off-axis overlays and power response
constexpr std::uint32_t CHANGE_SETTINGS_TF_ERROR = 0x10;       // the transfer function's error terms: solved
constexpr std::uint32_t CHANGE_SETTINGS_SCHEMATIC = 0x20;      // the schematic's borders and node numbers
constexpr std::uint32_t CHANGE_SETTINGS_SAMPLE_RATE = 0x40;    // the global sample rate: everything
constexpr std::uint32_t CHANGE_SETTINGS_POLAR = 0x80;          // the polar plot
constexpr std::uint32_t CHANGE_SETTINGS_FLOW = 0x100;          // shown range, lower end
constexpr std::uint32_t CHANGE_SETTINGS_FHIGH = 0x200;         // shown range, upper end
constexpr std::uint32_t CHANGE_SETTINGS_FLOW_GRID = 0x400;     // computed range, lower end: a new grid
constexpr std::uint32_t CHANGE_SETTINGS_FHIGH_GRID = 0x800;    // computed range, upper end: a new grid
constexpr std::uint32_t CHANGE_SETTINGS_TD_FS = 0x1000;        // the time domain's rate
constexpr std::uint32_t CHANGE_SETTINGS_TD_LENGTH = 0x2000;    // delays and the shown length: kept inside N
constexpr std::uint32_t CHANGE_SETTINGS_TD_ENABLE = 0x4000;    // the time domain's switch: rebound
constexpr std::uint32_t CHANGE_SETTINGS_REFERENCE = 0x8000;    // the reference curve's offset
constexpr std::uint32_t CHANGE_SETTINGS_LEGENDS = 0x10000;     // legends and call-outs of the graph window
constexpr std::uint32_t CHANGE_SETTINGS_INPUT = 0x20000;       // the input voltage: everything
constexpr std::uint32_t CHANGE_SETTINGS_THERMAL = 0x40000;     // the thermal model: everything
constexpr std::uint32_t CHANGE_SETTINGS_NODES = 0x80000;       // the voltage probes' nodes: rebound, everything
constexpr std::uint32_t CHANGE_SETTINGS_GRID = 0x100000;       // points or temperature: a new grid and speed of sound
constexpr std::uint32_t CHANGE_SETTINGS_POLAR_MAP = 0x200000;  // the polar map's margin: only the graphs

}  // namespace trevum
