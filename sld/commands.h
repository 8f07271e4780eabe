// The debugger's command numbers, one table for all who send or take them: the C IDE's
// debugging menu and Debug toolbar, the debugger window with its toolbar and popups, and tests.
//
// To add a command: give it a number here, handle it in SldWindow::on_command (a window
// command) or in the C IDE's debugger (Vek12Debugger::on_command, for one that needs the
// frame), and send it from the menu (CideFrame::build_menus, routed in CideFrame::on_command)
// or a toolbar.
#pragma once

namespace sld::cmd {

inline constexpr int kStepOver = 42155;  // "&Next", Step Over
inline constexpr int kStepInto = 42156;  // Step Into, Step Instruction
inline constexpr int kStepOut = 42157;
inline constexpr int kRestart = 42161;  // asks first, then restarts the program
inline constexpr int kRun = 42162;
inline constexpr int kEndSession = 42163;  // "&Close" and the window's close
inline constexpr int kUpdateAuto = 42164;  // the auto pane read again
inline constexpr int kShowGlobals = 42165;
inline constexpr int kBreakpoints = 42166;  // the menu's item: opens the breakpoint dialog
inline constexpr int kBreakDialog = 42167;  // the window's: the breakpoint dialog
inline constexpr int kRunNoBreaks = 42168;
// "Break Running Program": the frame halts the target, then the window shows the stop.
inline constexpr int kHalt = 42171;
inline constexpr int kRunToCursor = 42172;  // the caret's line, or the line clicked in the view
inline constexpr int kToggleBreak = 42173;  // a breakpoint on that line set or removed

}  // namespace sld::cmd
