// Where a program finds the kit's files.
//
// In the build tree the programs sit in <build>/apps with the data beside that folder
// (<build>/config, include, lib, src, templates) and their help pages in <build>/apps/help.
// Installed, the programs sit in <prefix>/bin and everything they read in
// <prefix>/share/valdor-kit (help pages in its help folder); the tools they start that are not
// programs of their own (the preprocessor wrapper) sit in <prefix>/libexec/valdor-kit.
// Both are found from the program's own folder, so a tree works at any prefix and moved whole.
#pragma once

#include <string>
#include <string_view>

namespace kit {

inline constexpr const char* kKitFolder = "valdor-kit";

// The running program's file (from /proc/self/exe); `fallback` (argv[0]) when that cannot be
// read.
std::string program_file(std::string_view fallback = {});
// The folder of program_file(); empty when there is none.
std::string program_dir(std::string_view fallback = {});

// The folder that holds config/, include/, lib/, src/ and templates/ for a program in
// `program_dir`; empty for an empty `program_dir`.
std::string kit_data_dir(std::string_view program_dir);

// The folder of the help pages (one folder per program below it).
std::string kit_help_dir(std::string_view program_dir);

// The folder of the helper tools a program starts (the `cpp` wrapper).
std::string kit_tool_dir(std::string_view program_dir);

}  // namespace kit
