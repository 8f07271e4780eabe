// Voltrix at register-transfer level, without windows.
//
// Map of the library:
//   hex.h         lt_get_hex_byte, lt_hex_text, lt_hex_pair_value, the memory line
//   (logic/gates/alu.h lt_alu_compute: the sixteen-function ALU the datapath computes with)
//   state.h       DatapathState, RegisterModule, Signal; lt_dp_resolve_bus, lt_dp_combine,
//                 lt_dp_clock, lt_dp_reset_registers, lt_dp_scroll_memory
//   exercises.h   BusTransferModel, ControlTableModel (+ lt_view_alu), RwmModel,
//                 ManualControlModel
//   view_files.h  .vx6 / .vx12 / .vx3 writers and checked readers, file helpers
//   control.h     EquationScanner (lt_eq_value), HardwiredUnit, .hwt
//   micro.h       MicroMemory (lt_mm_access, .mmtuva), .mctuva, MicroUnit, MicroEditor
#pragma once

#include "logic/datapath/control.h"
#include "logic/datapath/exercises.h"
#include "logic/datapath/hex.h"
#include "logic/datapath/micro.h"
#include "logic/datapath/state.h"
#include "logic/datapath/view_files.h"
#include "logic/gates/alu.h"
