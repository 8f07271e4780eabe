// State files of the control-table views: .vx6 (manual control), .vx12 (simple datapath) and
// .vx3 (datapath with memory). A header line, eleven row lines, for .vx6 the memory line, and
// the end line "##<".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "logic/datapath/exercises.h"

namespace logic::datapath {

struct ViewFileKind {
    int load_command;
    int save_command;
    const char* filter;
    const char* extension;
    const char* header;
};
inline constexpr ViewFileKind kManualFile = {kCmdLoadManualState, kCmdSaveManualState,
                                             "Tillstånd, manuell styrenhet (*.vx6)", ".vx6",
                                             "## VOLTRIX: Dataväg med manuell styrenhet"};
inline constexpr ViewFileKind kSimpleFile = {kCmdLoadSimpleState, kCmdSaveSimpleState,
                                             "Tillstånd, enkel dataväg (*.vx12)", ".vx12",
                                             "## VOLTRIX: Enkel Dataväg"};
inline constexpr ViewFileKind kRwmFile = {kCmdLoadRwmState, kCmdSaveRwmState,
                                          "Tillstånd, dataväg med RWM (*.vx3)", ".vx3",
                                          "## VOLTRIX: Enkel Dataväg med RWM"};
const ViewFileKind& lt_view_file_kind(const ControlTableModel& m);

inline constexpr const char* kCannotCreateMessage = "Kan inte skapa filen '%s'";
inline constexpr const char* kCannotOpenMessage = "Kan inte öppna filen '%s'";
inline constexpr const char* kBadFileMessage = "Filen '%s' har fel innehåll (rad %d)";

// The whole text of a state file.
std::string lt_write_manual_state(const ManualControlModel& m);
std::string lt_write_table_state(const ControlTableModel& m);

// Checked readers: every row must have its length and '1'/'0' (and 'x' at the unused
// positions) and the memory line 256 pairs; on any fault nothing changes and the number of
// the bad line (from 1) is returned. 0 on success.
int lt_read_manual_state(ManualControlModel& m, std::string_view text);
int lt_read_table_state(ControlTableModel& m, std::string_view text);

// Whole files: "" on success, else the message for the error box.
std::string lt_save_text_file(const std::string& path, const std::string& text);
std::string lt_load_text_file(const std::string& path, std::string* text);

// Splits text into lines, dropping a CR before each LF.
std::vector<std::string_view> lt_split_lines(std::string_view text);

}  // namespace logic::datapath
