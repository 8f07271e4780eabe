// The two TUVA control-unit windows offscreen: equations typed and evaluated, Clock stepping
// the counter, the micro-memory editor writing a word, Klockpuls stepping the sequencer, and
// their files.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "logic/datapath/ui/hardwired_view.h"
#include "logic/datapath/ui/micro_view.h"
#include "logic/datapath/ui/views.h"
#include "tests/logic/datapath/ui/ui_fixture.h"
#include "tests/support/files.h"

namespace logic::datapath {
namespace {

// The window works in two stages: Refresh evaluates the typed equations and enables Clock, and
// Clock then carries out the current state. Typing makes the evaluation out of date and turns
// Clock off again.
TEST_F(ViewTest, HardwiredEquationsAndClock) {
    HardwiredView v;
    // The focus check near the end needs an active window, not just a visible one.
    activate(&v);
    EXPECT_TRUE(v.refresh_button()->isEnabled());
    EXPECT_FALSE(v.clock_button()->isEnabled());
    // MA = PC in state 0, then PC + 1 and NF in state 1.
    QTest::keyClicks(v.equation_field(8), "q0");  // LDMA
    // The field turns typed letters into capitals, so q0 and Q0 are the same equation.
    EXPECT_EQ(v.equation_field(8)->text(), "Q0");
    QTest::keyClicks(v.equation_field(16), "Q0");  // OEPC
    QTest::keyClicks(v.equation_field(24), "Q1");  // PC+
    QTest::keyClicks(v.equation_field(29), "Q1");  // NF
    // Written straight into the model; 0x40 is easy to recognise when it turns up in MA.
    v.model().datapath().reg[kPC].value = 0x40;
    QTest::mouseClick(v.refresh_button(), Qt::LeftButton);
    EXPECT_FALSE(v.refresh_button()->isEnabled());
    ASSERT_TRUE(v.clock_button()->isEnabled());
    const QImage before = shot(&v, "hwtuva_before");
    // State 0 makes OEPC and LDMA true, so PC goes over the bus into MA and the counter moves from
    // 0 to 1.
    QTest::mouseClick(v.clock_button(), Qt::LeftButton);
    EXPECT_EQ(v.panel().register_display(kMA)->text(), "40");
    EXPECT_EQ(v.model().state_counter(), 1);
    // State 1 makes PC+ and NF true. PC becomes 0x41, and with NF the counter goes from 1 to 3
    // instead of 2.
    QTest::mouseClick(v.clock_button(), Qt::LeftButton);
    EXPECT_EQ(v.panel().register_display(kPC)->text(), "41");
    EXPECT_EQ(v.model().state_counter(), 3);
    EXPECT_NE(shot(&v, "hwtuva_after"), before);
    // RESET wins over NF.
    QTest::mouseClick(v.reset_box(), Qt::LeftButton);
    EXPECT_TRUE(v.reset_box()->isChecked());
    QTest::mouseClick(v.clock_button(), Qt::LeftButton);
    EXPECT_EQ(v.model().state_counter(), 0);

    // A wrong equation: its message, its field focused, Clock stays off.
    QTest::keyClicks(v.equation_field(3), "N*");
    // Typing alone turns Clock off; the error is not reported until Refresh evaluates the
    // equations.
    EXPECT_FALSE(v.clock_button()->isEnabled());
    QTest::mouseClick(v.refresh_button(), Qt::LeftButton);
    EXPECT_EQ(errors, std::vector<std::string>{kMissingOperandMessage});
    EXPECT_TRUE(v.equation_field(3)->hasFocus());
    // The whole faulty text is selected, so the next key typed replaces it.
    EXPECT_EQ(v.equation_field(3)->selectedText(), "N*");
    EXPECT_FALSE(v.clock_button()->isEnabled());
    EXPECT_TRUE(v.property("accelerators").isValid());
}

// One view saves and another loads, so what the second one shows can have come only through the
// file.
TEST_F(ViewTest, HardwiredStateFile) {
    HardwiredView v;
    QTest::keyClicks(v.equation_field(0), "Q3*I0B");
    v.model().datapath().mem.cells[2] = 0x28;
    dialogs.save_path = dir() + "/unit.hwt";
    // Removing an older file makes sure that the load below reads what this save wrote.
    QFile::remove(QString::fromStdString(dialogs.save_path));
    v.on_command(HardwiredView::kCmdSave);
    EXPECT_FALSE(v.model().modified);
    HardwiredView w;
    // This edit marks the second view as modified, which is what makes the load ask about saving
    // first.
    QTest::keyClicks(w.equation_field(1), "Z");
    // No means going on with the load without saving.
    dialogs.answer = plat::kAnswerNo;
    dialogs.open_path = dialogs.save_path;
    w.on_command(HardwiredView::kCmdLoad);
    EXPECT_EQ(questions, std::vector<std::string>{"Vill du spara detta tillstånd?"});
    EXPECT_EQ(w.equation_field(0)->text(), "Q3*I0B");
    // A load replaces all of the equations: the Z typed here gives way to the empty field of the
    // saved view.
    EXPECT_EQ(w.equation_field(1)->text(), "");
    EXPECT_EQ(w.model().datapath().mem.cells[2], 0x28);
    // Clock is ready straight after a load, without a click on Refresh.
    EXPECT_TRUE(w.clock_button()->isEnabled());
    EXPECT_FALSE(w.model().modified);
}

// Damaged state files of the two TUVA windows are refused by the line and change nothing.
TEST_F(ViewTest, DamagedHwtAndMctuvaAreRefusedByTheirLine) {
    HardwiredView source;
    QTest::keyClicks(source.equation_field(0), "Q3*I0B");
    const std::string hwt = lt_hw_write_state(source.model());
    // The text ends in a newline, so the search starts one character before it and finds the
    // newline that ends the line above. For "a\nb\n" it starts at index 2, finds index 1 and
    // yields "b\n".
    const std::string line31 = hwt.substr(hwt.rfind('\n', hwt.size() - 2) + 1);
    const struct {
        std::string text;
        const char* message;
    } hw_cases[] = {
        {hwt.substr(0, hwt.find('\n') + 1), "Filen 'bad.hwt' har fel innehåll (rad 2)"},
        {hwt.substr(0, hwt.size() - line31.size()) + line31.substr(0, 100),
         "Filen 'bad.hwt' har fel innehåll (rad 31)"},
    };
    for (const auto& c : hw_cases) {
        HardwiredView v;
        QTest::keyClicks(v.equation_field(1), "Z");
        // Typing Z has marked the view as modified; clearing the mark lets the load go on without
        // a save question.
        v.model().modified = false;
        kit::testing::write_file(dir() + "/bad.hwt", c.text);
        dialogs.open_path = dir() + "/bad.hwt";
        errors.clear();
        v.on_command(HardwiredView::kCmdLoad);
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
        // Even the file with 30 good lines leaves both fields as they were before the load.
        EXPECT_EQ(v.equation_field(0)->text(), "");
        EXPECT_EQ(v.equation_field(1)->text(), "Z");
    }

    std::unique_ptr<QWidget> w(make_datapath_view(40049, nullptr));
    auto* mp = dynamic_cast<MicroView*>(w.get());
    ASSERT_NE(mp, nullptr);
    // The unique_ptr owns the widget. If closing deleted it too, it would be destroyed twice.
    mp->setAttribute(Qt::WA_DeleteOnClose, false);
    mp->model().datapath().mem.cells[0] = 0x42;
    // The first text is far too short; the second has the right length of 768 characters but no
    // hexadecimal digits.
    for (const std::string& text : {std::string("00 11 22"), std::string(256 * 3, 'z')}) {
        kit::testing::write_file(dir() + "/bad.mctuva", text);
        dialogs.open_path = dir() + "/bad.mctuva";
        errors.clear();
        mp->on_command(MicroView::kCmdLoadMemory);
        EXPECT_EQ(errors, std::vector<std::string>{"Filen 'bad.mctuva' har fel innehåll (rad 1)"});
        EXPECT_EQ(mp->model().datapath().mem.cells[0], 0x42);
    }
    mp->model().memory_modified = false;
}

// Each file dialog names its file kind: micro-memory, primary memory, the views' states.
TEST_F(ViewTest, FileDialogsNameTheirFileKind) {
    // Both paths in the recording dialogs are empty, so each file dialog counts as cancelled and
    // no file is read or written. Only the request is examined. The same command number can mean
    // different things: kCmdSavePrimaryMemory saves the memory in view 40049 but the whole state
    // in view 40065.
    const struct {
        int view, command;
        const char* title;
        const char* filter;
    } cases[] = {
        {40049, kCmdSaveMicroMemory, "Spara Mikrominne", "Mikrominne (*.mmtuva)"},
        {40049, kCmdLoadMicroMemory, "Läs in mikrominne", "Mikrominne (*.mmtuva)"},
        {40049, kCmdSavePrimaryMemory, "Spara primärminnesinnehåll", "Primärminne (*.mctuva)"},
        {40049, kCmdLoadPrimaryMemory, "Läs in primärminnesinnehåll", "Primärminne (*.mctuva)"},
        {40065, kCmdSavePrimaryMemory, "Spara Tillstånd",
         "Fast styrenhet: ekvationer och minne (*.hwt)"},
        {40007, kCmdSaveManualState, "Spara Tillstånd", "Tillstånd, manuell styrenhet (*.vx6)"},
        {40028, kCmdSaveSimpleState, "Spara Tillstånd", "Tillstånd, enkel dataväg (*.vx12)"},
        {40004, kCmdSaveRwmState, "Spara Tillstånd", "Tillstånd, dataväg med RWM (*.vx3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<QWidget> w(make_datapath_view(c.view, nullptr));
        ASSERT_NE(w, nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        dialogs.requests.clear();
        // The factory returns a plain QWidget, so the command interface is reached by a cast
        // across the view's base classes.
        dynamic_cast<logic::CommandTarget*>(w.get())->on_command(c.command);
        // Stops the test if no dialog was asked, because the next lines index the first request.
        ASSERT_EQ(dialogs.requests.size(), 1u);
        EXPECT_EQ(dialogs.requests[0].title, c.title);
        ASSERT_EQ(dialogs.requests[0].filters.size(), 1u);
        EXPECT_EQ(dialogs.requests[0].filters[0].label, c.filter);
    }
}

TEST_F(ViewTest, MicroEditorWritesAWordAndTheUnitSteps) {
    std::unique_ptr<QWidget> w(make_datapath_view(40049, nullptr));
    auto* v = dynamic_cast<MicroView*>(w.get());
    ASSERT_NE(v, nullptr);
    v->setAttribute(Qt::WA_DeleteOnClose, false);
    activate(v);
    // Word 0x100: OEX and LDA, then on to 0x100 again (JMPCND 15).
    // The dialog is modal: it is worked from the event loop that runs it.
    bool worked = false;
    // The timer has to be set before the click that opens the dialog, because that click does not
    // return until the dialog is closed. The lambda then runs inside the dialog's own event loop.
    QTimer::singleShot(0, v, [this, v, &worked] {
        auto* dp = v->findChild<MicroMemoryDialog*>();
        // A failed ASSERT leaves only this lambda, not the test. The worked flag, set just after
        // it, lets the test body notice.
        ASSERT_NE(dp, nullptr);
        MicroMemoryDialog& d = *dp;
        worked = true;
        shot(&d, "mmdialog_0");
        // One click moves the address from 0 to 0x100, and field 1049 shows its first digit.
        QTest::mouseClick(static_cast<QPushButton*>(d.control(1060)), Qt::LeftButton);
        EXPECT_EQ(d.editor().address, 0x100);
        EXPECT_EQ(static_cast<QLineEdit*>(d.control(1049))->text(), "1");
        QTest::mouseClick(d.bit_box(15), Qt::LeftButton);  // OEX
        QTest::mouseClick(d.bit_box(11), Qt::LeftButton);  // LDA
        auto* next = static_cast<QLineEdit*>(d.control(1063));
        next->selectAll();
        // 0x800 is 2048, one past the highest address 0x7FF, so storing the word must fail with
        // the address message.
        QTest::keyClicks(next, "800");
        QTest::mouseClick(static_cast<QPushButton*>(d.control(1001)), Qt::LeftButton);
        EXPECT_EQ(errors, std::vector<std::string>{MicroEditor::kBadAddressMessage});
        next->selectAll();
        QTest::keyClicks(next, "10a");
        EXPECT_EQ(next->text(), "10A");
        // The four boxes together fill the top four bits of the high half with 0xF.
        for (int id : {1045, 1046, 1047, 1048})
            QTest::mouseClick(static_cast<QCheckBox*>(d.control(id)), Qt::LeftButton);
        QTest::keyClicks(static_cast<QLineEdit*>(d.control(1055)), "A <- X");
        shot(&d, "mmdialog_edited");
        // This click stores the word, now that the next address is valid.
        QTest::mouseClick(static_cast<QPushButton*>(d.control(1001)), Qt::LeftButton);
        QTest::keyClick(&d, Qt::Key_Escape);  // only a click
        EXPECT_TRUE(d.isVisible());
        dialogs.answer = plat::kAnswerNo;
        QTest::mouseClick(static_cast<QPushButton*>(d.control(1002)), Qt::LeftButton);
    });
    // Blocks until the lambda above has closed the dialog.
    QTest::mouseClick(v->edit_button(), Qt::LeftButton);
    ASSERT_TRUE(worked);
    EXPECT_TRUE(v->model().micro_edited);
    // One question in all, though the word had already been stored; the checks below show that the
    // answer No took nothing back.
    EXPECT_EQ(questions, std::vector<std::string>{MicroEditor::kApplyQuestion});  // after Escape
    const MicroWord& word = lt_micro_memory().word(0x100);
    EXPECT_TRUE(word.used);
    EXPECT_EQ(word.rtn, "A <- X");
    // The condition is in bits 12 to 15 and the next address below them: 0xF000 | 0x10A = 0xF10A.
    EXPECT_EQ(word.high, 0xF000u | 0x10A);
    // A box number is the number of its bit: 0x8000 for OEX and 0x0800 for LDA.
    EXPECT_EQ(word.low, (1u << 15) | (1u << 11));

    v->model().datapath().reg[kX].value = 0x77;
    QTest::mouseClick(v->reset_box(), Qt::LeftButton);
    // With reset on, this edge only brings the counter to 0x100. The word there has not acted yet,
    // so A still shows 00.
    QTest::mouseClick(v->clock_button(), Qt::LeftButton);
    EXPECT_EQ(v->model().micro_pc, 0x100);
    EXPECT_EQ(v->panel().register_display(kA)->text(), "00");
    // The second click releases the reset; otherwise the next edge would stay at 0x100.
    QTest::mouseClick(v->reset_box(), Qt::LeftButton);
    const QImage before = shot(v, "mptuva_before");
    // Now the word at 0x100 acts: OEX puts 0x77 on the bus, LDA takes it into A, and the counter
    // goes to the typed address 0x10A.
    QTest::mouseClick(v->clock_button(), Qt::LeftButton);
    EXPECT_EQ(v->panel().register_display(kA)->text(), "77");
    EXPECT_EQ(v->model().micro_pc, 0x10A);
    EXPECT_NE(shot(v, "mptuva_after"), before);

    // Files: micro-memory and primary memory.
    dialogs.save_path = dir() + "/prog.mmtuva";
    QFile::remove(QString::fromStdString(dialogs.save_path));
    v->on_command(MicroView::kCmdSaveMicro);
    QFile f(QString::fromStdString(dialogs.save_path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file writes addresses in decimal, so 0x100 appears as 256.
    EXPECT_TRUE(f.readAll().contains("[MYADD]\"256\"\n"));
    EXPECT_FALSE(v->model().micro_edited) << "saved: closing has nothing to ask about it";
    v->model().datapath().mem.cells[5] = 0xAB;
    dialogs.save_path = dir() + "/prog.mctuva";
    v->on_command(MicroView::kCmdSaveMemory);
    // The cell is cleared between saving and loading, so 0xAB can come back only from the file.
    v->model().datapath().mem.cells[5] = 0;
    dialogs.open_path = dialogs.save_path;
    v->on_command(MicroView::kCmdLoadMemory);
    EXPECT_EQ(v->model().datapath().mem.cells[5], 0xAB);
    v->on_command(MicroView::kCmdExport);
    EXPECT_EQ(infos.size(), 1u);

    // Loading the micro-memory a second time asks whether to clear it first.
    lt_micro_memory().lt_mm_clear();
    dialogs.open_path = dir() + "/prog.mmtuva";
    questions.clear();
    dialogs.answer = plat::kAnswerNo;
    v->on_command(MicroView::kCmdLoadMicro);  // asks to save the edits first
    EXPECT_TRUE(lt_micro_memory().word(0x100).used);
    questions.clear();
    v->on_command(MicroView::kCmdLoadMicro);
    EXPECT_EQ(questions.back(), kClearMicroQuestion);

    // Typing into the memory field marks the primary memory; closing asks, Cancel keeps it.
    QLineEdit* mem = v->panel().memory_field();
    mem->selectAll();
    QTest::keyClicks(mem, "11");
    EXPECT_TRUE(v->model().memory_modified);
    // a text that is no hexadecimal byte puts back the byte from before the typing
    mem->selectAll();
    errors.clear();
    // The 7 is taken as a high digit at first, and the G then undoes the whole entry, bringing
    // back 0x11 rather than leaving 0x70.
    QTest::keyClicks(mem, "7G");
    EXPECT_EQ(errors, std::vector<std::string>{kHexDigitMessage});
    EXPECT_EQ(mem->text(), "11");
    EXPECT_EQ(v->model().datapath().mem.cells[v->model().datapath().mem.view_address], 0x11);
    dialogs.answer = plat::kAnswerCancel;
    QCloseEvent e;
    // Sending the event directly lets the test read the view's answer. A QCloseEvent starts out
    // accepted, so a false here is the view's refusal.
    QApplication::sendEvent(v, &e);
    EXPECT_FALSE(e.isAccepted());
}

// The dialog works on a memory of its own and is opened with show, so clicks can be sent one after
// another without an event loop in between.
TEST_F(ViewTest, MicroEditorStepButtons) {
    MicroMemory mm;
    mm.lt_mm_clear();
    MicroMemoryDialog d(mm);
    d.show();
    // The dialog opens at address 0, where the buttons of the first group are off and those of the
    // second are on.
    for (int id : {1059, 1061, 1052}) EXPECT_FALSE(d.control(id)->isEnabled()) << id;
    for (int id : {1060, 1062, 1053}) EXPECT_TRUE(d.control(id)->isEnabled()) << id;
    EXPECT_TRUE(static_cast<QLineEdit*>(d.control(1049))->isReadOnly());
    QTest::mouseClick(d.bit_box(3), Qt::LeftButton);
    dialogs.answer = plat::kAnswerNo;
    // Stepping away from a changed word asks first. No drops the change: word 0 stays unused, and
    // bit 3 is clear in the word now shown.
    QTest::mouseClick(static_cast<QPushButton*>(d.control(1053)), Qt::LeftButton);
    EXPECT_EQ(questions, std::vector<std::string>{MicroEditor::kApplyQuestion});
    EXPECT_EQ(d.editor().address, 1);
    EXPECT_FALSE(mm.word(0).used);
    EXPECT_FALSE(d.bit_box(3)->isChecked());

    // Yes with a bad next address: the message, and the dialog stays with the edit, for Close
    // and for a step alike
    auto* next = static_cast<QLineEdit*>(d.control(1063));
    QTest::mouseClick(d.bit_box(5), Qt::LeftButton);
    next->selectAll();
    // The field accepts the G while typing; the address is checked only when the word is to be
    // stored.
    QTest::keyClicks(next, "7FG");
    dialogs.answer = plat::kAnswerYes;
    // Button 1002 closes and 1053 steps forward. Both must give up when storing fails, or the edit
    // would be lost.
    for (int button : {1002, 1053}) {
        SCOPED_TRACE(button);
        errors.clear();
        QTest::mouseClick(static_cast<QPushButton*>(d.control(button)), Qt::LeftButton);
        EXPECT_EQ(errors, std::vector<std::string>{MicroEditor::kBadAddressMessage});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.editor().address, 1);
        EXPECT_TRUE(d.bit_box(5)->isChecked());
        EXPECT_EQ(next->text(), "7FG");
    }
    EXPECT_FALSE(mm.word(1).used);
    next->selectAll();
    QTest::keyClicks(next, "002");
    // The answer is still Yes, and with a valid next address the word is stored before the dialog
    // closes. The result 1 is QDialog::Accepted.
    QTest::mouseClick(static_cast<QPushButton*>(d.control(1002)), Qt::LeftButton);
    EXPECT_TRUE(mm.word(1).used);
    EXPECT_EQ(d.result(), 1);
}

TEST_F(ViewTest, MicroEditorGoesToATypedAddress) {
    MicroMemory mm;
    mm.lt_mm_clear();
    MicroMemoryDialog d(mm);
    d.show();
    QLineEdit* go = d.go_to_field();
    ASSERT_NE(go, nullptr);
    // The text is read as hexadecimal with one to three digits: "00f" is 15 and "7FF" is 2047, the
    // last address, while "800" would be 2048 and is refused.
    const struct {
        const char* typed;
        int address;  // -1: refused, the address stays
    } cases[] = {{"00f", 15}, {"7FF", 2047}, {"800", -1}, {"G1", -1}, {"", -1}, {"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        errors.clear();
        // The cases run on one dialog, so a refused text must leave the address reached by the
        // case before.
        const int before = d.editor().address;
        go->setFocus();
        go->selectAll();
        QTest::keyClicks(go, c.typed);
        QTest::keyClick(go, Qt::Key_Return);
        EXPECT_EQ(d.editor().address, c.address < 0 ? before : c.address);
        EXPECT_EQ(errors, c.address < 0 ? std::vector<std::string>{MicroEditor::kBadGoToMessage}
                                        : std::vector<std::string>{});
        EXPECT_FALSE(d.editor().dirty) << "Enter in the field is no change of the word";
    }
    EXPECT_EQ(static_cast<QLineEdit*>(d.control(1051))->text(), "1");
    // a changed word asks before the dialog leaves it
    QTest::mouseClick(d.bit_box(3), Qt::LeftButton);
    dialogs.answer = plat::kAnswerYes;
    go->selectAll();
    // 0x10 is 16. Yes stores the changed word 1 first, and then the dialog moves on.
    QTest::keyClicks(go, "10");
    QTest::keyClick(go, Qt::Key_Return);
    EXPECT_EQ(questions, std::vector<std::string>{MicroEditor::kApplyQuestion});
    EXPECT_TRUE(mm.word(1).used);
    EXPECT_EQ(d.editor().address, 16);
}

// A damaged micro-memory file is refused by its line and changes nothing; a loaded file is no
// change to ask about, and the clearing question can stop the load.
TEST_F(ViewTest, MicroMemoryLoadIsCheckedAndAsksOnlyAboutEdits) {
    std::unique_ptr<QWidget> w(make_datapath_view(40049, nullptr));
    auto* v = dynamic_cast<MicroView*>(w.get());
    ASSERT_NE(v, nullptr);
    v->setAttribute(Qt::WA_DeleteOnClose, false);
    MicroMemory& mm = lt_micro_memory();
    // Puts one used word at address 3, so the files made from this memory have an entry that the
    // checks below can look for.
    mm.lt_mm_access(3, MicroMemory::kMarkUsed | 5, nullptr);
    const std::string good = mm.lt_mm_write_file("good.mmtuva");
    std::string bad = good;
    // The damaged copy gives the entry of word 3 the address 99999, far above the last one, 2047.
    bad.replace(bad.find("[MYADD]\"3\""), 11, "[MYADD]\"99999\"");
    kit::testing::write_file(dir() + "/good.mmtuva", good);
    kit::testing::write_file(dir() + "/bad.mmtuva", bad);
    // Both texts are ready, so the memory is emptied; from here on word 3 can become used only
    // through a load.
    mm.lt_mm_clear();
    v->model().micro_edited = false;

    dialogs.open_path = dir() + "/bad.mmtuva";
    v->on_command(MicroView::kCmdLoadMicro);
    EXPECT_EQ(errors, std::vector<std::string>{"Filen 'bad.mmtuva' har fel innehåll (rad 7)"});
    EXPECT_FALSE(mm.word(3).used);
    // The refused file does not count as loaded, so the good file that follows is read without the
    // clearing question.
    EXPECT_FALSE(v->model().micro_loaded);

    dialogs.open_path = dir() + "/good.mmtuva";
    v->on_command(MicroView::kCmdLoadMicro);
    EXPECT_TRUE(mm.word(3).used);
    EXPECT_FALSE(v->model().micro_edited);
    questions.clear();
    dialogs.answer = plat::kAnswerCancel;
    // Emptying the memory directly does not reset the view's note that a file was loaded, so the
    // clearing question still comes, and word 3 would show whether the load went on after Cancel.
    mm.lt_mm_clear();
    v->on_command(MicroView::kCmdLoadMicro);
    EXPECT_EQ(questions, std::vector<std::string>{kClearMicroQuestion}) << "no save question";
    EXPECT_FALSE(mm.word(3).used) << "Cancel: nothing loaded";

    // an edit asks, and Cancel there stops the load and keeps the edit
    v->model().micro_edited = true;
    questions.clear();
    v->on_command(MicroView::kCmdLoadMicro);
    // The save question comes before the clearing question; Cancel at the first means that the
    // second is not asked.
    EXPECT_EQ(questions, std::vector<std::string>{kSaveMicroQuestion});
    EXPECT_TRUE(v->model().micro_edited);
    EXPECT_FALSE(mm.word(3).used);
    v->model().micro_edited = false;
}

}  // namespace
}  // namespace logic::datapath
