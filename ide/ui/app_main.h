// The start of an assembler IDE program: settings, dialogs, the frame of a profile, the paths
// from the program file, the splash, the file named on the command line, the message loop.
#pragma once

#include <functional>

#include "ide/ui/frame.h"

namespace ide {

// `install` adds what the program brings to the frame (its assembler, simulator, terminals).
int ide_run_program(int argc, char** argv, IdeProfile profile,
                    const std::function<void(IdeFrame&)>& install);

}  // namespace ide
