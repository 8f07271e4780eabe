/*
 * Builds the settings that make one code base appear as three different IDE programs, and fills
 * the About dialog from them. Each factory returns a complete profile by value: br6_vu12 and vek12
 * start from the defaults in the struct, while br6_tuva starts from br6_vu12 and replaces what
 * differs. A field added to br6_vu12 therefore reaches br6_tuva too, unless it is overridden
 * there.
 */
#include "ide/ui/profile.h"

#include <QLabel>
#include <QLayout>
#include <QStringList>

#include "ide/file_types.h"
#include "util/sink.h"
#include "util/version.h"

namespace ide {

IdeProfile IdeProfile::br6_vu12() {
    IdeProfile p;
    p.title = "BRANT 6 for VU12";
    p.settings_key = "BRANT6_VU12";
    p.version = kit::format("VERSION %s, RELEASE DATE %s", kit::kKitVersion, kit::kKitReleaseDate);
    // Copies the title, so p.title has to be set before this line.
    p.feature_lines = {p.title, " * Integrated Development Environment", " * Assembler",
                       " * Single board computer Simulator",
                       " * Peripheral device Input-/Output simulator"};
    p.notice_lines = {"Copyright (c) Valdor teaching kit authors",    "", " ", "Scintilla:",
                      "Copyright (c) the editor component's authors", ""};
    p.licence_lines = {"", ""};
    p.help_file = "Brant6_VU12.chm";
    p.help_folder = "br6_vu12";
    p.first_simulator_setup = "vu12_leds.hc12sim";
    return p;
}

IdeProfile IdeProfile::vek12() {
    // Starts from the struct's defaults, so asm_extensions stays s12 and asm: C files can be
    // opened through the filters below but do not count as assembly sources.
    IdeProfile p;
    p.title = "VEK12 - for VU12 (MC68HCS12)";
    p.build_name = "the build";
    p.settings_key = "VEK12";
    p.version = kit::format("VERSION %s, RELEASE DATE %s", kit::kKitVersion, kit::kKitReleaseDate);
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
    p.family_commands = true;
    return p;
}

void ide_fill_about(QWidget* d, const IdeProfile& p) {
    d->setWindowTitle(QString::fromStdString(p.title));
    // Puts line breaks between the entries only: the two empty licence lines give a single "\r\n",
    // and an empty list gives an empty text.
    auto join = [](const std::vector<std::string>& lines) {
        QStringList l;
        for (const auto& s : lines) l << QString::fromStdString(s);
        return l.join("\r\n");
    };
    // The dialog must already have a layout, as the pointer is used unchecked. Each call adds
    // three more labels, so one call per dialog is enough.
    auto* lay = d->layout();
    for (auto [name, text] :
         {std::pair{"1004", join(p.notice_lines)}, std::pair{"1251", join(p.licence_lines)},
          std::pair{"2018", QString::fromStdString(p.version)}}) {
        // The dialog is the parent and deletes the label with itself.
        auto* label = new QLabel(text, d);
        // The number serves as object name, by which findChild can reach the label.
        label->setObjectName(name);
        lay->addWidget(label);
    }
}

bool IdeProfile::is_asm_source(std::string_view name) const {
    // The entries are extensions without their dot, and the first match decides; an empty list
    // matches nothing.
    for (const std::string& e : asm_extensions)
        if (ide_ext_equals(name, e)) return true;
    return false;
}

IdeProfile IdeProfile::br6_tuva() {
    IdeProfile p = br6_vu12();
    p.title = "BRANT 6 for TUVA";
    p.chip_label = "TUVA";
    p.settings_key = "BRANT6_TUVA";
    p.version = kit::format("VERSION %s, RELEASE DATE %s", kit::kKitVersion, kit::kKitReleaseDate);
    // Must be refilled after the title changes, since the inherited list holds a copy of the VU12
    // title.
    p.feature_lines = {p.title, " * Integrated Development Environment", " * Assembler",
                       " * Training computer Simulator",
                       " * Peripheral device Input-/Output simulator"};
    // Drops the inherited vu12_leds.hc12sim, so a first start has no setup.
    p.first_simulator_setup.clear();
    p.help_file = "Brant6_TUVA.chm";
    p.help_folder = "br6_tuva";
    // Replaces the inherited list, so s12 files are no longer assembly sources here.
    p.asm_extensions = {"stuva", "asm"};
    p.source_filters = {{"Source File (.asm,.stuva)", "*.asm;*.stuva"},
                        {"List Files (.lst)", "*.lst"},
                        {"Any File (*.*)", "*"}};
    p.source_ext = "stuva";
    // Non-empty lists take the place of the CPU12 ones. The literals are joined as they stand, so
    // each needs its closing space: without it "bhi" and "bita" would merge into "bhibita".
    p.asm_instruction_words =
        " adca adcb adda addb anda andb andcc asla aslb asl  bcc bhs bcs blo beq bge bgt bhi "
        "bita bitb ble bls blt bmi bne bpl bra bsr bvc bvs  clra clrb clr cmpa cmpb cps cpx "
        "coma comb com  deca decb dex dec eora eorb exg  inca incb inx inc jmp jsr  ldaa ldab "
        "lds ldx leax leas  nega negb neg nop oraa orab orcc  psha pshb pshc pshx pula pulb "
        "pulc pulx  rola rolb rol rts  sbca sbcb staa stab sts stx suba subb  tfr tsta tstb "
        "tst ";
    p.asm_register_words = " a b x sp ccr ";
    p.terminal_menu = false;
    return p;
}

}  // namespace ide
