/*
 * Drives the circuit editor as a user would, with mouse events, keys and buttons, and checks both
 * the editor's state and the box of components behind it. A component is taken from a limited
 * stock, carried with the mouse, dropped on a grid, and later selected, moved or deleted.
 * Switching to analysis locks editing and enables the clock and table rows. The save question and
 * the save itself are replaced by callbacks, so no dialog opens.
 */
#include "logic/gates/circuit_editor.h"

#include <gtest/gtest.h>

#include "logic/gates/commands.h"
#include "platform/dialogs.h"
#include "tests/logic/gates/circuit_fixture.h"

namespace logic {
namespace {

// The base fixture is constructed before the members, so box exists when ed is bound to it. Both
// callbacks capture this; a copied Editor would still call back into the original.
struct Editor : testing::Box {
    CircuitEditor ed{box};
    std::vector<std::string> asked;
    // The reply given to every save question until a test changes it.
    int answer = plat::kAnswerNo;
    int saves = 0;
    bool save_writes = true;  // false: the save dialog cancelled
    Editor() {
        ed.ask_save = [this](const std::string& q) {
            asked.push_back(q);
            return answer;
        };
        ed.save = [this] {
            ++saves;
            return save_writes;
        };
    }
    // Places a new component at the point as the mouse would.
    int place(int type, Point p) {
        ed.new_component(type);
        // The slot is noted before the click, so the returned number does not depend on what
        // dropping does to current.
        int slot = ed.current;
        ed.mouse_move(p);
        ed.left_down(p);
        ed.settle();
        return slot;
    }
};

TEST(CircuitGeometry, SnapOutlinesAndFields) {
    // The grid step is 15 and coordinates go down to it: 314 becomes 20 * 15 = 300. A small
    // negative value goes to 0, not to -15.
    EXPECT_EQ(lt_snap({314, 29}), (Point{300, 15}));
    EXPECT_EQ(lt_snap({-7, 44}), (Point{0, 30}));
    // The hit box is not centred on the component's position: it reaches 112 up but only 97 down.
    Box b = lt_hit_box(8, {450, 300});
    EXPECT_EQ(b.left, 450 - 22);
    EXPECT_EQ(b.top, 300 - 112);
    EXPECT_EQ(b.bottom, 300 + 97);
    EXPECT_EQ(lt_outline(12, {0, 0}).size(), 12u);
    EXPECT_EQ(lt_field_place(9, 10, {450, 300}), (Point{465, 375}));
    for (int t = 1; t <= kCircuitTypes; ++t) EXPECT_FALSE(lt_outline(t, {0, 0}).empty()) << t;
}

TEST(CircuitEditor, PlaceConnectMoveDeleteAnalyseAndClock) {
    Editor e;
    e.var(0, "x");
    // (460, 155) snaps to (450, 150), which is where the later clicks aim.
    int inv = e.place(1, {460, 155});
    ASSERT_EQ(inv, 0);
    EXPECT_EQ(e.box.components[0].x, 450);
    EXPECT_EQ(e.box.components[0].y, 150);
    EXPECT_TRUE(e.box.components[0].has_fields);
    EXPECT_EQ(e.ed.state, EditorState::Idle);
    EXPECT_TRUE(e.ed.mode_enabled);
    int ff = e.place(11, {600, 300});
    // The inverter reads variable x and the flip-flop reads u0, the output of slot 0. That is why
    // inv was asserted to be 0.
    e.box.components[inv].field[0] = "x";
    e.box.components[ff].field[1] = "u0";

    // select, move and drop the inverter
    e.ed.right_down({450, 150});
    EXPECT_EQ(e.ed.state, EditorState::Selected);
    // A selected component gives up its input fields, and analysis is unavailable until it is put
    // down again. Its texts must survive this, as checked after the drop.
    EXPECT_FALSE(e.box.components[inv].has_fields);
    EXPECT_FALSE(e.ed.mode_enabled);
    e.ed.left_down({455, 150});
    EXPECT_EQ(e.ed.state, EditorState::Moving);
    EXPECT_EQ(e.ed.outline_component(), inv);
    e.ed.mouse_move({500, 200});
    // The drop at (500, 200) snaps to (495, 195), and the right click during analysis aims at that
    // point.
    e.ed.left_up({500, 200});
    EXPECT_EQ(e.ed.state, EditorState::Idle);
    EXPECT_EQ(e.box.components[inv].x, 495);
    EXPECT_EQ(e.box.components[inv].field[0], "x");

    // analyse and clock: D takes not x
    ASSERT_TRUE(e.ed.mode_button());
    EXPECT_TRUE(e.box.analysing);
    EXPECT_TRUE(e.ed.clock_enabled);
    for (const MenuEntry& m : e.ed.menu()) EXPECT_FALSE(m.enabled) << m.text;
    e.ed.right_down({495, 195});
    EXPECT_EQ(e.ed.state, EditorState::Idle);  // ignored in analysis
    // x has no value, so the table has a row for each of its values. The first clock gives 1, the
    // inverse of x = 0; the next row has x = 1 and the flip-flop takes 0.
    e.ed.clock_button();
    EXPECT_EQ(e.out(ff), 1);
    EXPECT_TRUE(e.ed.row_down());
    e.ed.clock_button();
    EXPECT_EQ(e.out(ff), 0);
    ASSERT_TRUE(e.ed.mode_button());
    EXPECT_FALSE(e.box.analysing);
    EXPECT_EQ(e.out(inv), -1);  // gate outputs forgotten while editing
    EXPECT_EQ(e.out(ff), 0);    // the flip-flop keeps its state

    // delete only a selected component
    e.ed.delete_key();
    EXPECT_TRUE(e.box.components[ff].used);
    e.ed.right_down({600, 300});
    e.ed.delete_key();
    EXPECT_FALSE(e.box.components[ff].used);
    EXPECT_EQ(e.box.component_count, 1);
    EXPECT_EQ(e.box.remaining[11], 2);
}

TEST(CircuitEditor, PlacingAndItsCancels) {
    Editor e;
    e.ed.new_component(1);
    e.ed.mouse_move({450, 150});
    e.ed.new_component(3);  // the inverter is given up
    // A component counts as used, and leaves the stock, as soon as it is picked up. Picking
    // another returns the first, so the count stays at 1 and type 1 is back at 10.
    EXPECT_EQ(e.box.component_count, 1);
    EXPECT_EQ(e.box.remaining[1], 10);
    EXPECT_EQ(e.box.remaining[3], 3);
    e.ed.mouse_move({450, 150});
    // x = 299 is just left of the work area, so this click gives the carried component back to the
    // stock.
    e.ed.left_down({299, 150});
    EXPECT_EQ(e.box.component_count, 0);
    EXPECT_EQ(e.box.remaining[3], 4);
    e.ed.new_component(3);
    e.ed.mouse_move({450, 150});
    e.ed.mouse_move({290, 400});  // left of the work area: stays
    // x = 300 is the first column inside. The component lands where it was last shown, at (450,
    // 150), not where the click is.
    e.ed.left_down({300, 400});
    EXPECT_EQ(e.box.components[0].x, 450);
    EXPECT_EQ(e.box.components[0].y, 150);
    EXPECT_EQ(e.box.component_count, 1);
    auto menu = e.ed.menu();
    // The menu index is the type less one, and the text gives the number left out of the total. At
    // none left the entry is disabled, as the last check shows.
    EXPECT_EQ(menu[0].text, "Inverterare (10 av 10)");
    EXPECT_EQ(menu[2].text, "2-ing AND (3 av 4)");
    EXPECT_EQ(menu[12].text, "7-sifferindikator (1 av 1)");
    e.place(13, {600, 300});
    EXPECT_FALSE(e.ed.menu()[12].enabled);
}

TEST(CircuitEditor, SelectionAndDoubleClicks) {
    Editor e;
    e.place(3, {450, 150});
    // Slots 1 to 4 stand at y = 300, 360, 420 and 480, so slot 3 is the one at 420.
    for (int i = 0; i < 4; ++i) e.place(1, {450, 300 + 60 * i});
    // the inverter in slot 3 has its output at (480, 420)
    EXPECT_EQ(e.ed.double_click({480, 420}), "u3");
    // Seven pixels beside the output misses, while six in both directions still hits.
    EXPECT_EQ(e.ed.double_click({487, 420}), "");
    EXPECT_EQ(e.ed.double_click({486, 414}), "u3");
    EXPECT_EQ(e.ed.double_click({480, 150}), "u0");
    // right click on one, then another: the first gets its fields back
    e.ed.right_down({450, 150});
    e.ed.right_down({450, 300});
    EXPECT_EQ(e.ed.current, 1);
    EXPECT_TRUE(e.box.components[0].has_fields);
    EXPECT_FALSE(e.box.components[1].has_fields);
    e.ed.popup_init();  // opening "Arkiv" deselects
    EXPECT_EQ(e.ed.state, EditorState::Idle);
    EXPECT_TRUE(e.box.components[1].has_fields);
    // a selected flip-flop returns with Q = 1
    int jk = e.place(10, {700, 300});
    // Q is set to 0 by hand, so the 1 read at the end can only come from selecting and
    // deselecting. The click at (1000, 700) hits no component and thereby deselects.
    e.box.components[jk].out[0] = 0;
    e.box.components[jk].out[1] = 1;
    e.ed.right_down({700, 300});
    e.ed.right_down({1000, 700});
    EXPECT_EQ(e.out(jk), 1);
}

TEST(CircuitEditor, SaveQuestion) {
    Editor e;
    EXPECT_TRUE(e.ed.clear_work_area_asked());
    EXPECT_TRUE(e.asked.empty());  // nothing to lose
    e.place(1, {450, 150});
    e.var(0, "x", "1");
    // Cancel must stop the clearing without calling save, which is why only two saves are counted
    // at the end.
    e.answer = plat::kAnswerCancel;
    EXPECT_FALSE(e.ed.clear_work_area_asked());
    EXPECT_TRUE(e.box.components[0].used);
    e.answer = plat::kAnswerYes;
    e.save_writes = false;  // Yes, then the save dialog cancelled: nothing is lost
    EXPECT_FALSE(e.ed.clear_work_area_asked());
    EXPECT_TRUE(e.box.components[0].used);
    e.save_writes = true;
    EXPECT_TRUE(e.ed.clear_work_area_asked());
    EXPECT_EQ(e.saves, 2);
    EXPECT_FALSE(e.box.components[0].used);
    EXPECT_EQ(e.box.name_field[0], "");
    EXPECT_EQ(e.box.component_count, 0);
    EXPECT_EQ(e.asked, std::vector<std::string>(3, "Vill du spara denna koppling?"));
}

TEST(CircuitEditor, TableModeButton) {
    Editor e;
    e.place(6, {450, 150});
    // Lists of values need table mode, where each position becomes one row: first x = 1, y = 1,
    // then x = 0, y = 1.
    e.var(0, "x", "1,0");
    e.var(1, "y", "1,1");
    e.box.components[0].field[0] = "x";
    e.box.components[0].field[1] = "y";
    EXPECT_FALSE(e.ed.mode_button());  // "1,0" is no fixed value
    EXPECT_EQ(e.last(), "Felaktigt värde, ska vara 1,0 eller tomt här");
    e.ed.table_mode_button();
    ASSERT_TRUE(e.ed.mode_button());
    EXPECT_EQ(e.box.row_count, 2);
    EXPECT_EQ(e.out(0), 0);
    e.ed.row_down();
    EXPECT_EQ(e.out(0), 1);
    // Leaving table mode during analysis also ends the analysis and drops the table.
    e.ed.table_mode_button();
    EXPECT_FALSE(e.box.analysing);
    EXPECT_TRUE(e.box.table.empty());
}

}  // namespace
}  // namespace logic
