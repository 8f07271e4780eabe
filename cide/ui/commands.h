// Command numbers of the C IDE's frame, beside the IDE's own (ide/commands.h) and the
// debugger's (sld/commands.h).
#pragma once

#include "ide/commands.h"
#include "sld/commands.h"

namespace cide::cmd {

using namespace ide::cmd;
// the debugging menu and the Debug toolbar: the debugger's numbers
using namespace sld::cmd;

inline constexpr int kNewWorkspace = 42033;
inline constexpr int kOpenWorkspace = 42034;
inline constexpr int kCloseWorkspace = 42035;
inline constexpr int kConfigDebug = 42036;
inline constexpr int kConfigFinal = 42037;
inline constexpr int kFindInFiles = 42051;
inline constexpr int kStopSearch = 42052;
inline constexpr int kSelectSimConfig = 42086;
inline constexpr int kClearSimConfig = 42088;
inline constexpr int kEditSimConfig = 42089;
inline constexpr int kRunSimulator = 42095;
inline constexpr int kMachineLevel = 42097;
inline constexpr int kMake = 42107;
inline constexpr int kBuild = 42108;
inline constexpr int kBuildAll = 42109;
inline constexpr int kNewProject = 42110;
inline constexpr int kInsertProject = 42112;
inline constexpr int kCloseProject = 42113;
inline constexpr int kUpdateDependencies = 42114;
inline constexpr int kSettings = 42115;
inline constexpr int kViewProjectManager = 42116;
inline constexpr int kClean = 42117;
inline constexpr int kInsertFiles = 42118;
inline constexpr int kSetActiveProject = 42119;
inline constexpr int kStopBuild = 42120;         // toolbar Stop: ends the running tool
inline constexpr int kShowToolCommands = 42121;  // Build menu switch: tool command lines in Output

// directory shortcuts of Open File (42175..42181) and New File (42182..42188)
inline constexpr int kOpenCurrent = 42175, kOpenWorkspaceDir = 42176, kOpenProjectDir = 42177,
                     kOpenConfigDir = 42178, kOpenLibSrcDir = 42179, kOpenIncludeDir = 42180,
                     kOpenStartDir = 42181;
inline constexpr int kNewCurrent = 42182, kNewWorkspaceDir = 42183, kNewProjectDir = 42184,
                     kNewConfigDir = 42185, kNewLibSrcDir = 42186, kNewIncludeDir = 42187,
                     kNewStartDir = 42188;

}  // namespace cide::cmd
