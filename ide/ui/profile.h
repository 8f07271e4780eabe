// What tells one IDE program from another: titles, settings key, splash texts.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace ide {

struct IdeProfile {
    std::string title;         // product title, "BRANT 6 for VU12"
    std::string settings_key;  // application key under "Valdor"
    std::string version;       // "VERSION %s, RELEASE DATE %s" filled
    std::vector<std::string> feature_lines;
    std::vector<std::string> notice_lines;
    std::vector<std::string> licence_lines;
    int splash_ms = 6000;
    // help file: its name and the folder of our HTML pages that stands for it (under help/)
    std::string help_file;
    std::string help_folder;
    // the recent list holds the documents opened (the C IDE keeps workspaces there instead)
    bool recent_documents = true;
    // filters and default extension of the source file dialogs (empty: the assembler's)
    std::vector<plat::FileFilter> source_filters;
    std::string source_ext = "asm";

    static IdeProfile br6_vu12();
    static IdeProfile vek12();
};

}  // namespace ide
