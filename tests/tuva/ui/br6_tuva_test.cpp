// br6_tuva offscreen: the TUVA profile of the frame, Assemble through the TUVA back end, the
// simulator window over an example, the device setup dialog, the breakpoint table and state
// files.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <set>
#include <thread>

#include "ide/asm_lexer.h"
#include "platform/wirebox/library.h"
#include "platform/wirebox/ui/device_windows.h"
#include "tests/ide/ui/gui_fixture.h"
#include "tests/ide/ui/menu_keys.h"
#include "tests/support/fits_screen.h"
#include "tuva/ui/dialogs.h"
#include "tuva/ui/simulator_window.h"
#include "tuva/ui/tuva_link.h"

namespace {

using namespace ide::cmd;
namespace fs = std::filesystem;

class Br6Tuva : public GuiTest {
  protected:
    tuvaui::TuvaSimulatorLink* link = nullptr;

    void SetUp() override {
        GuiTest::SetUp();
        frame = std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_tuva(), settings, dialogs);
        tuvaui::tuva_install_assembler(*frame);
        auto host = std::make_unique<tuvaui::TuvaSimulatorLink>(*frame);
        link = host.get();
        frame->set_simulator_host(std::move(host));
        frame->resize(1300, 980);
        frame->show();
    }
    std::string example(const std::string& name) {
        return make(name, read_file(std::string(KIT_SOURCE_DIR) + "/runtime/examples/" + name));
    }
    std::string output_text() {
        std::string all;
        for (const auto& r : frame->output_window()->buffer().rows()) all += r.text + "\n";
        return all + frame->output_window()->buffer().pending();
    }
    // Opens, assembles and simulates an example; the window.
    tuvaui::TuvaSimulatorWindow* simulate(const std::string& name) {
        open(example(name + ".stuva"));
        frame->on_command(kAssemble);
        EXPECT_EQ(output_text(), "No Errors.") << name;
        dialogs.file_answers.push_back(dir + "/" + name + ".s19");
        frame->on_command(kSimulator);
        QApplication::processEvents();
        return link->window();
    }
    std::string reg(tuvaui::TuvaSimulatorWindow* w, int index) {
        return w->register_field(index)->text().toStdString();
    }
    void save(QWidget* w, const char* name) {
        w->grab().save(QString::fromStdString(kit::testing::shot_dir("br6_tuva") + "/" + name));
    }
};

TEST_F(Br6Tuva, ProfileTitlesMenusAndFileTypes) {
    // the source and load file dialogs start at home, not in the program's folder
    EXPECT_EQ(frame->paths().dialog_dir, QDir::homePath().toStdString());
    EXPECT_EQ(frame->paths().load_dir, QDir::homePath().toStdString());
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for TUVA");
    std::vector<std::string> debug;
    for (QAction* m : frame->menuBar()->actions())
        if (m->text() == "&Debug")
            for (QAction* a : m->menu()->actions()) debug.push_back(a->text().toStdString());
    EXPECT_EQ(debug, (std::vector<std::string>{"&Simulator", "&Device Windows", "&Assemble"}));

    // the open dialog offers TUVA sources
    frame->on_command(kOpen);
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests.back().filters[0].label, "Source File (.asm,.stuva)");
    EXPECT_EQ(dialogs.requests.back().filters[0].patterns, "*.asm;*.stuva");

    // a .s12 file on the command line is not ours
    frame->ide_open_command_line_file(make("old.s12", " nop\n"));
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().text, "File 'old.s12', Don't recognise the file type...");
    EXPECT_TRUE(frame->documents().empty());

    // TUVA mnemonics are coloured as instructions, CPU12 ones are not
    auto* doc = open(make("colours.stuva", " ldaa #1\n leay 1,y\n"));
    ASSERT_NE(doc, nullptr);
    doc->editor()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    EXPECT_EQ(doc->editor()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 1UL),
              ide::AsmStyle::kAsmInstruction);
    EXPECT_NE(doc->editor()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 10UL),
              ide::AsmStyle::kAsmInstruction);
}

