/*
 * Compares menu command states with a table of window situations. Each case fills a MenuContext,
 * has the states computed from it in one call and checks the listed commands in the returned map.
 * Commands a case doesn't list are not checked there.
 */
#include "ide/menu_state.h"

#include <gtest/gtest.h>

#include "ide/commands.h"

namespace {

using namespace ide::cmd;
using ide::ChildKind;

TEST(MenuStates, OverWindowStates) {
    struct Case {
        const char* name;
        // Fields left out keep their defaults, so a case names just what it turns on. Designated
        // initialisers must follow the order in which MenuContext declares its members. The cases
        // work in pairs: paste follows clipboard_text alone in the two editor cases, and while
        // debugging Save goes off although Save All stays on.
        ide::MenuContext ctx;
        std::map<int, bool> expect;
    } cases[] = {
        {"nothing open",
         {},
         {{kSaveAll, false}, {kSave, false}, {kClose, false}, {kCopy, false}, {kSelectAll, false}}},
        {"output active, document open",
         {.any_document = true, .active = ChildKind::Output},
         {{kSaveAll, true},
          {kCut, false},
          {kCopy, false},
          {kPaste, false},
          {kSelectAll, false},
          {kClose, false}}},
        {"editor, no selection, unmodified",
         {.any_document = true, .active = ChildKind::Editor, .clipboard_text = true},
         {{kCut, false},
          {kCopy, false},
          {kPaste, true},
          {kSelectAll, true},
          {kSave, false},
          {kSaveAs, true},
          {kClose, true},
          {kGotoLine, true},
          {kPrint, false},
          {kFindReplace, false}}},
        {"editor, selection, modified",
         {.any_document = true,
          .active = ChildKind::Editor,
          .selection = true,
          .modified_writable = true},
         {{kCut, true}, {kCopy, true}, {kDelete, true}, {kPaste, false}, {kSave, true}}},
        {"editor while debugging",
         {.any_document = true,
          .active = ChildKind::Editor,
          .selection = true,
          .modified_writable = true,
          .debugger_active = true},
         {{kCopy, true},
          {kCut, false},
          {kSave, false},
          {kSaveAs, false},
          {kClose, false},
          {kSaveAll, true},
          {kSelectAll, false}}},
        {"simulator exists",
         {.simulator_exists = true, .can_simulate = true},
         {{kSimulator, false}}},
        {"simulator available", {.can_simulate = true}, {{kSimulator, true}}},
        {"later features missing",
         {.active = ChildKind::Editor},
         {{kSimulator, false}, {kCom1 + 2, false}}},
    };
    for (const auto& c : cases) {
        auto m = ide::ide_menu_states(c.ctx);
        // at() throws for a missing id, so a command left out of the map fails the test instead of
        // passing as disabled.
        for (auto [id, on] : c.expect) EXPECT_EQ(m.at(id), on) << c.name << " command " << id;
    }
}

}  // namespace
