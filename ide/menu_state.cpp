/*
 * Starts from a fixed set of greyed items and then lets the active editor document switch some
 * back on, so later assignments to the same command override earlier ones.
 */
#include "ide/menu_state.h"

#include "ide/commands.h"

namespace ide {

std::map<int, bool> ide_menu_states(const MenuContext& c) {
    using namespace cmd;
    std::map<int, bool> m;
    // frame: document items greyed, Save All by the document list
    for (int id : {kSave, kSaveAs, kClose, kPrint, kCut, kCopy, kPaste, kDelete, kSelectAll,
                   kFindReplace, kUndo, kRedo, kGotoLine})
        m[id] = false;
    m[kSaveAll] = c.any_document;
    m[kSimulator] = c.can_simulate && !c.simulator_exists;
    // Relies on kCom1 to kCom8 being consecutive command numbers.
    for (int id = kCom1; id <= kCom8; ++id) m[id] = c.can_terminal;

    // the active editor document re-enables what applies to it
    if (c.active == ChildKind::Editor) {
        if (!c.debugger_active) {
            m[kCut] = m[kCopy] = m[kDelete] = c.selection;
            m[kPaste] = c.clipboard_text;
            m[kUndo] = c.can_undo;
            m[kRedo] = c.can_redo;
            m[kSelectAll] = true;
            m[kFindReplace] = c.can_find;
            m[kGotoLine] = true;
            m[kSave] = c.modified_writable;
            m[kSaveAs] = m[kClose] = true;
            m[kPrint] = c.can_print;
            m[kSaveAll] = true;
        } else {
            // With the debugger active, Cut, Paste, Undo, Save, Close and Print keep the false set
            // at the top, and Copy is on even without a selection.
            m[kCopy] = true;
            m[kFindReplace] = c.can_find;
            m[kGotoLine] = true;
            m[kSaveAll] = true;
        }
    }
    return m;
}

}  // namespace ide
