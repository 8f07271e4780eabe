/*
 * Checks help from both ends: which page the frame shows for the active window or dialog, and
 * whether the installed pages are true to the program. Some tests use the frame's own viewer
 * windows; others put in a RecordingHelp, which only notes the pages asked for and the calls to
 * close. Pages are found below the frame's start_dir, so a test sets that before it asks for help.
 * The later tests read the HTML as plain text and compare it with keys, files and toolbar tips.
 */
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <cstring>

#include "gui_fixture.h"
#include "ide/ui/find_dialog.h"
#include "ide/ui/simulator_link.h"
#include "platform/ui/help_viewer.h"
#include "sim/controller.h"
#include "sim/panel.h"

namespace {

class HelpTest : public GuiTest {
  protected:
    // the program folder of the build, where our help pages are copied
    std::string apps_dir = std::string(KIT_BINARY_DIR) + "/apps";
    // Built from apps_dir, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    std::string index = apps_dir + "/help/br6_vu12/index.html";
    plat::RecordingHelp help;  // outlives the frame (TearDown drops the frame first)

    // Works only while the frame still has its own help system. After set_help_system(&help) the
    // cast fails and throws std::bad_cast.
    plat::QtHelp& viewers() { return dynamic_cast<plat::QtHelp&>(frame->help_system()); }
    static std::string shown_file(plat::HelpViewer* v) {
        return v->browser()->source().toLocalFile().toStdString();
    }
    // Clicks a link as a user would. The cursor is moved one character into the text found, so the
    // point lies on the link and not at its edge. Nothing is scrolled, so the link must already be
    // in view. A failed assertion leaves only this helper, not the test that called it.
    static void click_link(QTextBrowser* b, const QString& text) {
        QTextCursor c = b->document()->find(text);
        ASSERT_FALSE(c.isNull()) << text.toStdString();
        c.setPosition(c.selectionStart() + 1);
        QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, b->cursorRect(c).center());
        QApplication::processEvents();
    }
};

TEST_F(HelpTest, HelpCommandOpensOurPagesInOneViewer) {
    frame->paths().start_dir = apps_dir;
    EXPECT_EQ(frame->ide_help_page(), index);
    ASSERT_TRUE(frame->on_command(ide::cmd::kHelp));
    EXPECT_TRUE(dialogs.asked.empty());
    // A viewer is known by the page it was opened for, not by the page it shows now. After the
    // link below leads to syntax.html it is still found under index, and so the second Help uses
    // it again.
    plat::HelpViewer* v = viewers().viewer_of(index);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(shown_file(v), index);
    EXPECT_EQ(v->windowTitle().toStdString(), "BRANT 6 for VU12 - Help");

    click_link(v->browser(), "The assembler's syntax");
    EXPECT_EQ(shown_file(v), apps_dir + "/help/br6_vu12/syntax.html");
    EXPECT_TRUE(v->back_action()->isEnabled());

    // Help again: the same viewer, back on the index
    frame->on_command(ide::cmd::kHelp);
    EXPECT_EQ(viewers().open_count(), 1);
    EXPECT_EQ(viewers().viewer_of(index), v);
    EXPECT_EQ(shown_file(v), index);

    v->resize(760, 620);
    QApplication::processEvents();
    EXPECT_TRUE(
        v->grab().save(QString::fromStdString(kit::testing::shot_dir("br6_vu12") + "/help.png")));

    QPointer<plat::HelpViewer> gone = v;
    frame->close();
    // Qt puts off the deletion of a closed window until the event loop gets to it. No loop runs
    // here, so the waiting deletions are carried out by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(HelpTest, MissingPagesGiveABoxNamingThePath) {
    frame->set_help_system(&help);
    // The order matters: the second case creates the help folder and it stays, so the case without
    // a folder has to come first. With an empty start directory the path stays relative and must
    // not begin with a slash.
    struct Case {
        const char* what;
        std::string start_dir;
        bool make_folder;
        std::string looked_for;
    } cases[] = {
        {"no help folder", dir, false, dir + "/help/br6_vu12/index.html"},
        {"folder without index", dir, true, dir + "/help/br6_vu12/index.html"},
        {"no start directory", "", false, "help/br6_vu12/index.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.make_folder) std::filesystem::create_directories(dir + "/help/br6_vu12");
        frame->paths().start_dir = c.start_dir;
        dialogs.asked.clear();
        frame->on_command(ide::cmd::kHelp);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].kind, "box");
        EXPECT_EQ(dialogs.asked[0].text, "Help file '" + c.looked_for + "' is not installed");
        // The missing file is noticed before the help system is called, so the recorder must have
        // seen nothing.
        EXPECT_TRUE(help.shown.empty());
    }
}