// The keys the menus show work here as in br6_vu12.
TEST_F(Br6Tuva, EveryKeyAMenuShowsDoesWhatItsItemDoes) {
    const std::set<int> shown =
        kit::testing::expect_menu_keys_work(*frame, dialogs, dir + "/k.stuva");
    for (int id : {kSave, kUndo, kRedo, kFindReplace}) EXPECT_TRUE(shown.count(id)) << id;
}

TEST_F(Br6Tuva, AssembleExtensionsAndErrorMessages) {
    // the extension test ignores case
    open(make("prog.STUVA", "\tLDAA\t#1\n\tEND\n"));
    frame->on_command(kAssemble);
    EXPECT_EQ(output_text(), "No Errors.");
    EXPECT_TRUE(fs::exists(dir + "/prog.s19"));
    frame->on_command(kCloseAll);

    // another extension asks first; No leaves it
    dialogs.box_answers.push_back(plat::kAnswerNo);
    open(make("other.s12", "\tLDAA\t#1\n\tEND\n"));
    frame->on_command(kAssemble);
    EXPECT_EQ(dialogs.asked.back().text,
              "'" + dir + "/other.s12' has wrong extension, assemble anyway?");
    EXPECT_FALSE(fs::exists(dir + "/other.lst"));
    frame->on_command(kCloseAll);

    // an error names its line, which the Output window jumps to
    auto* doc = open(make("bad.stuva", "\tLDAA\t#1\n\tLEAY\t1,Y\n\tEND\n"));
    frame->on_command(kAssemble);
    const ide::OutputBuffer& b = frame->output_window()->buffer();
    int n = 0;
    while (n <= b.last_line() && b.record_of(n) == nullptr) ++n;
    ASSERT_LE(n, b.last_line()) << output_text();
    EXPECT_EQ(b.record_of(n)->line, 2);
    doc->editor()->setCursorPosition(0, 0);
    ide::OutputWindow* out = frame->output_window();
    frame->activate_child(out);
    QTest::mouseDClick(
        out->viewport(), Qt::LeftButton, {},
        QPoint(5, (n - out->first_visible()) * out->line_height() + out->line_height() / 2));
    QApplication::processEvents();
    ASSERT_EQ(frame->edit_top_document(), doc);
    int line = -1, index = -1;
    doc->editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
}

// A TUVA program typed line by line with a tab before each statement and the labels in column
// 1 comes out as typed: the editor's auto-indent adds nothing, TUVA mnemonics and directives
// stay indented and other first words are labels.
TEST_F(Br6Tuva, AutoIndentKeepsTypedProgramsAsTyped) {
    auto* doc = open(make("typed.stuva", ""));
    auto* e = doc->editor();
    const std::string program =
        "COUNT\tEQU\t5\n"
        "\tORG\t$00\n"
        "START\tLDS\t#$F0\n"
        "\tLDX\t#TABLE\n"
        "\tCLRA\n"
        "LOOP\tADDA\t,X\n"
        "\tINX\n"
        "\tDECB\n"
        "\tBNE\tLOOP\n"
        "\n"
        "TABLE\tFCB\t1,2\n"
        "\tEND\n";
    for (char c : program) {
        if (c == '\n')
            QTest::keyClick(e, Qt::Key_Return);
        else if (c == '\t')
            QTest::keyClick(e, Qt::Key_Tab);
        else
            QTest::keyClicks(e, QString(QChar(c)));
    }
    EXPECT_EQ(doc->text_bytes(), program + "\t") << "the new last line waits indented";
    // typed without the tabs after the first, the statements still line up under it
    auto* bare = open(make("bare.stuva", ""));
    QTest::keyClicks(bare->editor(), "\tLDAA\t#1");
    for (const char* line : {"INCA", "FCB 3", "AGAIN BRA AGAIN"}) {
        QTest::keyClick(bare->editor(), Qt::Key_Return);
        QTest::keyClicks(bare->editor(), line);
    }
    EXPECT_EQ(bare->text_bytes(), "\tLDAA\t#1\n\tINCA\n\tFCB 3\nAGAIN BRA AGAIN");
}

