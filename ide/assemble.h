// The Assemble command: the assembler's command line and the steps around the in-process run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ide/file_types.h"
#include "ide/paths.h"

namespace ide {

// "  -L -w \"<path>\"": listing and warnings on; the path quoted by the Windows rules.
std::string ide_assemble_command_line(std::string_view path);

// What the command needs of the IDE around it.
class AssembleHost {
  public:
    virtual ~AssembleHost() = default;
    virtual void clear_goto_markers() = 0;
    virtual void save_sources_before_build() = 0;
    virtual void output_clear() = 0;
    // The source dialog starting at the last assembled file; nothing when cancelled.
    virtual std::optional<std::string> choose_source(const std::string& start) = 0;
    virtual void error_box(const std::string& text) = 0;
    virtual bool ask_yes_no(const std::string& text) = 0;
    virtual void status(std::string_view text) = 0;
    // The extension test of the program's assembly sources.
    virtual bool is_asm_source(std::string_view path) const { return ide_is_asm_source(path); }
    // One run of the assembler with the command line; relative names start in work_dir.
    virtual void run_assembler(const std::string& command_line, const std::string& work_dir) = 0;
};

// Runs the command for a source path (the top document) or none (asks). Returns true when the
// assembler ran.
bool ide_assemble_command(AssembleHost& host, IdePaths& paths, const std::string* source);

}  // namespace ide
