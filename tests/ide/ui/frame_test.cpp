/*
 * Drives a real IdeFrame, shown on screen by the GuiTest fixture, through command numbers, mouse
 * clicks and keys, and checks its title, menus, recent files, output rows, folders and closing.
 * Dialogs are scripted: a test queues an answer before the command that asks, then reads what was
 * asked; with nothing queued, the save question and the file dialog act as cancelled. Settings
 * live in the fixture, so they outlast a frame that a test replaces. Assembling goes through the
 * fixture's fake, which reports lines holding xyzzy; the screenshot test installs another
 * assembler over it.
 */
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <set>

#include "gui_fixture.h"
#include "ide/ui/assembler_link.h"
#include "ide/ui/fonts.h"
#include "ide/ui/splash.h"
#include "menu_keys.h"

namespace {

using namespace ide::cmd;

using FrameTest = GuiTest;

TEST_F(FrameTest, TitleFollowsTopDocument) {
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12");
    auto* doc = open(make("main.s12", " nop\n"));
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12 - [main.s12]");
    doc->editor()->append("x");  // a modified document is marked
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12 - [main.s12 *]");
    // The output window is a child of the frame but not a document, so with it on top the title
    // drops the bracketed part, although main.s12 is still open and modified.
    frame->on_command(kCreateOutput);
    frame->activate_child(frame->output_window());
    frame->ide_update_title();
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12");
}

TEST_F(FrameTest, MenuStatesOverWindowStates) {
    // The menus are brought up to date before each reading, so every check below sees the state of
    // that moment and not one left from an earlier step.
    auto enabled = [&](int id) {
        frame->ide_update_menus();
        return frame->action(id)->isEnabled();
    };
    // nothing open
    EXPECT_FALSE(enabled(kSaveAll));
    EXPECT_FALSE(enabled(kCopy));
    EXPECT_TRUE(enabled(kSimulator));  // no simulator window exists
    EXPECT_FALSE(enabled(kCom1));
    EXPECT_TRUE(enabled(kAssemble));

    auto* doc = open(make("a.s12", " nop\n"));
    EXPECT_TRUE(enabled(kSaveAll));
    EXPECT_TRUE(enabled(kSelectAll));
    EXPECT_FALSE(enabled(kSave));  // unmodified
    EXPECT_FALSE(enabled(kCut));   // no selection
    // The two edits serve two checks: the append makes the document modified, which Save needs,
    // and selectAll gives the selection that Cut needs.
    doc->editor()->append("x");
    doc->editor()->selectAll();
    EXPECT_TRUE(enabled(kSave));
    EXPECT_TRUE(enabled(kCut));
    EXPECT_TRUE(enabled(kClose));

    frame->on_command(kCreateOutput);
    frame->activate_child(frame->output_window());
    // Cut, Select All and Close follow the top window, so they go off here. Save All follows the
    // open documents and stays on, as a.s12 is still open behind the output window.
    EXPECT_FALSE(enabled(kCut));
    EXPECT_FALSE(enabled(kSelectAll));
    EXPECT_FALSE(enabled(kClose));
    EXPECT_TRUE(enabled(kSaveAll));
}

TEST_F(FrameTest, RecentFilesOrderAndMenu) {
    ASSERT_EQ(frame->recent_menu()->actions().size(), 1);
    EXPECT_EQ(frame->recent_menu()->actions()[0]->text().toStdString(), "(Empty)");
    EXPECT_FALSE(frame->recent_menu()->actions()[0]->isEnabled());

    std::string a = make("a.s12", ""), b = make("b.s12", "");
    // The list holds the newest first. Opening a, then b gives b, a; closing a and opening it
    // again makes a new document and gives a, b. The last open finds b already there, so the order
    // stays a, b, and the null at index 2 shows that no path is held twice.
    auto* da = open(a);
    open(b);
    frame->close_child(da);
    open(a);  // a new document of a
    open(b);  // only activates b: no reordering
    ASSERT_NE(frame->recent().ide_mru_get(1), nullptr);
    EXPECT_EQ(*frame->recent().ide_mru_get(0), a);
    EXPECT_EQ(*frame->recent().ide_mru_get(1), b);
    EXPECT_EQ(frame->recent().ide_mru_get(2), nullptr);
    frame->ide_update_menus();
    auto acts = frame->recent_menu()->actions();
    ASSERT_EQ(acts.size(), 2);
    // Menu entries count from 1 while ide_mru_get counts from 0, so entry 0 is shown as "1: ".
    EXPECT_EQ(acts[0]->text().toStdString(), "1: " + a);
    // closing a document writes the list
    frame->on_command(kCloseAll);
    EXPECT_EQ(settings.values["MRU0"], a);
    // the recent item opens its file
    frame->on_command(kRecent0 + 1);
    // kRecent0 + 1 is the second entry, which is b in the order a, b. All documents were closed
    // before, so b on top can only come from this command.
    ASSERT_NE(frame->edit_top_document(), nullptr);
    EXPECT_EQ(frame->edit_top_document()->path(), b);
}

// Follows one error from the source to the output window and back. The two cases differ in whether
// the document is still open at the click, so the jump must either activate it or open the file
// again, and in which row of the wrapped message is clicked.
TEST_F(FrameTest, ErrorLineJumpsToSource) {
    struct Case {
        const char* name;
        bool keep_open;
        bool first_row;  // click the message's first row, else its second
    } cases[] = {{"open", true, false}, {"closed", false, true}};
    for (const auto& c : cases) {
        std::string src =
            make(std::string(c.name) + ".s12", "start   nop\n        nop\nend     bra end\n");
        auto* doc = open(src);
        // introduce an error on the second line
        doc->editor()->setSelection(1, 8, 1, 11);
        doc->editor()->replaceSelectedText("xyzzy");
        frame->on_command(kAssemble);
        // The edit was never saved by hand. The new text in the file shows that assembling saves
        // the document first; otherwise the assembler would read the old line and report no error.
        EXPECT_EQ(read_file(src), "start   nop\n        xyzzy\nend     bra end\n") << c.name;
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + c.name + ".lst"));
        EXPECT_EQ(frame->status_text().toStdString(), "Ready");
        ide::OutputWindow* out = frame->output_window();
        ASSERT_NE(out, nullptr);
        // the message is wider than a row: each of its rows jumps
        const ide::OutputBuffer& b = out->buffer();
        // Skips the rows that carry no record, such as plain progress text, and stops at the first
        // row of the error message. If there is none, n ends one past last_line and the assertion
        // below stops the test.
        int n = 0;
        while (n <= b.last_line() && !b.record_of(n)) ++n;
        ASSERT_LE(n, b.last_line()) << c.name;
        EXPECT_EQ(b.message_text(n), "\"" + src + "\" (2): error: Unknown mnemonic");
        ASSERT_LT(n, b.last_line());
        // Both rows must belong to the same message, or the click on the second row would prove
        // nothing. The test folder's path alone is 201 characters long, which forces the wrap.
        ASSERT_EQ(b.rows()[static_cast<std::size_t>(n + 1)].message,
                  b.rows()[static_cast<std::size_t>(n)].message);
        if (!c.first_row) ++n;
        if (!c.keep_open) {
            // Closing may ask about the edited document. Answer 1 saves, while 0 would put back
            // the file as it was opened, without the faulty line.
            dialogs.custom_answers.push_back(1);
            frame->close_child(doc);
        }
        frame->activate_child(out);
        // Aims at the middle of row n, counted from the first row in view. With n = 3,
        // first_visible 1 and a line height of 16, y is 2 * 16 + 8 = 40, inside the third visible
        // row.
        QPoint at(5, (n - out->first_visible()) * out->line_height() + out->line_height() / 2);
        QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        ide::EditorDocument* top = frame->edit_top_document();
        ASSERT_NE(top, nullptr) << c.name;
        EXPECT_EQ(top->path(), src);
        EXPECT_EQ(top->goto_marker_line(), 1);
        int line = -1, index = -1;
        top->editor()->getCursorPosition(&line, &index);
        EXPECT_EQ(line, 1) << c.name;
        frame->on_command(kCloseAll);
    }
}

