/*
 * Drives the circuit box as a user would, with menu items, mouse and keys, and then reads both the
 * widgets and the box data behind them. A circuit is built in editing mode, the mode button parses
 * it and starts analysis, and the clock button steps it for the current table row. Dialogs are
 * scripted: an answer is queued before the command that asks for it, and the questions asked are
 * read back afterwards. Most steps build on the state left by earlier ones in the same test, so
 * their order matters.
 */
#include "logic/gates/ui/circuit_window.h"

#include <QDir>
#include <QMenuBar>
#include <QTextBlock>

#include "logic/gates/circuit_file.h"
#include "logic/gates/commands.h"
#include "tests/logic/gates/tools.h"
#include "tests/logic/gates/ui/ui_fixture.h"
#include "tests/support/files.h"

namespace logic {
namespace {

using testing::FrameTest;

struct CircuitTest : FrameTest {
    // Gives null when the window in front is not a circuit window.
    CircuitWindow* open() {
        menu(kCmdCircuitBox);
        return active<CircuitWindow>();
    }
    // Chooses a component in the menu, moves the pointer to the spot and clicks there. Events are
    // run after each step, so counts and fields are up to date when the caller looks at them.
    void place(CircuitWindow* w, int command, QPoint at) {
        menu(command);
        QTest::mouseMove(w, at);
        QApplication::processEvents();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }
    // Selecting all first makes the keys replace the old text. Real key events are sent, not
    // setText, so the field's own input handling takes part. A failed assertion leaves only this
    // helper, and the test goes on.
    static void type(QLineEdit* e, const QString& text) {
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

TEST_F(CircuitTest, BuildAnalyseClockSaveAndReload) {
    CircuitWindow* w = open();
    ASSERT_NE(w, nullptr);
    frame->on_command(kCmdCircuitBox);  // a single circuit box
    EXPECT_EQ(frame->views().size(), 1u);
    EXPECT_EQ(active<CircuitWindow>(), w);
    EXPECT_EQ(frame->current_menu(), MenuId::Toolbox);
    ASSERT_NE(frame->menu_action(32773), nullptr);
    // The item text counts what is left: one placed inverter makes it 9, and a deleted one is
    // given back.
    EXPECT_EQ(frame->menu_action(32773)->text(), "Inverterare (10 av 10)");
    EXPECT_FALSE(w->mode_button->isEnabled());

    place(w, 32773, {460, 155});
    place(w, 32782, {600, 300});
    EXPECT_EQ(frame->menu_action(32773)->text(), "Inverterare (9 av 10)");
    EXPECT_EQ(w->box.component_count, 2);
    EXPECT_TRUE(w->mode_button->isEnabled());
    type(w->names[0], "X");
    EXPECT_EQ(w->names[0]->text(), "x");  // lower case
    type(w->field(0, 0), "x");
    // field takes the component and then its input. The inverter is component 0 and its output is
    // named u0, so this wires it to input 1 of component 1.
    type(w->field(1, 1), "u0");

    QTest::mouseClick(w->mode_button, Qt::LeftButton);
    ASSERT_TRUE(w->box.analysing) << (dialogs.asked.empty() ? "" : dialogs.asked.back().text);
    EXPECT_EQ(w->mode_button->text(), "Modifiera");
    EXPECT_TRUE(w->clock_button->isEnabled());
    EXPECT_EQ(w->table->toPlainText(), "x \n0 \n1 ");
    EXPECT_FALSE(frame->menu_action(32773)->isEnabled());
    EXPECT_TRUE(w->field(0, 0)->isReadOnly());
    QTest::mouseClick(w->clock_button, Qt::LeftButton);
    // Row 1 has x = 0, so the inverter gives 1 and the clock stores it. Row 2 has x = 1, and the
    // next clock stores 0.
    EXPECT_EQ(static_cast<int>(w->box.components[1].out[0]), 1);
    frame->on_command(kCmdDown);
    EXPECT_EQ(w->box.current_row, 2);
    QTest::mouseClick(w->clock_button, Qt::LeftButton);
    EXPECT_EQ(static_cast<int>(w->box.components[1].out[0]), 0);
    // a click on a line of the table selects that row; the header is no row
    w->table->setTextCursor(QTextCursor(w->table->document()->findBlockByNumber(1)));
    EXPECT_EQ(w->box.current_row, 1);
    EXPECT_EQ(w->box.vars[0].value, 0);
    // Choosing the heading leaves row 1 current and puts the selection back on that row's text.
    w->table->setTextCursor(QTextCursor(w->table->document()->findBlockByNumber(0)));
    EXPECT_EQ(w->box.current_row, 1);
    EXPECT_EQ(w->table->textCursor().selectedText(), "0 ");
    frame->on_command(kCmdDown);
    save(w, "circuit_box");

    // saving is greyed in analysis; back to editing and save
    EXPECT_FALSE(frame->menu_action(kCmdCircuitSave)->isEnabled());
    QTest::mouseClick(w->mode_button, Qt::LeftButton);
    EXPECT_FALSE(w->box.analysing);
    auto dir = testing::scratch_dir("window");
    std::string path = (dir / "c.tb1").string();
    dialogs.file_answers.push_back(path);
    // The folder is set by a free function, not kept in the window, so it is put in a known state
    // before the dialog's starting folder is checked.
    lt_set_file_folder("");
    menu(kCmdCircuitSave);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Spara Koppling");
    EXPECT_EQ(dialogs.requests[0].initial_dir, QDir::homePath().toStdString());
    EXPECT_EQ(kit::testing::read_file(path), lt_circuit_write(w->box));

    // just saved: loading asks nothing; a cancelled load keeps the circuit, a chosen file
    // replaces it
    const size_t questions = dialogs.asked.size();
    // No file answer is queued here, which counts as a cancelled dialog.
    menu(kCmdCircuitLoad);
    EXPECT_EQ(dialogs.asked.size(), questions + 1) << "only the file dialog";
    EXPECT_EQ(w->box.component_count, 2);
    EXPECT_EQ(dialogs.requests.back().initial_dir, dir.string()) << "the folder saved in last";
    dialogs.file_answers.push_back((dir / "missing.tb1").string());
    menu(kCmdCircuitLoad);
    EXPECT_EQ(dialogs.asked.back().text, "Kan inte öppna filen 'missing.tb1'");
    EXPECT_EQ(w->box.component_count, 2);
    dialogs.file_answers.push_back(path);
    menu(kCmdCircuitLoad);
    EXPECT_EQ(w->box.component_count, 2);
    EXPECT_EQ(w->field(1, 1)->text(), "u0");
    EXPECT_EQ(w->names[0]->text(), "x");

    // a just-loaded circuit is cleared without a question; a changed one asks, with Cancel
    type(w->field(1, 1), "x");
    dialogs.box_answers.push_back(plat::kAnswerCancel);
    menu(kCmdCircuitClear);
    EXPECT_EQ(dialogs.asked.back().text, "Vill du spara denna koppling?");
    EXPECT_EQ(w->box.component_count, 2);
    // Whether the circuit changed is judged by its contents against those loaded. A flag set by
    // each edit would ask a question at the next clear.
    type(w->field(1, 1), "u0");  // back as it was loaded: no change
    const size_t before_clear = dialogs.asked.size();
    menu(kCmdCircuitClear);
    EXPECT_EQ(dialogs.asked.size(), before_clear);
    EXPECT_EQ(w->box.component_count, 0);

    // closing asks about a changed circuit; Cancel keeps the window
    place(w, 32773, {460, 155});
    dialogs.box_answers.push_back(plat::kAnswerCancel);
    menu(kCmdCircuitClose);
    EXPECT_EQ(frame->views().size(), 1u);
    // No throws the changes away and lets the window close. The frame must then forget the window,
    // or circuit_view would point to a deleted one.
    dialogs.box_answers.push_back(plat::kAnswerNo);
    menu(kCmdCircuitClose);
    EXPECT_TRUE(frame->views().empty());
    EXPECT_EQ(frame->circuit_view(), nullptr);
}

TEST_F(CircuitTest, SelectMoveDeleteAndCopyAName) {
    CircuitWindow* w = open();
    place(w, 32773, {450, 150});
    place(w, 32773, {450, 300});
    type(w->field(1, 0), "abcdefg");
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, {450, 300});
    EXPECT_EQ(w->editor.state, EditorState::Selected);
    // A selected component has no edit fields. Its text lives on in the box, cut to five
    // characters: abcdefg becomes abcde.
    EXPECT_EQ(w->field(1, 0), nullptr);
    EXPECT_EQ(w->box.components[1].input_text[0], "abcde");
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, {450, 300});
    QTest::mouseMove(w, {600, 450});
    QApplication::processEvents();
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, {600, 450});
    EXPECT_EQ(w->box.components[1].x, 600);
    ASSERT_NE(w->field(1, 0), nullptr);
    // The fields come back at the new place: this one lies 75 left of and 7 above the drop point
    // (600, 450).
    EXPECT_EQ(w->field(1, 0)->geometry().topLeft(), QPoint(525, 443));
    // A double click to the right of the inverter's centre copies the name of its output.
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, {480, 150});
    EXPECT_EQ(w->copied, "u0");
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, {450, 150});
    frame->on_command(kCmdDelete);
    EXPECT_FALSE(w->box.components[0].used);
    // Two were placed and one deleted, so 10 - 2 + 1 = 9 are left.
    EXPECT_EQ(frame->menu_action(32773)->text(), "Inverterare (9 av 10)");
}