// On a 1024x768 screen the simulator window fits the frame and its panel, a picture that
// cannot shrink, scrolls: the last memory row (the ports and the reset vector) comes into view.
TEST_F(Br6Tuva, SimulatorFitsA1024By768Screen) {
    frame->resize(1024 - 4, 768 - 30);  // inside the window manager's frame
    QApplication::processEvents();
    tuvaui::TuvaSimulatorWindow* w = simulate("table");
    ASSERT_NE(w, nullptr);
    QMdiArea* mdi = frame->mdi();
    QMdiSubWindow* sub = mdi->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(mdi->viewport()->rect().contains(sub->geometry()))
        << sub->width() << "x" << sub->height() << " in " << mdi->viewport()->width() << "x"
        << mdi->viewport()->height();
    auto* scroller = w->findChild<QScrollArea*>("panel_scroller");
    ASSERT_NE(scroller, nullptr);
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    QApplication::processEvents();
    for (int a : {0xF0, 0xFF}) {
        const QRect r(w->cell(a)->mapTo(scroller->viewport(), QPoint(0, 0)), w->cell(a)->size());
        EXPECT_TRUE(scroller->viewport()->rect().contains(r)) << a;
    }
    save(sub, "br6_tuva_1024x768.png");
}

// A fresh start shows the devices of the default choices (Drill and the FD-in DIP switches)
// without Setup being opened first.
TEST_F(Br6Tuva, AFreshSimulatorShowsTheDefaultDevices) {
    tuvaui::TuvaSimulatorWindow* w = simulate("table");
    ASSERT_NE(w, nullptr);
    const tuva::TuvaPortDevices& d = link->machine().bus().devices();
    for (int handle : {d.drill, d.fd_in}) {
        ASSERT_GE(handle, 0);
        wboxui::DeviceWindow* dw = link->device_windows().window_of(handle);
        ASSERT_NE(dw, nullptr) << handle;
        EXPECT_TRUE(link->device_windows().frame_of(handle)->isVisible()) << handle;
    }
    EXPECT_EQ(link->device_windows().count(), 2);
    // the DIP switches feed the port the program reads
    EXPECT_NE(link->library().device_as<wbox::DipSwitch>(d.fd_in), nullptr);
}

TEST_F(Br6Tuva, StepTheTableExampleAndRunToABreakpoint) {
    tuvaui::TuvaSimulatorWindow* w = simulate("table");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), " TUVA - (Tuva Training Computer) Visual Simulator");
    EXPECT_EQ(reg(w, tuva::kPC), "00");
    EXPECT_FALSE(w->button(tuva::kCmdPrevious)->isEnabled());
    for (int i = 0; i < 3; ++i) QTest::mouseClick(w->button(sim::SIMCMD_STEP), Qt::LeftButton);
    EXPECT_EQ(reg(w, tuva::kPC), "05");
    EXPECT_EQ(reg(w, tuva::kSP), "F0");
    EXPECT_EQ(reg(w, tuva::kA), "00");
    EXPECT_EQ(reg(w, tuva::kCC), "00000100");  // CLRA sets Z
    EXPECT_TRUE(w->button(tuva::kCmdPrevious)->isEnabled());
    QTest::mouseClick(w->button(tuva::kCmdPrevious), Qt::LeftButton);
    EXPECT_EQ(reg(w, tuva::kPC), "04");
    EXPECT_FALSE(w->button(tuva::kCmdPrevious)->isEnabled());

    // a breakpoint on DONE from the listing menu, then Run Fast to it
    const tuva::TuvaListing& l = link->controller().listing();
    int row = -1;
    for (int i = 0; i < tuva::TuvaListing::kLines; ++i)
        if (std::string(l.line(i)).find("BRA") != std::string::npos) row = i;
    ASSERT_GE(row, 0);
    const std::string done = std::string(l.line(row)).substr(2, 2);
    const QRect lr = w->listing_rect();
    w->context_menu(QPoint(lr.left() + 10, lr.top() + row * w->layout().lh + 1),
                    sim::SIMCMD_SET_BREAK);
    w->tool_action(sim::SIMCMD_RUN_FAST)->trigger();
    for (int i = 0; i < 20 && w->run_timer()->isActive(); ++i) QTest::qWait(120);
    EXPECT_FALSE(w->run_timer()->isActive());
    EXPECT_EQ(reg(w, tuva::kA), "36");
    EXPECT_EQ(reg(w, tuva::kPC), done);
    // SUM in the grid: a bad text pasted there puts the byte back, a good one is stored
    const int sum = 0x1C;
    EXPECT_EQ(w->cell(sum)->text().toStdString(), "36");
    w->cell(sum)->setFocus();
    w->cell(sum)->selectAll();
    QApplication::clipboard()->setText("7G");
    w->cell(sum)->paste();
    EXPECT_EQ(w->cell(sum)->text().toStdString(), "36");
    w->cell(sum)->selectAll();
    QTest::keyClicks(w->cell(sum), "4a");
    EXPECT_EQ(link->machine().bus().tuva_mem_peek(sum), 0x4A);
    EXPECT_TRUE(w->cell(0xFD)->isReadOnly());
    save(w, "br6_tuva_panel.png");
    save(frame.get(), "br6_tuva_ide.png");
}

