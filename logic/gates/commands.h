// Command numbers of the trainer's menus and accelerators, and the frame's table of what each
// menu command opens.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace logic {

enum Command : int {
    // frame
    kCmdTile = 30,
    kCmdCascade = 31,
    kCmdArrangeIcons = 32,
    kCmdCloseAll = 33,
    kCmdCloseActive = 40009,
    kCmdExit = 40010,
    kCmdAbout = 40013,
    // exercise views
    kCmdRegister = 40002,
    kCmdAlu = 40003,
    kCmdDatapathRwm = 40004,
    kCmdCounter = 40005,
    kCmdBusTransfer = 40006,
    kCmdManualDatapath = 40007,
    kCmdGates = 40008,
    kCmdAdder = 40015,
    kCmdMux = 40016,
    kCmdXor = 40017,
    kCmdRwm = 40027,
    kCmdSimpleDatapath = 40028,
    kCmdCodeConverter = 40029,
    kCmdSimpleAlu = 40030,
    kCmdFlipFlops = 40031,
    kCmdLoadEnable = 40032,
    kCmdSequential = 40033,
    kCmdCircuitBox = 40034,
    kCmdMicroprogrammed = 40049,
    kCmdHardwired = 40065,
    // state files of the datapath views
    kCmdLoadManualState = 40050,
    kCmdLoadSimpleState = 40051,
    kCmdLoadRwmState = 40053,
    kCmdSaveManualState = 40054,
    kCmdSaveSimpleState = 40055,
    kCmdSaveRwmState = 40057,
    kCmdLoadPrimaryMemory = 40063,  // the TUVA views' primary memory
    kCmdSavePrimaryMemory = 40064,
    kCmdLoadMicroMemory = 40066,
    kCmdSaveMicroMemory = 40067,
    // circuit box
    kCmdCircuitClose = 40042,
    kCmdCircuitLoad = 40043,
    kCmdCircuitSave = 40044,
    kCmdCircuitClear = 40045,
    // keys
    kCmdDelete = 32772,
    kCmdDown = 32784,
    kCmdUp = 32785,
    kCmdRight = 40046,
    kCmdLeft = 40047,
    // help files (no menu item sends them)
    kCmdHelpTuva = 40078,
};

// The window kinds the frame creates; the numbers follow the class names MdiView1Child ...
enum class ViewKind {
    None,
    Register,        // MdiView1Child
    Alu,             // MdiView2Child
    DatapathRwm,     // MdiView3Child
    BusTransfer,     // MdiView4Child
    Counter,         // MdiView5Child
    ManualDatapath,  // MdiView6Child
    Gates,           // MdiView7Child
    Adder,           // MdiView8Child
    Mux,             // MdiView9Child
    Xor,             // MdiView10Child
    Rwm,             // MdiView11Child
    SimpleDatapath,  // MdiView12Child
    CodeConverter,   // MdiView13Child
    SimpleAlu,       // MdiView14Child
    FlipFlops,       // MdiView15Child
    LoadEnable,      // MdiView16Child
    Sequential,      // MdiView17Child
    CircuitBox,      // Toolbox
    Hardwired,       // hwTuva
    Microprogrammed  // mpTuva
};

enum class MenuId { Main, Toolbox, View3, View6, View12, HwTuva, Marc };

struct ViewEntry {
    int command;
    ViewKind kind;
    std::string_view window_class;
    std::string_view title;
    MenuId menu;
    bool single;  // a second request brings the open window forward
};

// The window a menu command creates, or null.
const ViewEntry* lt_view_for_command(int command);
// The view rows, in command order.
std::span<const ViewEntry> lt_view_table();

// Help file of a command ("vxhv1.hlp" ...), empty when the command has none.
std::string_view lt_help_file(int command);

// One entry of a menu resource: a popup with its items, a command item or a separator.
struct MenuItem {
    enum Kind { Popup, Item, Separator } kind = Item;
    std::string text;  // UTF-8, '&' marks the mnemonic
    int command = 0;
    std::vector<MenuItem> items;  // of a popup
};

// The menu bar of a menu resource (MAINMENU, TOOLBOXMENU, ...).
std::vector<MenuItem> lt_menu(MenuId id);

// Accelerator table: key name as Qt reads it ("Del", "Shift+F4") and command.
struct Accelerator {
    std::string_view key;
    int command;
};
std::span<const Accelerator> lt_accelerators();

}  // namespace logic