TEST_F(FrameTest, OutputWindowSinkAndClicks) {
    ide::ide_output_print(frame->output_sink(), "dropped\n");  // no window: nothing
    // Clearing also creates the window when there is none. Its empty buffer shows that the text
    // printed before was not kept for later.
    frame->ide_output_clear();
    ide::OutputWindow* out = frame->output_window();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->buffer().rows().empty());
    frame->output_sink().print("\"nofile.s12\" (3): error: x\n");
    // below the last line, and on a line naming a missing file: nothing opens
    QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, QPoint(5, out->line_height() * 5));
    // The buffer's only message is in row 0, so row 1 has nothing to jump to. Row 0 names a file
    // that does not exist, which brings up a box; its answer has to be queued before the call.
    EXPECT_FALSE(out->jump_to_line(1));
    dialogs.box_answers.push_back(plat::kAnswerOk);
    EXPECT_FALSE(out->jump_to_line(0));
    EXPECT_TRUE(frame->documents().empty());
    // the window closes itself on 42015; printing afterwards is harmless
    out->on_command(kOutputDestroy);
    // The frame must forget the window as soon as it closes itself. The pointer `out` must not be
    // used from here on; the sink belongs to the frame and still takes text.
    EXPECT_EQ(frame->output_window(), nullptr);
    frame->output_sink().print("after\n");
}

