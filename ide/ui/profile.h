// What tells one IDE program from another: titles, settings key, splash texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"

class QWidget;

namespace ide {

struct IdeProfile {
    std::string title;                // product title, "BRANT 6 for VU12"
    std::string chip_label = "VU12";  // the chip on the splash picture's board
    std::string settings_key;         // application key under "Valdor"
    std::string version;              // "VERSION %s, RELEASE DATE %s" filled
    std::vector<std::string> feature_lines;
    std::vector<std::string> notice_lines;
    std::vector<std::string> licence_lines;
    int splash_ms = 6000;
    // help file: its name and the folder of our HTML pages that stands for it (under help/)
    std::string help_file;
    std::string help_folder;
    // the recent list holds the documents opened (the C IDE keeps workspaces there instead)
    bool recent_documents = true;
    // filters and default extension of the source file dialogs
    std::vector<plat::FileFilter> source_filters = {{"Source File (.asm,.s12)", "*.asm;*.s12"},
                                                    {"List Files (.lst)", "*.lst"},
                                                    {"Any File (*.*)", "*"}};
    std::string source_ext = "asm";
    // assembly sources: their extensions and the lexer's keyword lists (empty: the CPU12 lists)
    std::vector<std::string> asm_extensions = {"s12", "asm"};
    std::string asm_instruction_words;
    std::string asm_register_words;
    // what writes the sources before it runs, as the close question names it
    std::string build_name = "Assemble";
    bool terminal_menu = true;  // the Debug menu's Terminal submenu
    // the frame's commands 42054-42056 set the simulator's processor family (else it stays 1)
    bool family_commands = false;
    // the simulator setup of a first start, a descriptor in the kit's config/targets ("": none)
    std::string first_simulator_setup;

    bool is_asm_source(std::string_view name) const;

    static IdeProfile br6_vu12();
    static IdeProfile vek12();
    static IdeProfile br6_tuva();
};

// Puts the profile's texts into the About dialog (title, notices 1004, licence 1251, version
// 2018).
void ide_fill_about(QWidget* dialog, const IdeProfile& p);

}  // namespace ide