TEST_F(Br6Tuva, LightsRunOnAnLedRow) {
    tuvaui::TuvaSimulatorWindow* w = simulate("lights");
    ASSERT_NE(w, nullptr);
    // Simulator Setup: Drill off, LED on FE out, through the dialog's boxes
    link->run_wbox_dialog = [](const tuva::TuvaWboxChoices& now) {
        tuvaui::WboxSetupDialog d(now);
        EXPECT_EQ(d.windowTitle().toStdString(), "TUVA Wbox connect");
        EXPECT_FALSE(d.box(tuva::kBoxFeInDip)->isEnabled()) << "Drill excludes it";
        d.box(tuva::kBoxDrill)->click();
        EXPECT_TRUE(d.box(tuva::kBoxFeInDip)->isEnabled());
        d.box(tuva::kBoxFeHex)->click();
        d.box(tuva::kBoxFeLed)->click();
        EXPECT_FALSE(d.box(tuva::kBoxFeHex)->isChecked()) << "one output per port";
        // Run Fast keeps the computer's pace unless the student asks for the host's
        auto* fastest = d.findChild<QCheckBox*>("fastest");
        EXPECT_FALSE(fastest->isChecked());
        fastest->click();
        EXPECT_TRUE(d.choices().fastest);
        fastest->click();
        return std::optional<tuva::TuvaWboxChoices>(d.choices());
    };
    w->tool_action(sim::SIMCMD_SETUP)->trigger();
    EXPECT_EQ(link->controller().pace(), sim::RunPace::kFixedSteps);
    const int led = link->machine().bus().devices().fe_out;
    auto* lamps = link->library().device_as<wbox::LatchDevice>(led);
    ASSERT_NE(lamps, nullptr);
    EXPECT_LT(link->machine().bus().devices().drill, 0);
    wboxui::DeviceWindow* lamp_window = link->device_windows().window_of(led);
    ASSERT_NE(lamp_window, nullptr);

    // the lamps after every tick of the run (a lamp stays lit for more than two ticks)
    std::set<int> seen;
    const QMetaObject::Connection tick = QObject::connect(w->run_timer(), &QTimer::timeout, w, [&] {
        if (lamps->value() != 0) seen.insert(lamps->value());  // 0: nothing written yet
    });
    w->tool_action(sim::SIMCMD_RUN_FAST)->trigger();
    for (int i = 0; i < 200 && seen.size() < 8; ++i) QTest::qWait(100);
    link->device_windows().flush();
    save(lamp_window, "br6_tuva_led.png");
    w->tool_action(sim::SIMCMD_HALT)->trigger();
    QObject::disconnect(tick);
    EXPECT_EQ(seen, (std::set<int>{1, 2, 4, 8, 16, 32, 64, 128}));
    EXPECT_FALSE(w->run_timer()->isActive());

    // Clear writes memory only: the lamps keep their pattern
    const int before = lamps->value();
    QTest::mouseClick(w->button(tuva::kCmdClearMemory), Qt::LeftButton);
    EXPECT_EQ(lamps->value(), before);
    EXPECT_EQ(w->cell(0x00)->text().toStdString(), "00");
}

