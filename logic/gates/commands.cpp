/*
 * Holds the fixed tables that tie command numbers to windows, keys, help files and menus. A
 * command chosen in a menu can be looked up with lt_view_for_command, whose row names the window
 * to create and the MenuId that goes with it; that id passed to lt_menu gives the window's menu
 * bar. The view and accelerator tables are constant and handed out as pointers or spans, while
 * each menu is built anew and belongs to the caller. The command number is the link between all of
 * these, so a new view needs both a row in the table and a menu item.
 */
#include "logic/gates/commands.h"

#include <array>

namespace logic {

namespace {

// Rows are sorted by command number, not by window class: MdiView5Child comes before MdiView4Child
// because 40005 is below 40006. Only the circuit box and the microprogrammed machine are marked
// single. The titles are window captions and may differ from the menu texts in lt_menu, so a
// renamed view may need a change in both places.
constexpr std::array kViews{
    ViewEntry{kCmdRegister, ViewKind::Register, "MdiView1Child", "Klockat Register", MenuId::Main,
              false},
    ViewEntry{kCmdAlu, ViewKind::Alu, "MdiView2Child", "Aritmetisk/Logisk enhet", MenuId::Main,
              false},
    ViewEntry{kCmdDatapathRwm, ViewKind::DatapathRwm, "MdiView3Child", "Dataväg med RWM",
              MenuId::View3, false},
    ViewEntry{kCmdCounter, ViewKind::Counter, "MdiView5Child", "Räknare", MenuId::Main, false},
    ViewEntry{kCmdBusTransfer, ViewKind::BusTransfer, "MdiView4Child",
              "Dataöverföring mellan register", MenuId::Main, false},
    ViewEntry{kCmdManualDatapath, ViewKind::ManualDatapath, "MdiView6Child",
              "Dataväg med manuell styrenhet", MenuId::View6, false},
    ViewEntry{kCmdGates, ViewKind::Gates, "MdiView7Child", "Elementära logiska funktioner",
              MenuId::Main, false},
    ViewEntry{kCmdAdder, ViewKind::Adder, "MdiView8Child", "Heladderare", MenuId::Main, false},
    ViewEntry{kCmdMux, ViewKind::Mux, "MdiView9Child", "Multiplexer", MenuId::Main, false},
    ViewEntry{kCmdXor, ViewKind::Xor, "MdiView10Child", "XOR Funktionen", MenuId::Main, false},
    ViewEntry{kCmdRwm, ViewKind::Rwm, "MdiView11Child", "Läs- och skrivbart minne (RWM)",
              MenuId::Main, false},
    ViewEntry{kCmdSimpleDatapath, ViewKind::SimpleDatapath, "MdiView12Child", "Enkel Dataväg",
              MenuId::View12, false},
    ViewEntry{kCmdCodeConverter, ViewKind::CodeConverter, "MdiView13Child", "Kodomvandlare",
              MenuId::Main, false},
    ViewEntry{kCmdSimpleAlu, ViewKind::SimpleAlu, "MdiView14Child", "Enkel Aritmetisk/Logisk enhet",
              MenuId::Main, false},
    ViewEntry{kCmdFlipFlops, ViewKind::FlipFlops, "MdiView15Child", "Vippor", MenuId::Main, false},
    ViewEntry{kCmdLoadEnable, ViewKind::LoadEnable, "MdiView16Child", "D-vippa med 'Load Enable'",
              MenuId::Main, false},
    ViewEntry{kCmdSequential, ViewKind::Sequential, "MdiView17Child", "Synkront sekvensnät",
              MenuId::Main, false},
    ViewEntry{kCmdCircuitBox, ViewKind::CircuitBox, "Toolbox", "Kopplingsboxen", MenuId::Toolbox,
              true},
    ViewEntry{kCmdMicroprogrammed, ViewKind::Microprogrammed, "mpTuva",
              "TUVA-datorn med mikroprogrammerad styrenhet", MenuId::Marc, true},
    ViewEntry{kCmdHardwired, ViewKind::Hardwired, "hwTuva", "TUVA-datorn med fast styrenhet",
              MenuId::HwTuva, false},
};

// The size is written out and must follow the list: an extra row fails to compile, while a removed
// row would leave an entry with an empty key and command 0 at the end.
constexpr std::array<Accelerator, 7> kAccelerators{{
    {"Del", kCmdDelete},
    {"Down", kCmdDown},
    {"Up", kCmdUp},
    {"Right", kCmdRight},
    {"Left", kCmdLeft},
    {"Shift+F4", kCmdTile},
    {"Shift+F5", kCmdCascade},
}};

// These three helpers keep the fields of a MenuItem consistent: only an item carries a command,
// and only a popup carries children. Popups and separators get command 0, which is therefore not
// usable as a real command.
MenuItem item(int command, std::string text) {
    return MenuItem{MenuItem::Item, std::move(text), command, {}};
}
MenuItem separator() { return MenuItem{MenuItem::Separator, {}, 0, {}}; }
MenuItem popup(std::string text, std::vector<MenuItem> items) {
    return MenuItem{MenuItem::Popup, std::move(text), 0, std::move(items)};
}

}  // namespace

const ViewEntry* lt_view_for_command(int command) {
    // A linear search, so the lookup does not depend on the row order. The pointer refers to the
    // static table and stays valid for the whole run; commands that open no window, such as
    // kCmdExit, give null.
    for (const ViewEntry& v : kViews)
        if (v.command == command) return &v;
    return nullptr;
}

std::span<const ViewEntry> lt_view_table() { return kViews; }

std::string_view lt_help_file(int command) {
    // From 40018 to 40026 the file number is the command minus 40016, so 40018 gives vxhv2.hlp and
    // 40026 gives vxhv10.hlp. The other cases do not follow that rule, which is why each one is
    // listed. The views point at string literals and need no owner.
    switch (command) {
        case 40012:
            return "vxhv1.hlp";
        case 40014:
            return "vxsim.hlp";
        case 40018:
            return "vxhv2.hlp";
        case 40019:
            return "vxhv3.hlp";
        case 40020:
            return "vxhv4.hlp";
        case 40021:
            return "vxhv5.hlp";
        case 40022:
            return "vxhv6.hlp";
        case 40023:
            return "vxhv7.hlp";
        case 40024:
            return "vxhv8.hlp";
        case 40025:
            return "vxhv9.hlp";
        case 40026:
            return "vxhv10.hlp";
        case kCmdHelpTuva:
            return "tuva.hlp";
        default:
            return {};
    }
}

std::span<const Accelerator> lt_accelerators() { return kAccelerators; }

std::vector<MenuItem> lt_menu(MenuId id) {
    // The three lists are built on each call and then moved into their popups below, so they must
    // not be used after arkiv has been created.
    std::vector<MenuItem> comb{
        item(kCmdGates, "Elementära logiska funktioner"),
        item(kCmdXor, "XOR Funktionen"),
        item(kCmdCodeConverter, "Kodomvandlare"),
        item(kCmdAdder, "Heladderare"),
        item(kCmdMux, "Multiplexer"),
        item(kCmdSimpleAlu, "Enkel Aritmetisk/Logisk enhet"),
        item(kCmdAlu, "Aritmetisk/Logisk enhet"),
        item(kCmdFlipFlops, "Vippor"),
        item(kCmdLoadEnable, "D-vippa med 'Load Enable'"),
        item(kCmdRegister, "Klockat Register"),
        item(kCmdSequential, "Synkront sekvensnät"),
        item(kCmdCounter, "Räknare"),
    };
    std::vector<MenuItem> datapath{
        item(kCmdBusTransfer, "Dataöverföring mellan register"),
        item(kCmdSimpleDatapath, "Enkel Dataväg"),
        item(kCmdRwm, "Läs- och skrivbart minne"),
        item(kCmdDatapathRwm, "Dataväg med RWM"),
        item(kCmdManualDatapath, "Dataväg med manuell styrenhet"),
    };
    std::vector<MenuItem> control{
        item(kCmdMicroprogrammed, "TUVA med mikroprogrammerad styrenhet")};
    // The hardwired machine's own menu does not offer to open itself again; the other menus do.
    if (id != MenuId::HwTuva) control.push_back(item(kCmdHardwired, "TUVA med fast styrenhet"));

    std::vector<MenuItem> arkiv{popup("Kombinatorik/Sekvensnät", std::move(comb)),
                                popup("Datavägen", std::move(datapath)),
                                popup("Styrenheten", std::move(control))};
    // Left out of the circuit box's own menu for the same reason.
    if (id != MenuId::Toolbox) arkiv.push_back(item(kCmdCircuitBox, "&Kopplingsboxen"));

    // the window's own items, framed by separators, before "Avsluta"
    std::vector<std::vector<MenuItem>> groups;
    // Each inner list becomes one block between separators. Main adds none, so its first menu
    // holds three popups, the circuit box item and the exit item, without a separator.
    switch (id) {
        case MenuId::Main:
            break;
        case MenuId::Toolbox:
            groups = {
                {item(kCmdCircuitLoad, "Läs in koppling"), item(kCmdCircuitSave, "Spara koppling")},
                {item(kCmdCircuitClear, "Rensa Arbetsytan"),
                 item(kCmdCircuitClose, "Stäng Kopplingsboxen")}};
            break;
        case MenuId::View3:
            // View3, View6 and View12 show the same two texts but send different commands, so the
            // command alone tells which kind of state file is meant.
            groups = {{item(kCmdLoadRwmState, "Läs in tillstånd"),
                       item(kCmdSaveRwmState, "Spara tillstånd")}};
            break;
        case MenuId::View6:
            groups = {{item(kCmdLoadManualState, "Läs in tillstånd"),
                       item(kCmdSaveManualState, "Spara tillstånd")}};
            break;
        case MenuId::View12:
            groups = {{item(kCmdLoadSimpleState, "Läs in tillstånd"),
                       item(kCmdSaveSimpleState, "Spara tillstånd")}};
            break;
        case MenuId::HwTuva:
            // These are the same two commands as in the Marc menu below, under other texts.
            // Whoever handles them has to know which window is active to tell the two machines
            // apart.
            groups = {{item(kCmdLoadPrimaryMemory, "Läs in tillstånd"),
                       item(kCmdSavePrimaryMemory, "Spara tillstånd")}};
            break;
        case MenuId::Marc:
            // Two blocks: primary memory first, then micro memory with its extra export item,
            // whose number has no name in the Command enum.
            groups = {{item(kCmdLoadPrimaryMemory, "Läs till primärminne"),
                       item(kCmdSavePrimaryMemory, "Spara primärminnesinnehåll")},
                      {item(kCmdLoadMicroMemory, "Läs till mikrominne"),
                       item(kCmdSaveMicroMemory, "Spara mikrominnesinnehåll"),
                       item(40068, "Exportera mikrominnesinnehåll")}};
            break;
    }
    // A separator goes in front of every block. The toolbox thus gets separator, two items,
    // separator, two items, and then the closing separator added below.
    for (auto& g : groups) {
        arkiv.push_back(separator());
        for (auto& i : g) arkiv.push_back(std::move(i));
    }
    // Moving the items out empties the strings but leaves the number of groups unchanged, so this
    // test still tells whether a block was added.
    if (!groups.empty()) arkiv.push_back(separator());
    arkiv.push_back(item(kCmdExit, "A&vsluta"));

    std::vector<MenuItem> bar{popup("&Arkiv", std::move(arkiv))};
    // Only the toolbox can place components. The numbers do not follow the order of the entries:
    // 32775 stands before 32774, and two entries lie in the 40000 range. Handlers must therefore
    // go by the number and not by the position in the menu.
    if (id == MenuId::Toolbox)
        bar.push_back(popup("&Ny Komponent", {
                                                 item(32773, "Inverterare"),
                                                 item(32775, "2 Ing AND"),
                                                 item(32774, "2 Ing NAND"),
                                                 item(32776, "3 Ing NAND"),
                                                 item(40040, "2 Ing NOR"),
                                                 item(32777, "XOR"),
                                                 item(32778, "Heladderare"),
                                                 item(32779, "Dubbel 4 ing MUX"),
                                                 item(32780, "8 ing MUX"),
                                                 item(32781, "JK-vippa"),
                                                 item(32782, "D-vippa"),
                                                 item(32783, "Räknare"),
                                                 item(40041, "7-sifferindikator"),
                                             }));
    // Appended last so that the help menu stays at the right end, with or without the component
    // menu.
    bar.push_back(popup("&Hjälp", {item(kCmdAbout, "&Om...")}));
    return bar;
}

}  // namespace logic
