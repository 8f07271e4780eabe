// A project of the C IDE in the fuzz folder, as the project manager holds one.
#pragma once

#include <memory>
#include <string>

#include "cide/project.h"
#include "platform/dialogs.h"
#include "tests/fuzz/fuzz.h"

namespace kit::fuzz {

struct ProjectRun {
    kit::StringSink out;
    plat::ScriptedDialogs dialogs;
    cide::Project prj{out, dialogs};
    ProjectRun() { prj.program_dir = at("inst/bin"); }
};

}  // namespace kit::fuzz