TEST_F(FrameTest, AssembleRefusals) {
    // The assembler writes its listing beside the source with the ending .lst, so a source named
    // prog.lst would be overwritten by its own listing.
    std::string lst = make("prog.lst", "x\n");
    open(lst);
    frame->on_command(kAssemble);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(
        dialogs.asked.back().text,
        "'" + lst +
            "' can't be assembled since the filename conflicts with assembler generated files");
    ASSERT_NE(frame->output_window(), nullptr);  // cleared and created before refusing
    frame->on_command(kCloseAll);
    // no document on top: the dialog asks, cancelling assembles nothing
    dialogs.asked.clear();
    frame->on_command(kAssemble);
    // The single request is the file dialog. No file answer is queued, so it counts as cancelled,
    // and the output window stays empty because no assembler ran.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, "file");
    EXPECT_TRUE(frame->output_window()->buffer().rows().empty());
}

TEST_F(FrameTest, KeysReachTheEditor) {
    auto* doc = open(make("k.s12", "one\ntwo\nthree\n"));
    doc->editor()->setCursorPosition(2, 1);
    EXPECT_TRUE(frame->on_command(kKeyUp));
    int line = 0, index = 0;
    doc->editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    frame->activateWindow();
    doc->editor()->setFocus();
    QTest::keyClick(doc->editor(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(doc->editor()->hasSelectedText());
    // rfind with start 0 can match only at the front, so this asks whether the text begins with
    // "Ln ". The exact text is checked after the cursor is put at 0, 0, which is shown counted
    // from 1.
    EXPECT_EQ(frame->line_col_text().toStdString().rfind("Ln ", 0), 0u);
    doc->editor()->setCursorPosition(0, 0);
    EXPECT_EQ(frame->line_col_text().toStdString(), "Ln 1 Col 1");
    // an unknown number with no child does nothing
    frame->on_command(kCloseAll);
    EXPECT_FALSE(frame->on_command(40999));
}

TEST_F(FrameTest, CommandLineFile) {
    std::string sub = dir + "/with blank";
    std::filesystem::create_directories(sub);
    std::string src = sub + "/p.s12";
    write_file(src, " nop\n");
    make("t.txt", "x");
    // The argument comes in quotes, as a path with blanks needs. A file with an unknown ending is
    // refused with a box that gives the bare file name, not the path.
    frame->ide_open_command_line_file("\"" + dir + "/t.txt\"");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "File 't.txt', Don't recognise the file type...");
    EXPECT_TRUE(frame->documents().empty());
    frame->ide_open_command_line_file("\"" + src + "\"");
    ASSERT_EQ(frame->documents().size(), 1u);
    // Opening a file from elsewhere moves the folder of the file dialogs but not the working
    // directory of the process, which relative paths depend on.
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
    EXPECT_EQ(frame->paths().dialog_dir, sub);
}

TEST_F(FrameTest, SplashPictureAndTime) {
    auto* s = ide::ide_splash_show(frame->profile(), frame.get(), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size(), QSize(654, 441));
    QTest::qWait(50);
    EXPECT_TRUE(s->isVisible());  // time 0: until closed
    s->set_text_line("");
    EXPECT_TRUE(
        s->grab().save(QString::fromStdString(kit::testing::shot_dir("br6_vu12") + "/splash.png")));
    s->close();
    // A timed splash deletes itself, so it is held in a QPointer, which turns null at that moment.
    // The wait below keeps handling events for up to two seconds, so the 30 ms timer can fire.
    QPointer<ide::SplashScreen> timed = ide::ide_splash_show(frame->profile(), frame.get(), 30);
    QTRY_VERIFY_WITH_TIMEOUT(timed.isNull(), 2000);
    EXPECT_EQ(ide::ide_splash_show(frame->profile(), nullptr, 0), nullptr);
}

TEST_F(FrameTest, ExitAsksAboutModifiedDocumentThenCloses) {
    auto* doc = open(make("m.s12", "a\n"));
    doc->editor()->append("b");
    dialogs.custom_answers.push_back(0);  // No: back to the file as opened
    frame->on_command(kExit);
    EXPECT_FALSE(frame->isVisible());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, "ASKABOUTSAVE");
    EXPECT_EQ(dialogs.asked[0].text, "'m.s12' has changes that are not saved.");
    EXPECT_EQ(read_file(dir + "/m.s12"), "a\n");
}

