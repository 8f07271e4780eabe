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

}  // namespace ide