TEST_F(HelpTest, HelpWindowsCloseEvenWhenTheFrameStaysOpen) {
    frame->set_help_system(&help);
    frame->paths().start_dir = apps_dir;
    frame->on_command(ide::cmd::kHelp);
    ASSERT_EQ(help.shown, std::vector<std::string>{index});

    // a changed document that cannot be saved keeps the frame open
    auto* d = open(make("m.s12", "\tnop\n"));
    d->editor()->append("\tnop\n");
    // With its folder gone the document can be neither saved nor put back, so both answers, 1 for
    // saving and 0 for going back, must fail and keep the frame open.
    std::filesystem::remove_all(dir);
    dialogs.custom_answers = {1};
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    // The count goes up with each attempt to close, also a refused one, so help windows do not
    // wait for the documents to agree.
    EXPECT_EQ(help.close_all_calls, 1);

    // nor can it go back to a backup that is gone: the text stays in the window
    dialogs.custom_answers = {0};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(help.close_all_calls, 2);

    // With the folder back, the same answer 1 can save the file, and this time the frame closes.
    std::filesystem::create_directories(dir);
    dialogs.custom_answers = {1};
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(help.close_all_calls, 3);
}

}  // namespace

namespace {

// The keys table of the help pages says what each key does; the frame must do just that.
TEST_F(HelpTest, KeysTableMatchesWhatTheKeysDo) {
    std::string page = read_file(apps_dir + "/help/br6_vu12/start.html");
    std::vector<std::pair<std::string, std::string>> rows;
    // Cuts the table by fixed tags, 8 characters before the key and 9 between the cells. For
    // "<tr><td>Ctrl+S</td><td>File - Save</td></tr>" at 0, the key is 8 to 14 and the text 23 to
    // 34. Rows written with other tags or attributes are not found.
    for (std::size_t at = page.find("<tr><td>"); at != std::string::npos;
         at = page.find("<tr><td>", at + 1)) {
        std::size_t k = at + 8, k_end = page.find("</td><td>", k);
        std::size_t w = k_end + 9, w_end = page.find("</td></tr>", w);
        rows.emplace_back(page.substr(k, k_end - k), page.substr(w, w_end - w));
    }
    ASSERT_GE(rows.size(), 5u);
    int checked = 0;
    for (const auto& [key, what] : rows) {
        if (key.rfind("Ctrl+", 0) != 0) continue;
        SCOPED_TRACE(key + ": " + what);
        // Each row starts from two fresh documents with b on top. If the last row left b changed,
        // the 0 queued then answers the question asked here, so the new answer must be set only
        // after this.
        frame->on_command(ide::cmd::kCloseAll);
        std::string a = make("a.s12", "a\n"), b = make("b.s12", "b\n");
        open(a);
        auto* top = open(b);
        // The unsaved change makes the outcome visible: a save leaves "b\nchanged" in the file,
        // closing has to ask, and a key that does nothing leaves "b\n".
        top->editor()->append("changed");
        dialogs.asked.clear();
        dialogs.custom_answers = {0};
        frame->activateWindow();
        top->editor()->setFocus();
        QTest::keySequence(top->editor(), QKeySequence(QString::fromStdString(key)));
        QApplication::processEvents();
        if (what == "File - Open") {
            ASSERT_EQ(dialogs.asked.size(), 1u);
            EXPECT_EQ(dialogs.asked[0].kind, "file");
        } else if (what == "File - Save") {
            EXPECT_TRUE(dialogs.asked.empty());
            EXPECT_EQ(read_file(b), "b\nchanged");
        } else if (what.rfind("closes", 0) == 0) {
            EXPECT_EQ(frame->documents().size(), 1u);
            ASSERT_FALSE(dialogs.asked.empty());
            EXPECT_EQ(dialogs.asked[0].kind, "ASKABOUTSAVE");
        } else if (what == "Edit - Find/Replace") {
            ASSERT_NE(frame->find_dialog(), nullptr);
            EXPECT_TRUE(frame->find_dialog()->isVisible());
            // The dialog would otherwise stay open into the next row, where the key is meant for
            // the editor.
            frame->find_dialog()->hide();
        } else if (what.find("next window") != std::string::npos) {
            EXPECT_NE(frame->edit_top_document(), top);
        } else if (what.rfind("nothing", 0) == 0) {
            EXPECT_TRUE(dialogs.asked.empty());
            EXPECT_EQ(frame->edit_top_document(), top);
            EXPECT_EQ(read_file(b), "b\n");
        } else {
            // The wording in the page selects the check, so a new or reworded row fails here until
            // it gets a branch of its own.
            ADD_FAILURE() << "no check for this row";
        }
        ++checked;
    }
    // Without this count the test would pass even if no row began with "Ctrl+".
    EXPECT_GE(checked, 5);
    dialogs.custom_answers = {0, 0};
}

}  // namespace