TEST_F(FrameTest, ExitCancelledAtTheQuestionKeepsEverythingOpen) {
    auto* doc = open(make("c.s12", "a\n"));
    doc->editor()->append("b");
    // No answer is queued, and the exit must stop there with the text unchanged. The second Exit
    // gets answer 0 and can drop the change.
    frame->on_command(kExit);  // the question's Escape
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(frame->documents().size(), 1u);
    EXPECT_EQ(doc->text_bytes(), "a\nb");
    dialogs.custom_answers.push_back(0);
    frame->on_command(kExit);
}

TEST_F(FrameTest, ExitRefusedWhileAToolRuns) {
    bool tried = false;
    int rc = 0;
    frame->runner().cycle_ms = 20;
    frame->runner().stop_grace_ms = 100;
    // The pump is called again and again while the tool runs. `tried` is set before the command,
    // so a nested call cannot send Exit twice. The Yes stops the tool, yet that Exit itself leaves
    // the frame open.
    frame->runner().pump = [&] {
        QApplication::processEvents();
        if (!tried) {
            tried = true;
            dialogs.box_answers.push_back(plat::kAnswerYes);  // stop it
            frame->on_command(kExit);
            EXPECT_TRUE(frame->isVisible());
        }
    };
    // The sleep is far longer than the cycle and grace times set above, so the tool is still
    // running when Exit arrives. The result is not 0 because the tool was stopped and did not end
    // by itself.
    rc = plat::ide_run_piped(frame->runner(), nullptr, "sh -c \"sleep 20\"");
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(FrameTest, MessageBoxTexts) {
    std::string arg = "x.s12";
    // Without a text no box is shown and the result is 0, which is why only three boxes are
    // counted further down.
    EXPECT_EQ(frame->ide_message_box(nullptr, nullptr, plat::BoxIcon::Info, plat::BoxButtons::Ok),
              0);
    EXPECT_TRUE(dialogs.asked.empty());
    // ide_message_box shows its text as it is, so a % in it is harmless. ide_error_box takes a
    // format, and its result is cut: 600 letters come out as 515 characters.
    frame->ide_message_box("100%s done", nullptr, plat::BoxIcon::Info, plat::BoxButtons::Ok);
    frame->ide_error_box("File '%s' can't be accessed", arg);
    frame->ide_error_box("%s", std::string(600, 'y'));
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[0].text, "100%s done");
    EXPECT_EQ(dialogs.asked[1].text, "File 'x.s12' can't be accessed");
    EXPECT_EQ(dialogs.asked[2].text.size(), 515u);
    frame->ide_fatal_error("Symbol table full");
    EXPECT_EQ(dialogs.asked.back().text,
              "FATAL ERROR: Symbol table full, Closing BRANT 6 for VU12");
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(FrameTest, Screenshot) {
    ide::ide_install_assembler(*frame);
    std::string src =
        make("count.s12", read_file(std::string(KIT_SOURCE_DIR) + "/runtime/examples/count.s12"));
    frame->on_command(kCreateOutput);
    auto* doc = open(src);
    frame->on_command(kAssemble);
    // Lines count from 0, so the new line becomes the fifteenth. Its undefined symbol gives the
    // second run an error to show in the picture.
    doc->editor()->insertAt("        ldab    #undefined\n", 14, 0);
    frame->on_command(kAssemble);
    frame->on_command(kTile);
    frame->activate_child(doc);
    // Scintilla styles text lazily. Colouring from 0 to -1, the end of the document, makes sure
    // the picture shows the whole text styled.
    doc->editor()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    QApplication::processEvents();
    QImage shot = frame->grab().toImage();
    std::string png = kit::testing::shot_dir("br6_vu12") + "/frame.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(png)));
    EXPECT_GT(shot.width(), 500);
}

}  // namespace