// Simulator Setup -> OK reloads the program and the grid shows the reloaded bytes at once; the
// grid and the stack view read the ports the same way.
TEST_F(Br6Tuva, SetupReloadShowsInTheGridAtOnce) {
    tuvaui::TuvaSimulatorWindow* w = simulate("table");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->cell(0x00)->text().toStdString(), "12");
    w->cell(0x00)->setFocus();
    w->cell(0x00)->selectAll();
    QTest::keyClicks(w->cell(0x00), "55");
    ASSERT_EQ(link->machine().bus().tuva_mem_peek(0), 0x55);
    // a new load file: its first byte is $0F
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    make("table.s19",
         "S1040000"
         "0FEC\nS9030000FC\n");
    // the dialog itself, accepted once it shows
    QTimer::singleShot(50, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
    });
    w->context_menu(QPoint(5, 5), sim::SIMCMD_SETUP);
    EXPECT_EQ(link->machine().bus().tuva_mem_peek(0), 0x0F);
    EXPECT_EQ(w->cell(0x00)->text().toStdString(), "0F");
    QApplication::processEvents();
    EXPECT_EQ(w->cell(0x00)->text().toStdString(), "0F");

    // a second Debug > Simulator with the load file dialog cancelled brings the window forward
    open(example("lights.stuva"));
    ASSERT_NE(frame->mdi()->activeSubWindow()->widget(), w);
    frame->on_command(kSimulator);
    EXPECT_EQ(dialogs.asked.back().kind, "file");
    EXPECT_EQ(frame->mdi()->activeSubWindow()->widget(), w);
    EXPECT_EQ(link->machine().bus().tuva_mem_peek(0), 0x0F) << "nothing was loaded";
}

// Debug > Simulator is greyed while the simulator window is open, also with an editor active,
// and comes back when the window closes.
TEST_F(Br6Tuva, SimulatorItemGreyedWhileTheWindowIsOpen) {
    EXPECT_TRUE(frame->action(kSimulator)->isEnabled());
    ASSERT_NE(simulate("table"), nullptr);
    EXPECT_FALSE(frame->action(kSimulator)->isEnabled());
    open(example("lights.stuva"));
    ASSERT_NE(frame->mdi()->activeSubWindow()->widget(), link->window());
    frame->ide_update_menus();
    EXPECT_FALSE(frame->action(kSimulator)->isEnabled());
    for (QMdiSubWindow* s : frame->mdi()->subWindowList())
        if (s->widget() == link->window()) s->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_EQ(link->window(), nullptr);
    EXPECT_TRUE(frame->action(kSimulator)->isEnabled());
}

// The simulator's focus requests (Step, Run) move the focus within its window only while it is
// the active one: they never bring it in front of the editor the user works in.
TEST_F(Br6Tuva, FocusRequestsLeaveAnotherWindowInFront) {
    tuvaui::TuvaSimulatorWindow* w = simulate("table");
    ASSERT_NE(w, nullptr);
    QMdiArea* mdi = frame->mdi();
    QMdiSubWindow* sim_sub = mdi->activeSubWindow();
    ASSERT_EQ(sim_sub->widget(), w);
    open(example("lights.stuva"));
    QMdiSubWindow* editor = mdi->activeSubWindow();
    ASSERT_NE(editor, sim_sub);
    auto in_front = [&] {
        QTest::qWait(20);  // deferred focus changes land
        return mdi->activeSubWindow();
    };
    tuva::TuvaController& c = link->controller();
    for (int id : {sim::SIMCMD_STEP, sim::SIMCMD_RUN, sim::SIMCMD_HALT, sim::SIMCMD_STEP}) {
        SCOPED_TRACE(id);
        c.on_command(id);
        EXPECT_EQ(in_front(), editor);
    }
    EXPECT_NE(reg(w, tuva::kPC), "00") << "the commands ran";
    // in front, Step takes the focus from a register field to the panel
    mdi->setActiveSubWindow(sim_sub);
    w->register_field(tuva::kA)->setFocus();
    ASSERT_EQ(in_front(), sim_sub);
    c.on_command(sim::SIMCMD_STEP);
    EXPECT_EQ(in_front(), sim_sub);
    EXPECT_TRUE(w->panel()->hasFocus());
}

