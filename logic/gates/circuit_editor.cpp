/*
 * Turns mouse events, menu commands and buttons into changes of the circuit box, through a small
 * state machine held in state and current. A new component goes from Placing to Idle when it is
 * dropped; an existing one goes from Idle to Selected by a right click, to Moving by a left press
 * on it, and back to Idle on release. The slot's input fields are destroyed on selection, so each
 * way out of Selected or Moving that keeps the component has to create them again. Unsaved changes
 * are found by comparing the circuit's file text with the text kept at the last mark_saved.
 */
#include "logic/gates/circuit_editor.h"

#include <cstdio>

#include "logic/gates/circuit_file.h"
#include "logic/gates/commands.h"
#include "platform/dialogs.h"

namespace logic {

void CircuitEditor::mouse_move(Point p) {
    // Left of the work area the component keeps its last position instead of following the
    // pointer.
    if (state == EditorState::Idle || current < 0 || p.x < kWorkAreaLeft) return;
    ComponentSlot& s = box_.components[current];
    Point snapped = lt_snap(p);
    if (state == EditorState::Selected) return;
    if (snapped == Point{s.x, s.y}) return;
    s.x = static_cast<std::int16_t>(snapped.x);
    s.y = static_cast<std::int16_t>(snapped.y);
}

void CircuitEditor::left_down(Point p) {
    if (state == EditorState::Placing) {
        if (p.x < kWorkAreaLeft) {
            cancel_placing();
            return;
        }
        // current is -1 here when new_component found no slot; the click then only ends the
        // placing.
        if (current >= 0) {
            box_.components[current].mode = 1;
            box_.create_inputs(current);
        }
        state = EditorState::Idle;
        current = -1;
    } else if (state == EditorState::Selected) {
        int hit = lt_hit_component(box_, p);
        // A miss gives -1, which also differs from current, so a click on empty space drops the
        // selection too.
        if (hit != current) {
            deselect();
            mode_enabled = true;
            state = EditorState::Idle;
            current = -1;
        } else {
            box_.components[current].mode = 3;
            state = EditorState::Moving;
        }
    }
}

void CircuitEditor::left_up(Point) {
    if (state != EditorState::Moving) return;
    box_.components[current].mode = 1;
    box_.create_inputs(current);
    state = EditorState::Idle;
    current = -1;
    mode_enabled = true;
}

void CircuitEditor::right_down(Point p) {
    if (box_.analysing) return;
    if (state == EditorState::Idle) {
        int hit = lt_hit_component(box_, p);
        if (hit < 0) return;
        box_.destroy_inputs(hit);
        box_.components[hit].mode = 2;
        current = hit;
        state = EditorState::Selected;
        mode_enabled = false;
    } else if (state == EditorState::Selected) {
        int hit = lt_hit_component(box_, p);
        if (hit < 0) {
            deselect();
            mode_enabled = true;
            state = EditorState::Idle;
            current = -1;
        } else if (hit != current) {
            // The old selection gets its fields back before current moves on; the state stays
            // Selected.
            deselect();
            box_.destroy_inputs(hit);
            box_.components[hit].mode = 2;
            current = hit;
        }
    }
}

std::string CircuitEditor::double_click(Point p) const { return lt_hit_output(box_, p); }

// Restores the slot only. Callers set state and current themselves, and must do so afterwards
// because current is read here.
void CircuitEditor::deselect() {
    if (current < 0) return;
    box_.components[current].mode = 1;
    box_.create_inputs(current);
}

void CircuitEditor::new_component(int type) {
    // A component still being placed is released first, otherwise its slot would stay taken with
    // nothing pointing to it.
    cancel_placing();
    current = box_.new_component(type);
    state = EditorState::Placing;
    // only a placement that found a slot counts, so the count never drifts
    if (current >= 0) ++box_.component_count;
}

void CircuitEditor::delete_key() {
    if (current < 0) return;
    if (state == EditorState::Selected) {
        box_.components[current].mode = 3;
        box_.release_slot(current);
        current = -1;
        state = EditorState::Idle;
        mode_enabled = true;
        --box_.component_count;
    }
}

void CircuitEditor::cancel_placing() {
    if (state == EditorState::Placing) {
        if (current >= 0) {
            box_.release_slot(current);
            --box_.component_count;
        }
        current = -1;
        state = EditorState::Idle;
    }
}

// new_component overwrites current without restoring a selected slot, so the selection has to be
// dropped before a menu command arrives.
void CircuitEditor::popup_init() {
    if (state == EditorState::Selected) {
        deselect();
        state = EditorState::Idle;
        current = -1;
    }
}

// Does not touch analysing; both callers clear it first.
void CircuitEditor::leave_analysis() {
    clock_enabled = false;
    box_.enable_inputs(true);
}

bool CircuitEditor::mode_button() {
    if (box_.analysing) {
        box_.analysing = false;
        box_.table.clear();
        leave_analysis();
        return true;
    }
    // Any result other than 1 leaves the box in editing, with the inputs still enabled.
    if (box_.analyse() == 1) {
        box_.analysing = true;
        clock_enabled = true;
        box_.enable_inputs(false);
        return true;
    }
    return false;
}

void CircuitEditor::table_mode_button() {
    box_.test_vectors = !box_.test_vectors;
    box_.table.clear();
    box_.analysing = false;
    leave_analysis();
}

void CircuitEditor::clock_button() {
    box_.clock();
    box_.evaluate();
}

bool CircuitEditor::row_up() { return box_.row_up(); }
bool CircuitEditor::row_down() { return box_.row_down(); }

bool CircuitEditor::changed() const {
    // With no components the answer is false, even if variable rows are filled in or the last
    // component of a saved circuit was just deleted.
    return box_.component_count != 0 && lt_circuit_write(box_) != saved_;
}

void CircuitEditor::mark_saved() { saved_ = lt_circuit_write(box_); }

bool CircuitEditor::save_question() {
    // Without an ask_save handler the command goes ahead unasked.
    if (!changed() || !ask_save) return true;
    int a = ask_save("Vill du spara denna koppling?");
    if (a == plat::kAnswerCancel) return false;
    // Yes with nothing written (the dialog cancelled) keeps the circuit, as Cancel
    if (a == plat::kAnswerYes && save) return save();
    return true;
}

void CircuitEditor::clear_work_area() {
    for (int i = 0; i < kCircuitSlots; ++i) {
        if (!box_.components[i].used) continue;
        box_.destroy_inputs(i);
        box_.components[i].mode = 3;
        box_.release_slot(i);
    }
    for (auto& f : box_.name_field) f.clear();
    for (auto& f : box_.value_field) f.clear();
}

void CircuitEditor::reset_after_clear() {
    box_.clear_all();
    box_.reset();
    box_.table.clear();
    state = EditorState::Idle;
    current = -1;
    clock_enabled = false;
    mode_enabled = false;
}

bool CircuitEditor::clear_work_area_asked() {
    if (!save_question()) return false;
    clear_work_area();
    reset_after_clear();
    box_.enable_inputs(true);
    // Must come last, so that the emptied circuit becomes the text later changes are compared
    // with.
    mark_saved();
    return true;
}

std::vector<MenuEntry> CircuitEditor::menu() const {
    std::vector<MenuEntry> m;
    for (int t = 1; t <= kCircuitTypes; ++t) {
        const ComponentKind& k = lt_component_kind(t);
        char text[64];
        // The number left comes before the maximum: 3 left of 8 reads "(3 av 8)". At 0 left the
        // entry stays listed but disabled.
        std::snprintf(text, sizeof text, k.menu_format, box_.remaining[t], k.maximum);
        m.push_back({k.command, text, box_.remaining[t] > 0 && !box_.analysing});
    }
    m.push_back({kCmdCircuitSave, "Spara koppling", !box_.analysing});
    m.push_back({kCmdCircuitLoad, "Läs in koppling", !box_.analysing});
    return m;
}

}  // namespace logic