namespace {

// The file dialogs start among the user's files: the folder used last (kept over a restart),
// else home; never the program's folder. Without a start directory the start-up says so.
TEST_F(FrameTest, FileDialogsStartInTheLastFolderOrHome) {
    const std::string home = dir + "/home", src = dir + "/src";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(src);
    const char* old_home = std::getenv("HOME");
    // The value is copied because the setenv below may make the pointer from getenv invalid.
    // Afterwards old_home only tells whether HOME was set at all.
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", home.c_str(), 1);
    frame->paths().start_dir = dir;
    frame->ide_start_folders();
    // This Open is cancelled, so it only records the folder in which the dialog would start. The
    // next one gets a file, and its folder src goes into the settings.
    frame->on_command(kOpen);
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests.back().initial_dir, home);
    dialogs.file_answers.push_back(make("src/a.s12", "x\n"));
    frame->on_command(kOpen);
    EXPECT_EQ(settings.values[ide::IdeFrame::kLastFolderSetting], src);

    // the next start
    frame = std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_vu12(), settings, dialogs);
    dialogs.asked.clear();
    // The new frame shares only settings and dialogs with the old one, so src can have come only
    // from the settings. The missing start directory gives a box but must not stop the stored
    // folder from being used.
    frame->ide_start_folders();  // no start directory here
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Can't retrieve start directory");
    frame->on_command(kNew);
    EXPECT_EQ(dialogs.requests.back().initial_dir, src);
    // a last folder that went away: home again
    std::filesystem::remove_all(src);
    frame = std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_vu12(), settings, dialogs);
    frame->paths().start_dir = dir;
    frame->ide_start_folders();
    EXPECT_EQ(frame->paths().dialog_dir, home);
    EXPECT_EQ(frame->user_folder(), home);
    // The environment belongs to the whole process, so later tests would see the changed HOME. A
    // HOME that was not set is removed again and not left empty.
    if (old_home)
        ::setenv("HOME", saved_home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}  // namespace

namespace {

// Every menu item that shows a key: the key pressed in a document does what the item does.
TEST_F(FrameTest, EveryKeyAMenuShowsDoesWhatItsItemDoes) {
    const std::set<int> shown =
        kit::testing::expect_menu_keys_work(*frame, dialogs, dir + "/k.s12");
    // the usual keys of the file and edit items are all shown
    for (int id : {kOpen, kClose, kSave, kUndo, kRedo, kCut, kCopy, kPaste, kDelete, kSelectAll,
                   kFindReplace})
        EXPECT_TRUE(shown.count(id)) << id;
    EXPECT_FALSE(frame->action(kExit)->shortcut().isEmpty());
}

}  // namespace

namespace {

// Output rows show a UTF-8 file name as its characters, and a source line in the Windows code
// page byte by byte.
TEST_F(FrameTest, OutputShowsUtf8NamesAndLatin1Lines) {
    EXPECT_EQ(ide::ide_display_text("\"/home/\xC3\xB6vning/a.s12\" (3)"),
              QString::fromUtf8("\"/home/övning/a.s12\" (3)"));
    // The byte E4 followed by "k" is not valid UTF-8, so the line is taken byte by byte, and E4
    // becomes ä. In the name above, C3 B6 is valid and becomes the single character ö.
    EXPECT_EQ(ide::ide_display_text("; r\xE4knare"), QString::fromUtf8("; räknare"));
    frame->ide_output_clear();
    frame->output_sink().print("/home/\xC3\xB6vning/a.s12\n");
    frame->output_window()->grab();  // paints the rows
    // The buffer keeps the bytes as printed; they become characters only when a row is shown.
    EXPECT_EQ(ide::ide_display_text(frame->output_window()->buffer().row(0)),
              QString::fromUtf8("/home/övning/a.s12"));
}

}  // namespace