TEST_F(Br6Tuva, BreakpointTableAndStateFiles) {
    tuvaui::TuvaSimulatorWindow* w = simulate("table");
    ASSERT_NE(w, nullptr);
    link->run_breakpoint_dialog = [this](tuva::TuvaController& c) {
        tuvaui::BreakpointDialog d(c);
        EXPECT_EQ(d.address()->text().toStdString(), "00");
        EXPECT_FALSE(d.button(1286)->isEnabled());
        d.address()->setText("7G");
        QTest::mouseClick(d.button(1285), Qt::LeftButton);
        EXPECT_EQ(dialogs.asked.back().text, "Badly formed address");
        d.address()->setText("0E");
        QTest::mouseClick(d.button(1285), Qt::LeftButton);
        ASSERT_EQ(d.list()->count(), 1);
        d.list()->setCurrentRow(0);
        EXPECT_EQ(d.button(1286)->text().toStdString(), "&Disable");
        QTest::mouseClick(d.button(1286), Qt::LeftButton);
        EXPECT_EQ(d.list()->item(0)->text().toStdString(), "0E (Disabled)");
        EXPECT_EQ(d.button(1286)->text().toStdString(), "&Enable");
    };
    w->tool_action(sim::SIMCMD_BREAKPOINT_TABLE)->trigger();
    EXPECT_EQ(link->controller().breakpoint_texts(), (std::vector<std::string>{"0E (Disabled)"}));

    // Save state from the context menu; a name without extension gets .tvstate
    QTest::mouseClick(w->button(sim::SIMCMD_STEP), Qt::LeftButton);
    // the first state dialog starts beside the load file, the next where the last state went
    fs::create_directories(dir + "/states");
    dialogs.file_answers.push_back(dir + "/states/after_one");
    w->context_menu(QPoint(5, 5), tuva::kCmdSaveState);
    EXPECT_EQ(dialogs.requests.back().filters[0].label, "Tuva state files (.tvstate)");
    EXPECT_EQ(dialogs.requests.back().initial_dir, dir);
    ASSERT_EQ(fs::file_size(dir + "/states/after_one.tvstate"), 262u);
    EXPECT_FALSE(w->button(tuva::kCmdPrevious)->isEnabled()) << "saving greys Previous";
    QTest::mouseClick(w->button(sim::SIMCMD_STEP), Qt::LeftButton);
    EXPECT_EQ(reg(w, tuva::kPC), "04");
    dialogs.file_answers.push_back(dir + "/states/after_one.tvstate");
    w->context_menu(QPoint(5, 5), tuva::kCmdLoadState);
    EXPECT_EQ(dialogs.requests.back().initial_dir, dir + "/states");
    EXPECT_EQ(reg(w, tuva::kPC), "02");
    EXPECT_EQ(reg(w, tuva::kSP), "F0");
}

// A failed save or load shows a box and its Output line starts a row of its own, also after the
// assembler's summary, which leaves its row open.
TEST_F(Br6Tuva, StateFileErrorsShowABoxOnARowOfTheirOwn) {
    tuvaui::TuvaSimulatorWindow* w = simulate("table");
    ASSERT_NE(w, nullptr);
    open(make("bad.stuva", "\tLEAY\t1,Y\n\tEND\n"));
    frame->on_command(kAssemble);
    ASSERT_NE(frame->output_window()->buffer().pending(), "");
    const std::string file = dir + "/no_such_folder/x.tvstate";
    dialogs.file_answers.push_back(file);
    w->context_menu(QPoint(5, 5), tuva::kCmdSaveState);
    const std::string message = "File '" + file + "' cannot be created";
    EXPECT_EQ(dialogs.asked.back().text, message);
    const ide::OutputBuffer& b = frame->output_window()->buffer();
    ASSERT_GE(b.last_line(), 1);
    EXPECT_EQ(b.message_text(b.last_line()), message);
    EXPECT_NE(output_text().find("error(s).\nFile '"), std::string::npos) << output_text();

    make("short.tvstate", "TUVA");
    dialogs.file_answers.push_back(dir + "/short.tvstate");
    w->context_menu(QPoint(5, 5), tuva::kCmdLoadState);
    EXPECT_EQ(dialogs.asked.back().text,
              "File '" + dir + "/short.tvstate' is not a TUVA state file (262 bytes expected)");
    EXPECT_EQ(b.pending(), "");
}

}  // namespace

