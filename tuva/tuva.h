// The TUVA training computer and its simulator window's logic, toolkit-free (the Qt window is in
// tuva/ui).
//
// Map of the library:
//   asm_backend.h  TuvaBackend (the assembler back end: mnemonic table, tuva_read_token, the
//                  operand parser and class encoders, listing column, banner)
//   opcodes.h      kOpcodeMap: the 256 byte values with mnemonic, operation, mode, cycles
//   cpu.h          Cpu: TuvaRegisters, tuva_execute (execute and/or disassemble), tuva_alu,
//                  tuva_get_reg / tuva_set_reg, tuva_reset_cpu
//   bus.h          Bus: tuva_mem_read / tuva_mem_write (ports 0xFD, 0xFE), peek and poke,
//                  break-on-IO, tuva_devices_connect; TuvaWboxDialogModel (the check-box rules)
//   state.h        TuvaStateImage: undo snapshot and .tvstate files
//   machine.h      Machine: load, step, run to a breakpoint, previous, save and load state
//   panel.h        the panel's metrics, control places, enabled controls, grid moves and menu
//   controller.h   TuvaController: the simulator window's commands over sim::PanelController
//                  (sim/panel_controller.h), its grid, fields and run timer
// The device slots, the S-record loader and the breakpoint table are the simulator's
// (sim/devices.h, sim/loader.h); TuvaLoadTarget loads into the writable RAM only.
#pragma once

#include "tuva/asm_backend.h"
#include "tuva/bus.h"
#include "tuva/cpu.h"
#include "tuva/machine.h"
#include "tuva/opcodes.h"
#include "tuva/state.h"
