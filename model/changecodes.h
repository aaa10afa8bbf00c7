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

// ---- filter block windows ----
// The transfer-function and biquad block windows.
// A value or switch: the block is computed again and the grid refilled.
constexpr std::uint32_t CHANGE_BLOCK_VALUE = 0x01;
// The fc multiplier fields; also the bit the value popup reports a grid row with.
constexpr std::uint32_t CHANGE_BLOCK_POPUP = 0x02;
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