namespace {

// Exit asks about the unsaved file while everything is still open; Cancel leaves the simulator,
// the Output and the other documents as they were, and the next Exit closes them all.
TEST_F(Br6Tuva, ExitAsksFirstAndCancelKeepsEveryWindow) {
    tuvaui::TuvaSimulatorWindow* w = simulate("table");
    ASSERT_NE(w, nullptr);
    auto* other = open(make("other.stuva", "\tNOP\n"));
    other->editor()->append("\tNOP\n");
    const auto windows = frame->mdi()->subWindowList().size();
    bool all_open_when_asked = false;
    dialogs.on_ask = [&](const plat::ScriptedDialogs::Asked&) {
        all_open_when_asked = link->window() == w && frame->output_window() != nullptr &&
                              frame->mdi()->subWindowList().size() == windows;
    };
    dialogs.custom_answers = {-1};
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(all_open_when_asked);
    EXPECT_EQ(link->window(), w);
    EXPECT_EQ(frame->mdi()->subWindowList().size(), windows);
    EXPECT_EQ(frame->documents().size(), 2u);
    EXPECT_TRUE(other->modified());
    dialogs.on_ask = nullptr;
    dialogs.custom_answers = {1};
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(frame->mdi()->subWindowList().isEmpty());
    EXPECT_EQ(read_file(dir + "/other.stuva"), "\tNOP\n\tNOP\n");
}

}  // namespace

namespace {

// The TUVA IDE's own dialogs fit a 1024x768 screen (the frame's are checked with br6_vu12).
TEST_F(Br6Tuva, EveryDialogFitsA1024By768Screen) {
    tuvaui::TuvaSimulatorWindow* w = simulate("table");
    ASSERT_NE(w, nullptr);
    tuva::TuvaWboxChoices all;
    tuvaui::WboxSetupDialog setup(all, frame.get());
    kit::testing::expect_fits_small_screen(setup, "Connect devices", "br6_tuva");
    bool shown = false;
    link->run_breakpoint_dialog = [&](tuva::TuvaController& c) {
        tuvaui::BreakpointDialog d(c, frame.get());
        kit::testing::expect_fits_small_screen(d, "Breakpoints", "br6_tuva");
        shown = true;
    };
    w->tool_action(sim::SIMCMD_BREAKPOINT_TABLE)->trigger();
    EXPECT_TRUE(shown);
    kit::testing::expect_every_dialog_measured({"tuva/ui"});
}

}  // namespace

