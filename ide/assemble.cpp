/*
 * Runs one assembly from start to end through an AssembleHost. The markers, unsaved sources and
 * output window are dealt with first, then the path is settled, checked and handed to the
 * assembler with its folder. Each refusal returns false before the assembler is reached.
 */
#include "ide/assemble.h"

#include <unistd.h>

#include "ide/file_types.h"
#include "util/cmdline.h"
#include "util/sink.h"

namespace ide {

std::string ide_assemble_command_line(std::string_view path) {
    return "  -L -w " + kit::quote_command_arg(path);
}

bool ide_assemble_command(AssembleHost& host, IdePaths& paths, const std::string* source) {
    host.clear_goto_markers();
    host.save_sources_before_build();
    host.output_clear();

    std::string path;
    if (source) {
        path = *source;
    } else {
        auto chosen = host.choose_source(paths.last_assembled);
        if (!chosen) return false;
        path = *chosen;
    }
    if (!host.is_asm_source(path)) {
        if (ide_ext_equals(path, "lst")) {
            host.error_box(
                kit::format("'%s' can't be assembled since the filename conflicts with assembler "
                            "generated files",
                            path.c_str()));
            return false;
        }
        if (!host.ask_yes_no(
                kit::format("'%s' has wrong extension, assemble anyway?", path.c_str())))
            return false;
    }

    // the source's folder is the run's working folder; the process keeps its own
    std::string dir = kit::path_dir_name(path);
    // For a folder, X_OK means permission to enter it. An empty folder part skips the test and is
    // passed on as it is.
    if (!dir.empty() && ::access(dir.c_str(), X_OK) != 0) {
        host.error_box(kit::format("Can't change directory to '%s'", dir.c_str()));
        return false;
    }
    host.status("Assembling");
    host.run_assembler(ide_assemble_command_line(path), dir);
    // Set only after the run, so a cancelled or refused command leaves the dialog's starting file
    // as it was.
    paths.last_assembled = path;
    host.status("Ready");
    return true;
}

}  // namespace ide
