// The circuit box editor: placing, selecting, moving and deleting components with the mouse,
// the component menu, analysis and editing modes, and the save question. Pure state; the window
// forwards its mouse events and commands and redraws from the box afterwards.
#pragma once

#include <functional>
#include <string>

#include "logic/gates/circuit.h"
#include "logic/gates/circuit_geometry.h"

namespace logic {

enum class EditorState { Idle = 0, Placing = 2, Selected = 4, Moving = 5 };

struct MenuEntry {
    int command;
    std::string text;
    bool enabled;
};

class CircuitEditor {
  public:
    explicit CircuitEditor(CircuitBox& box) : box_(box) {}

    CircuitBox& box() { return box_; }
    EditorState state = EditorState::Idle;
    int current = -1;
    bool mode_enabled = false;   // "Analysera"/"Modifiera"
    bool clock_enabled = false;  // "Klocksignal"

    // The save question "Vill du spara denna koppling?": kAnswerYes, kAnswerNo or kAnswerCancel.
    std::function<int(const std::string&)> ask_save;
    // Saves the circuit (Yes to the save question); false when nothing was written.
    std::function<bool()> save;

    // Mouse, in client pixels.
    void mouse_move(Point p);
    void left_down(Point p);
    void left_up(Point p);
    void right_down(Point p);
    // The name to copy to the clipboard, or empty.
    std::string double_click(Point p) const;

    // "Ny Komponent" items, Delete.
    void new_component(int type);
    void delete_key();
    void cancel_placing();
    // The frame opens "Arkiv".
    void popup_init();

    // Buttons. Analysis toggles between editing and analysis; true when it changed.
    bool mode_button();
    void table_mode_button();
    void clock_button();
    // Up and Down in analysis mode; false when they are not the editor's.
    bool row_up();
    bool row_down();
    // Clears the work area after the save question; false when cancelled.
    bool clear_work_area_asked();
    // Removes every component and empties the variable rows.
    void clear_work_area();
    // Back to editing after a clear or a load.
    void reset_after_clear();
    // The save question, asked only when the circuit differs from the one last saved, loaded
    // or cleared; false when the command is to stop.
    bool save_question();
    // Whether the circuit differs from the one last saved, loaded or cleared.
    bool changed() const;
    // The circuit as it stands was saved or loaded.
    void mark_saved();

    // The "Ny Komponent" items and the file items as they should read.
    std::vector<MenuEntry> menu() const;
    // Run after every message: the mode button follows the component count.
    void settle() { mode_enabled = box_.component_count != 0; }

    // The outline to draw dotted (placing or moving), or -1.
    int outline_component() const {
        return state == EditorState::Placing || state == EditorState::Moving ? current : -1;
    }

  private:
    void deselect();
    void leave_analysis();
    CircuitBox& box_;
    std::string saved_;  // the file text of the circuit last saved, loaded or cleared
};

}  // namespace logic