namespace {

// The first lab of the help, done as its page says; the pictures of the page are taken on the
// way (KIT_SHOTS/help_lab_tuva).
TEST_F(Br6Tuva, TheFirstLabOfTheHelpWorksAsWritten) {
    const std::string page =
        read_file(std::string(KIT_SOURCE_DIR) + "/runtime/help/br6_tuva/lab1.html");
    auto between = [&](const std::string& open, const std::string& close) {
        return kit::testing::text_between(page, open, close);
    };
    const std::string program = between("<pre id=\"lab-program\">\n", "</pre>");
    ASSERT_EQ(between("<tt id=\"lab-error\">", "</tt>"), "STAA LEDZ");
    const std::string shots = kit::testing::shot_dir("help_lab_tuva");
    auto picture = [&](const char* name) {
        QApplication::processEvents();
        frame->grab().save(QString::fromStdString(shots + "/" + name));
    };
    frame->resize(1000, 700);
    const std::string lab = tmp.str() + "/lab";
    fs::create_directories(lab);

    // 1. File - New, the program (given whole: tabs typed into the editor indent)
    dialogs.file_answers.push_back(lab + "/lab1.stuva");
    frame->on_command(kNew);
    ide::EditorDocument* doc = frame->edit_top_document();
    ASSERT_NE(doc, nullptr);
    doc->replace(0, 0, program);
    doc->on_command(kKeySave);
    EXPECT_EQ(read_file(lab + "/lab1.stuva"), program);

    // 2. the mistake, its line from the Output, mended
    const long at = static_cast<long>(program.find("LEDS", program.find("STAA")));
    doc->replace(at, at + 4, "LEDZ");
    frame->on_command(kAssemble);
    const ide::OutputBuffer& out = frame->output_window()->buffer();
    int error_row = -1;
    for (int r = 0; r <= out.last_line() && error_row < 0; ++r)
        if (out.record_of(r)) error_row = r;
    ASSERT_GE(error_row, 0) << output_text();
    EXPECT_TRUE(frame->output_window()->jump_to_line(error_row));
    EXPECT_EQ(doc->goto_marker_line(), 4);
    picture("lab_error.png");
    doc->replace(at, at + 4, "LEDS");
    frame->on_command(kAssemble);
    EXPECT_EQ(output_text(), "No Errors.");

    // 3. the simulator, the LED row on FE out in place of the drill
    dialogs.file_answers.push_back(lab + "/lab1.s19");
    frame->on_command(kSimulator);
    QApplication::processEvents();
    tuvaui::TuvaSimulatorWindow* w = link->window();
    ASSERT_NE(w, nullptr);
    link->run_wbox_dialog = [](const tuva::TuvaWboxChoices& now) {
        tuvaui::WboxSetupDialog d(now);
        d.box(tuva::kBoxDrill)->click();
        d.box(tuva::kBoxFeLed)->click();
        return std::optional<tuva::TuvaWboxChoices>(d.choices());
    };
    w->tool_action(sim::SIMCMD_SETUP)->trigger();
    const int led = link->machine().bus().devices().fe_out;
    auto* lamps = link->library().device_as<wbox::LatchDevice>(led);
    ASSERT_NE(lamps, nullptr);

    // 4. three steps: LDS, CLRA, STAA
    for (int i = 0; i < 3; ++i) QTest::mouseClick(w->button(sim::SIMCMD_STEP), Qt::LeftButton);
    EXPECT_EQ(reg(w, tuva::kSP), "F0");
    EXPECT_EQ(reg(w, tuva::kA), "00");
    const std::string after_staa = reg(w, tuva::kPC);

    // 5. a breakpoint on STAA $FE: each Run Fast stops there with the next count
    const tuva::TuvaListing& l = link->controller().listing();
    w->tool_action(sim::SIMCMD_RESET_CPU)->trigger();
    QApplication::processEvents();
    int row = -1;
    for (int i = 0; i < tuva::TuvaListing::kLines && row < 0; ++i)
        if (std::string(l.line(i)).find("STAA") != std::string::npos) row = i;
    ASSERT_GE(row, 0);
    EXPECT_NE(std::string(l.line(row)).find("$FE"), std::string::npos) << l.line(row);
    const QRect lr = w->listing_rect();
    w->context_menu(QPoint(lr.left() + 10, lr.top() + row * w->layout().lh + 1),
                    sim::SIMCMD_SET_BREAK);
    for (const char* a : {"00", "01", "02"}) {
        w->tool_action(sim::SIMCMD_RUN_FAST)->trigger();
        for (int i = 0; i < 50 && w->run_timer()->isActive(); ++i) QTest::qWait(50);
        EXPECT_FALSE(w->run_timer()->isActive());
        EXPECT_EQ(reg(w, tuva::kA), a);
    }
    EXPECT_EQ(lamps->value(), 1);  // the count the loop stored before this stop
    EXPECT_NE(reg(w, tuva::kPC), after_staa);
    picture("lab_break.png");
}

}  // namespace