TEST_F(CircuitTest, ParseErrorsFocusTheField) {
    CircuitWindow* w = open();
    place(w, 32775, {450, 150});
    // The only component is fed by its own output u0, a loop the parser refuses. The window stays
    // in editing mode with the cursor in the faulty field.
    type(w->field(0, 1), "u0");
    QTest::mouseClick(w->mode_button, Qt::LeftButton);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().text, "Otillåten rekursion");
    EXPECT_FALSE(w->box.analysing);
    EXPECT_TRUE(w->field(0, 1)->hasFocus());
}

TEST_F(CircuitTest, VectorsTypedWithoutCommas) {
    CircuitWindow* w = open();
    place(w, 32773, {460, 155});
    type(w->names[0], "x");
    type(w->field(0, 0), "x");
    QTest::mouseClick(w->table_mode_button, Qt::LeftButton);
    EXPECT_EQ(w->table_mode_button->text(), "Testvektorer");
    // Each digit is one test vector, so 0011 gives four rows, repeats included, not the two rows
    // of a full table.
    type(w->values[0], "0011");
    QTest::mouseClick(w->mode_button, Qt::LeftButton);
    ASSERT_TRUE(w->box.analysing);
    EXPECT_EQ(w->table->toPlainText(), "x \n0 \n0 \n1 \n1 ");
    // Back to editing before typing, since the fields are read-only during analysis.
    QTest::mouseClick(w->mode_button, Qt::LeftButton);
    type(w->values[0], "0 1");
    QTest::mouseClick(w->mode_button, Qt::LeftButton);
    EXPECT_FALSE(w->box.analysing);
    EXPECT_EQ(dialogs.asked.back().text, kCircuitVectorSyntax);
    EXPECT_TRUE(w->values[0]->hasFocus());
    save(w, "circuit_box_vectors");
}