namespace {

// Every page's links and pictures name files that are installed beside it.
TEST_F(HelpTest, EveryLinkAndPictureOfThePagesIsThere) {
    const std::filesystem::path folder = std::filesystem::path(apps_dir) / "help" / "br6_vu12";
    int pages = 0, targets = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() != ".html") continue;
        ++pages;
        const std::string text = read_file(e.path().string());
        for (const char* attr : {"href=\"", "src=\""})
            for (std::size_t at = text.find(attr); at != std::string::npos;
                 at = text.find(attr, at + 1)) {
                const std::size_t from = at + std::strlen(attr);
                std::string target = text.substr(from, text.find('"', from) - from);
                // Drops the part behind #, so "syntax.html#labels" is looked up as syntax.html. A
                // bare "#top" becomes empty and is skipped, as is a target with a colon, which is
                // an address with a scheme and not a file of this folder.
                target = target.substr(0, target.find('#'));
                if (target.empty() || target.find(':') != std::string::npos) continue;
                ++targets;
                EXPECT_TRUE(std::filesystem::is_regular_file(folder / target))
                    << e.path().filename().string() << " -> " << target;
            }
    }
    // Guards against an empty or wrongly copied folder, where the loop would find nothing to
    // complain about.
    EXPECT_GE(pages, 7);
    EXPECT_GE(targets, pages);
}

// Help in the simulator window shows its page; in a document, the contents.
TEST_F(HelpTest, HelpOfTheActiveWindow) {
    frame->set_help_system(&help);
    frame->paths().start_dir = apps_dir;
    auto* doc = open(make("h.s12", "\tnop\n"));
    frame->on_command(ide::cmd::kSimulatorWindow);
    QApplication::processEvents();
    frame->on_command(ide::cmd::kHelp);
    frame->activate_child(doc);
    frame->on_command(ide::cmd::kHelp);
    // The recorder keeps the order of the calls: first the simulator's page while its window is
    // active, then the contents once the document is on top.
    EXPECT_EQ(help.shown,
              (std::vector<std::string>{apps_dir + "/help/br6_vu12/simulator.html", index}));
}

// The setup dialog's Help button opens its page.
TEST_F(HelpTest, SetupDialogHelpShowsItsPage) {
    frame->set_help_system(&help);
    frame->paths().start_dir = apps_dir;
    frame->on_command(ide::cmd::kSimulatorWindow);
    // The timer is set before the command because the setup dialog holds the command until it
    // closes. The clicks therefore come from inside the dialog's own event loop: first Help, then
    // Cancel, which lets the command return.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HCS12TARGETSETUP" && w->isVisible()) {
                w->findChild<QPushButton*>("help")->click();
                w->findChild<QPushButton*>("2")->click();  // Cancel
            }
    });
    ide::simulator_link(*frame).controller().on_command(sim::SIMCMD_SETUP);
    EXPECT_EQ(help.shown, std::vector<std::string>{apps_dir + "/help/br6_vu12/setup.html"});
}

}  // namespace

namespace {

// The toolbar list of both simulator pages names every button as its tooltip does, in order.
TEST(HelpPages, ToolbarListNamesEveryButtonAsItsTooltip) {
    for (const char* program : {"br6_vu12", "br6_tuva"}) {
        SCOPED_TRACE(program);
        const std::string page =
            read_file(std::string(KIT_SOURCE_DIR) + "/runtime/help/" + program + "/simulator.html");
        const std::size_t a = page.find("<span id=\"toolbar\">");
        ASSERT_NE(a, std::string::npos);
        const std::string list = page.substr(a, page.find("</span>", a) - a);
        std::vector<std::string> named;
        // Takes the text between the tags; 3 is the length of "<b>". For "<b>Run</b>" at 0 the end
        // tag is at 6, which leaves 6 - 0 - 3 = 3 characters, "Run".
        for (std::size_t at = list.find("<b>"); at != std::string::npos;
             at = list.find("<b>", at + 1))
            named.push_back(list.substr(at + 3, list.find("</b>", at) - at - 3));
        std::vector<std::string> tips;
        for (const sim::ToolButton& b : sim::kToolButtons) tips.emplace_back(b.tip);
        // Comparing whole lists checks number, wording and order at once. Both pages are held
        // against the same button table, so a changed tip has to be changed in both.
        EXPECT_EQ(named, tips);
    }
}

}  // namespace
