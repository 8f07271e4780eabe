#include "ide/ui/profile.h"

#include "util/sink.h"
#include "util/version.h"

namespace ide {

IdeProfile IdeProfile::br6_vu12() {
    IdeProfile p;
    p.title = "BRANT 6 for VU12";
    p.settings_key = "BRANT6_VU12";
    p.version = kit::format("VERSION %s, RELEASE DATE %s", kit::kKitVersion, kit::kKitReleaseDate);
    p.feature_lines = {p.title, " * Integrated Development Environment", " * Assembler",
                       " * Single board computer Simulator",
                       " * Peripheral device Input-/Output simulator"};
    p.notice_lines = {"Copyright (c) Valdor teaching kit authors",    "", " ", "Scintilla:",
                      "Copyright (c) the editor component's authors", ""};
    p.licence_lines = {"", ""};
    p.help_file = "Brant6_VU12.chm";
    p.help_folder = "br6_vu12";
    return p;
}

IdeProfile IdeProfile::vek12() {
    IdeProfile p;
    p.title = "VEK12 - for VU12 (MC68HCS12)";
    p.settings_key = "VEK12";
    p.version = kit::format("VERSION %s, RELEASE DATE %s", "1.8.6", "(27 December, 2011)");
    p.feature_lines = {p.title, " * Integrated Development Environment", " * C Compiler",
                       " * Assembler and Linker", " * Single board computer Simulator"};
    p.notice_lines = {"Copyright (c) Valdor teaching kit authors",    "", " ", "Scintilla:",
                      "Copyright (c) the editor component's authors", ""};
    p.licence_lines = {"", ""};
    p.help_file = "VEK12_VU12.chm";
    p.help_folder = "vek12";
    p.recent_documents = false;
    p.source_filters = {{"Source File (.c,.h,.asm,.s12)", "*.c;*.h;*.asm;*.s12"},
                        {"Linker Script (.lsc)", "*.lsc"},
                        {"Any File (*.*)", "*"}};
    p.source_ext = "c";
    return p;
}

}  // namespace ide
