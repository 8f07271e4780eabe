/*
 * Sorts paths into document types and build kinds by extension, and unquotes a path from a command
 * line. All the sorting rests on ide_ext_equals, so letter case never matters and the first
 * matching extension decides.
 */
#include "ide/file_types.h"

#include "util/txt.h"

namespace ide {

using kit::txt_equal_nocase;

int ide_ext_equals(std::string_view path, std::string_view ext) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return 0;
    std::string_view tail =
        (!ext.empty() && ext[0] == '.') ? path.substr(dot) : path.substr(dot + 1);
    // A quoted path leaves its closing quote in the tail: asm" becomes asm. A dot in a folder name
    // does no harm: "src.c/main" gives the tail "c/main", which equals no extension.
    std::size_t q = tail.rfind('"');
    if (q != std::string_view::npos) tail = tail.substr(0, q);
    return txt_equal_nocase(tail, ext) ? 1 : 0;
}

DocumentType ide_doc_type(std::string_view p) {
    if (ide_ext_equals(p, "s12") || ide_ext_equals(p, "asm")) return kDocAsm;
    if (ide_ext_equals(p, "c")) return kDocC;
    if (ide_ext_equals(p, "h")) return kDocHeader;
    if (ide_ext_equals(p, "lsc")) return kDocLinkerScript;
    if (ide_ext_equals(p, "adb")) return kDocAdaBody;
    if (ide_ext_equals(p, "ads")) return kDocAdaSpec;
    return kDocText;
}

// Narrower than ide_file_kind, whose table also counts "S" as an assembly source.
int ide_is_asm_source(std::string_view p) {
    return (ide_ext_equals(p, "s12") || ide_ext_equals(p, "asm")) ? 1 : 0;
}

BuildFileKind ide_file_kind(std::string_view p) {
    struct Row {
        const char* ext;
        BuildFileKind kind;
    };
    static constexpr Row rows[] = {
        {"o12", kKindObject},    {"s19", kKindSRecord},      {"asm", kKindAsmSource},
        {"s12", kKindAsmSource}, {"lsc", kKindLinkerScript}, {"S", kKindAsmSource},
        {"c", kKindCSource},     {"h", kKindHeader},         {"prep", kKindPreprocessed},
        {"e12", kKindLibrary},   {"m12", kKindMakefile},     {"w12", kKindWorkspace},
    };
    for (const auto& r : rows)
        if (ide_ext_equals(p, r.ext)) return r.kind;
    return kKindNone;
}

std::string ide_command_line_path(std::string_view text) {
    if (text.empty()) return {};
    if (text[0] == '"') {
        text.remove_prefix(1);
        // Cuts at the last quote, so "a.w12" -x in that form yields a.w12. Text without a leading
        // quote is returned unchanged.
        std::size_t q = text.rfind('"');
        if (q != std::string_view::npos) text = text.substr(0, q);
    }
    return std::string(text);
}

}  // namespace ide
