// Kinds of files, decided by the extension alone.
#pragma once

#include <string>
#include <string_view>

namespace ide {

enum DocumentType : int {
    kDocText = 0,
    kDocAsm = 1,
    kDocC = 2,
    kDocHeader = 3,
    kDocLinkerScript = 4,
    kDocAdaBody = 10,
    kDocAdaSpec = 11,
};

enum BuildFileKind : int {
    kKindNone = 0,
    kKindObject = 10,
    kKindLibrary = 11,
    kKindCSource = 12,
    kKindAsmSource = 13,
    kKindMakefile = 14,
    kKindWorkspace = 15,
    kKindPreprocessed = 16,
    kKindSRecord = 17,
    kKindHeader = 18,
    kKindLinkerScript = 19,
};

// 1 when the text after the last '.' (or from it, for an extension given with its dot), cut at
// a closing double quote, equals ext ignoring ASCII case.
int ide_ext_equals(std::string_view path, std::string_view ext);
DocumentType ide_doc_type(std::string_view path);
int ide_is_asm_source(std::string_view path);
BuildFileKind ide_file_kind(std::string_view path);

// The path named by the program's command line: a leading double quote and everything from the
// last double quote on are removed. Empty for an empty text.
std::string ide_command_line_path(std::string_view text);

}  // namespace ide