TEST_F(CircuitTest, PictureOfEverySymbol) {
    CircuitWindow* w = open();
    // One component of each type from 1 to 13, spread out so that the symbols do not overlap in
    // the picture.
    ASSERT_TRUE(lt_circuit_read(w->box, R"(## VOLTRIX - Kopplingsboxen, Version 1
/iv[0]a
/iv[1]b
>NUM:0,TYPE:1,X=405,Y=60
IV[0]a
<
>NUM:1,TYPE:2,X=405,Y=135
IV[0]a
IV[1]b
<
>NUM:2,TYPE:3,X=405,Y=210
<
>NUM:3,TYPE:4,X=405,Y=285
<
>NUM:4,TYPE:5,X=405,Y=375
<
>NUM:5,TYPE:6,X=405,Y=465
<
>NUM:6,TYPE:7,X=555,Y=150
<
>NUM:7,TYPE:8,X=555,Y=480
<
>NUM:8,TYPE:9,X=765,Y=120
<
>NUM:9,TYPE:10,X=765,Y=315
<
>NUM:10,TYPE:11,X=765,Y=450
<
>NUM:11,TYPE:12,X=930,Y=150
<
>NUM:12,TYPE:13,X=930,Y=420
IV[0]1
IV[3]1
<
##<
)",
                                nullptr));
    // The text went straight into the box, not through the window, so the window is brought up to
    // date by hand. Its mode button is disabled while it knows of no components.
    w->after_event();
    QTest::mouseClick(w->mode_button, Qt::LeftButton);
    save(w, "circuit_symbols");
    EXPECT_TRUE(w->box.analysing) << (dialogs.asked.empty() ? "" : dialogs.asked.back().text);
}

}  // namespace
}  // namespace logic
