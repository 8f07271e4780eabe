// Command numbers of the IDE windows. Menus, keys, windows and tests send the same numbers.
#pragma once

namespace ide::cmd {

// keys of the accelerator table
inline constexpr int kKeyOpen = 40025;  // Ctrl+O
inline constexpr int kKeySave = 40026;  // Ctrl+S
inline constexpr int kKeyFind = 40027;  // Ctrl+F
inline constexpr int kKeyLeft = 40030;
inline constexpr int kKeyUp = 40031;
inline constexpr int kKeyDown = 40032;
inline constexpr int kKeyRight = 40033;

// editor documents
inline constexpr int kQueryModified = 42002;
inline constexpr int kQueryTitleMark = 42003;
inline constexpr int kGotoLineMark = 42004;
inline constexpr int kShowPcLine = 42005;
inline constexpr int kClose = 42018;
inline constexpr int kSave = 42019;
inline constexpr int kSaveAs = 42021;
inline constexpr int kPrint = 42023;
inline constexpr int kRedo = 42031;
inline constexpr int kUndo = 42042;
inline constexpr int kCut = 42043;
inline constexpr int kCopy = 42044;
inline constexpr int kPaste = 42045;
inline constexpr int kDelete = 42046;
inline constexpr int kSelectAll = 42047;
inline constexpr int kFindReplace = 42048;
inline constexpr int kUpdateLineCol = 42058;
inline constexpr int kIsSamePath = 42059;
inline constexpr int kSaveForBuild = 42060;

// frame
inline constexpr int kTerminalReload = 42009;
inline constexpr int kCreateOutput = 42010;
inline constexpr int kOutputDestroy = 42015;  // Output window
inline constexpr int kTerminalLoad = 42016;
inline constexpr int kSaveAll = 42022;
inline constexpr int kExit = 42027;
inline constexpr int kAbout = 42029;
inline constexpr int kHelp = 42030;
inline constexpr int kCascade = 42038;
inline constexpr int kTile = 42039;
inline constexpr int kArrangeIcons = 42040;
inline constexpr int kCloseAll = 42041;
inline constexpr int kGotoLine = 42053;
inline constexpr int kFamily0 = 42054;
inline constexpr int kFamily1 = 42055;
inline constexpr int kFamily2 = 42056;
inline constexpr int kSimulator = 42097;
inline constexpr int kSimulatorWindow = 42098;
inline constexpr int kAssemble = 42107;
inline constexpr int kTerminalOpen = 42124;
inline constexpr int kCom1 = 42125;  // .. kCom8
inline constexpr int kCom8 = 42132;
inline constexpr int kPortMap = 42200;        // the COM port map, reachable with no port open
inline constexpr int kDeviceWindows = 42201;  // shows the simulated devices' windows again
inline constexpr int kSimulatorRestart = 42174;
inline constexpr int kOpen = 42175;  // 42176..42181 open variants
inline constexpr int kOpenLast = 42181;
inline constexpr int kNew = 42182;  // 42183..42188 new variants
inline constexpr int kNewLast = 42188;
inline constexpr int kRecent0 = 42189;  // .. 42194
inline constexpr int kRecentLast = 42194;

}  // namespace ide::cmd
