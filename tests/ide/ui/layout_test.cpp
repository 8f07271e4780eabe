// Window layout, focus and start-up behaviour of the frame as a student meets it.
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include "gui_fixture.h"
#include "ide/ui/fonts.h"
#include "ide/ui/splash.h"
#include "ide/ui/terminal_link.h"
#include "ide/ui/terminal_window.h"
#include "platform/ui/qt_dialogs.h"
#include "sim/setup_model.h"
#include "sim/ui/setup_dialogs.h"
#include "tests/support/fits_screen.h"

namespace {

using namespace ide::cmd;
namespace fs = std::filesystem;

// These tests drive a real frame with commands, keys and clicks, then read back the geometry,
// stacking, titles, fonts and questions that result. The fixture's frame, settings and scripted
// dialogs are shared state within a test: answers are queued before the command that asks, and the
// texts asked are read afterwards. Documents go through make and open, and sub leads from a
// document or the Output to its window in the work area. Events are processed before sizes or
// pictures are read wherever a change may still be pending. The last test measures whole dialogs
// against a small screen.
class Layout : public GuiTest {
  protected:
    // Position and size in the work area belong to the wrapping QMdiSubWindow, not to the widget
    // inside it. The result is null for a widget that is not in the area, and the callers use it
    // unchecked, so pass only open children.
    QMdiSubWindow* sub(QWidget* w) {
        for (QMdiSubWindow* s : frame->mdi()->subWindowList())
            if (s->widget() == w) return s;
        return nullptr;
    }
    void shot(const char* name) {
        // Pending layout and paint events are handled first, or the picture could show the state
        // before the last command. No test compares the picture with anything.
        QApplication::processEvents();
        frame->grab().save(
            QString::fromStdString(kit::testing::shot_dir("br6_vu12") + "/" + name + ".png"));
    }
};

// A new document window opens at the usual 800x400, 200 pixels in; a smaller work area (a
// 1024x768 screen with the C IDE's Project Manager beside it) keeps its buttons in sight.
TEST_F(Layout, NewDocumentWindowsFitTheWorkArea) {
    // The usual place needs 200 + 800 = 1000 by 200 + 400 = 600 pixels, which a frame of 1100x760
    // has room for and the two smaller ones have not. The usual case must stay first: documents
    // are not closed between cases, and a second one would open further along the cascade.
    const struct {
        QSize frame;
        bool usual;
    } cases[] = {{{1100, 760}, true}, {{700, 500}, false}, {{400, 300}, false}};
    int n = 0;
    for (const auto& c : cases) {
        frame->resize(c.frame);
        QApplication::processEvents();
        ide::EditorDocument* doc = open(make("w" + std::to_string(n++) + ".s12", "\tnop\n"));
        ASSERT_NE(doc, nullptr);
        // A subwindow's geometry counts from the corner of the area's viewport, so the rectangle
        // to compare with starts at 0,0 and not at the frame's position.
        const QRect area(QPoint(0, 0), frame->mdi()->viewport()->size());
        const QRect g = sub(doc)->geometry();
        EXPECT_TRUE(area.contains(g)) << c.frame.width() << " " << g.x() << "," << g.y() << " "
                                      << g.width() << "x" << g.height();
        if (c.usual) {
            EXPECT_EQ(g.size(), QSize(800, 400));
            EXPECT_EQ(g.topLeft(), QPoint(200, 200));
        }
    }
}

TEST_F(Layout, CascadeAndTileArrangeAtUsefulSizes) {
    frame->on_command(kCreateOutput);
    for (const char* n : {"a.s12", "b.s12", "c.s12"}) open(make(n, "\tnop\n"));
    const QSize area = frame->mdi()->viewport()->size();
    auto subs = frame->mdi()->subWindowList();
    // The Output and three documents make four. The assertion also guards the subs[1] further
    // down.
    ASSERT_EQ(subs.size(), 4);

    frame->on_command(kCascade);
    shot("cascade");
    for (QMdiSubWindow* s : subs) {
        // The product is taken before the division, so the bound rounds down once: an area 999
        // wide asks for at least 2997 / 5 = 599.
        EXPECT_GE(s->width(), area.width() * 3 / 5);
        EXPECT_GE(s->height(), area.height() * 3 / 5);
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(s->geometry()));
    }
    // the active document stays active and on top
    EXPECT_EQ(frame->edit_top_document()->file().file_name, "c.s12");
    // StackingOrder lists the windows from the bottom up, so last() is the topmost.
    EXPECT_EQ(frame->mdi()->subWindowList(QMdiArea::StackingOrder).last()->widget(),
              frame->edit_top_document());

    // three windows: one above the other, each the full width
    frame->close_child(subs[1]->widget());
    // The list is fetched again because the earlier copy still names the window that was just
    // closed.
    subs = frame->mdi()->subWindowList();
    frame->on_command(kTile);
    shot("tile");
    // The heights must add up to the whole area, so the pixels left over by the division have to
    // go to some window. With an area 500 high, each window has at least 500 / 3 - 1 = 165 and the
    // three together exactly 500.
    int covered = 0;
    for (QMdiSubWindow* s : subs) {
        EXPECT_EQ(s->width(), area.width());
        EXPECT_GE(s->height(), area.height() / 3 - 1);
        covered += s->height();
    }
    EXPECT_EQ(covered, area.height());
}

TEST_F(Layout, DocumentsCascadeFrom200AndTheOutputStaysInSightAfterAJump) {
    std::vector<QPoint> at;
    for (int i = 0; i < 6; ++i) {
        auto* d = open(make("d" + std::to_string(i) + ".s12", "\tnop\n"));
        at.push_back(sub(d)->pos());
    }
    // Each window opens 20 pixels further right and down, five places in all: the fifth is at 200
    // + 4 * 20 = 280, and the sixth starts again at 200.
    EXPECT_EQ(at, (std::vector<QPoint>{
                      {200, 200}, {220, 220}, {240, 240}, {260, 260}, {280, 280}, {200, 200}}));
    frame->on_command(kCloseAll);

    // The second line is no instruction, so assembling gives the Output a row with an error record
    // to jump from.
    std::string src = make("j.s12", "\tnop\n\txyzzy\n");
    auto* doc = open(src);
    frame->on_command(kAssemble);
    ide::OutputWindow* out = frame->output_window();
    ASSERT_NE(out, nullptr);
    // Finds the first Output row that carries a record. Rows count from 0 up to and including
    // last_line(); with no record at all, n ends one past the last row.
    int n = 0;
    while (n <= out->buffer().last_line() && !out->buffer().record_of(n)) ++n;
    ASSERT_TRUE(out->jump_to_line(n));
    // The active document and the topmost window are different things here: the jump makes the
    // document active while the Output stays raised above it.
    EXPECT_EQ(frame->edit_top_document(), doc);
    EXPECT_EQ(frame->mdi()->subWindowList(QMdiArea::StackingOrder).last()->widget(), out);
    shot("jump");
}

// After a jump from the Output window the marked line is never under another window: the
// Output comes over the document only where it leaves that line free.
TEST_F(Layout, AJumpNeverHidesTheMarkedLineUnderTheOutput) {
    struct Case {
        int error_line;   // from 1
        bool output_top;  // the Output window comes over the document
    } cases[] = {{1, false}, {3, false}, {14, true}};
    for (const Case& c : cases) {
        std::string text;
        // Sixteen lines of which exactly one is wrong, so the first record in the Output belongs
        // to the line under test.
        for (int i = 1; i <= 16; ++i) text += i == c.error_line ? "\txyzzy\n" : "\tnop\n";
        auto* doc = open(make("m" + std::to_string(c.error_line) + ".s12", text));
        frame->on_command(kAssemble);
        ide::OutputWindow* out = frame->output_window();
        ASSERT_NE(out, nullptr);
        // the Output window over the top of the document, as a student may have put it
        sub(out)->setGeometry(0, 0, frame->mdi()->viewport()->width(), sub(doc)->y() + 90);
        int n = 0;
        while (n <= out->buffer().last_line() && !out->buffer().record_of(n)) ++n;
        ASSERT_TRUE(out->jump_to_line(n));
        QApplication::processEvents();
        EXPECT_EQ(frame->edit_top_document(), doc);
        // Lines count from 0 here and from 1 in the table, so case 14 asks for 13. The rectangle
        // is compared with global ones below and so has to be in screen coordinates.
        const QRect line = doc->line_rect(c.error_line - 1);
        // A null rectangle intersects nothing, so without this check the loop below would pass for
        // a line that is not shown at all.
        ASSERT_FALSE(line.isEmpty()) << c.error_line;
        const auto order = frame->mdi()->subWindowList(QMdiArea::StackingOrder);
        EXPECT_EQ(order.last()->widget() == out, c.output_top) << c.error_line;
        // Only windows stacked above the document can cover it, so the search starts one past its
        // own place in the bottom-to-top order.
        for (auto i = order.indexOf(sub(doc)) + 1; i < order.size(); ++i)
            EXPECT_FALSE(
                QRect(order[i]->mapToGlobal(QPoint(0, 0)), order[i]->size()).intersects(line))
                << "line " << c.error_line << " is under " << order[i]->windowTitle().toStdString();
        frame->on_command(kCloseAll);
    }
}

// The frame and every child window show the program's own icon, not the toolkit's logo.
TEST_F(Layout, EveryWindowShowsTheProgramIcon) {
    frame->on_command(kCreateOutput);
    open(make("i.s12", "\tnop\n"));
    // QIcon has no comparison of its own, so both sides are drawn at the same size and compared as
    // images.
    const QImage want = ide::ide_program_icon().pixmap(16, 16).toImage();
    EXPECT_EQ(frame->windowIcon().pixmap(16, 16).toImage(), want);
    ASSERT_EQ(frame->mdi()->subWindowList().size(), 2);
    for (QMdiSubWindow* s : frame->mdi()->subWindowList())
        EXPECT_EQ(s->windowIcon().pixmap(16, 16).toImage(), want) << s->windowTitle().toStdString();
}

TEST_F(Layout, OutputRepaintsAreCoalesced) {
    frame->ide_output_clear();
    ide::OutputWindow* out = frame->output_window();
    // Paints still due from clearing or creating the window are done now, so that they are not
    // counted among those of the loop.
    QApplication::processEvents();
    const int before = out->paints();
    QElapsedTimer t;
    t.start();
    // The loop never returns to the event loop itself, so any repaint during it comes from the
    // reporting. The line number i makes each message a different one.
    for (int i = 1; i <= 10000; ++i) {
        kit::Diagnostic d{"/w/x.s12", i, 0, kit::Severity::Error, 0};
        frame->output_sink().report(d, kit::format("\"/w/x.s12\" (%d): error: e\n", i));
    }
    QApplication::processEvents();
    const qint64 ms = t.elapsed();
    // Rows count from 0, so 10000 messages end at row 9999: repaints may be saved, text may not be
    // lost.
    EXPECT_EQ(out->buffer().last_line(), 9999);
    // at most one repaint per 50 ms of printing, and one for the event loop's turn
    EXPECT_LE(out->paints() - before, ms / 50 + 2) << ms << " ms";
    EXPECT_LT(ms, 3000);
}

TEST_F(Layout, LineAndColumnFollowTheActiveDocument) {
    auto* a = open(make("a.s12", "one\ntwo\nthree\n"));
    // The editor counts lines and columns from 0 and the status text from 1, so (2, 3) reads as
    // "Ln 3 Col 4".
    a->editor()->setCursorPosition(2, 3);
    auto* b = open(make("b.s12", "x\n"));
    b->editor()->setCursorPosition(0, 0);
    frame->activate_child(a);
    EXPECT_EQ(frame->line_col_text().toStdString(), "Ln 3 Col 4");
    frame->activate_child(b);
    EXPECT_EQ(frame->line_col_text().toStdString(), "Ln 1 Col 1");
    // This switches through QMdiArea and not through activate_child, so the status text has to
    // follow the area's own activation too.
    frame->mdi()->activatePreviousSubWindow();
    EXPECT_EQ(frame->line_col_text().toStdString(), "Ln 3 Col 4");
}

TEST_F(Layout, TitleStaysExactWithAMaximisedChild) {
    auto* doc = open(make("m.s12", "\tnop\n"));
    frame->on_command(kCreateOutput);
    frame->activate_child(frame->output_window());
    sub(frame->output_window())->showMaximized();
    QApplication::processEvents();
    // Qt puts the title of a maximised child into the main window's title by itself. For the
    // Output nothing may be added, and for the document below its name may stand there only once.
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12");
    frame->activate_child(doc);
    sub(doc)->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12 - [m.s12]");
    shot("maximised");
}

TEST_F(Layout, CloseAllShowsTheDocumentItAsksAbout) {
    auto* a = open(make("a.s12", "a\n"));
    // The changed document is then covered by a second one and minimised, so it can be on top
    // during the question only if closing brings it forward first.
    a->editor()->append("changed");
    open(make("b.s12", "b\n"));
    sub(a)->showMinimized();
    std::string top_when_asked;
    // The name is noted while the question is being asked; after the command every document is
    // closed and there would be nothing to look at.
    dialogs.on_ask = [&](const plat::ScriptedDialogs::Asked& q) {
        if (q.kind == "ASKABOUTSAVE" && frame->edit_top_document())
            top_when_asked = frame->edit_top_document()->file().file_name;
    };
    dialogs.custom_answers.push_back(0);
    frame->on_command(kCloseAll);
    EXPECT_EQ(top_when_asked, "a.s12");
    EXPECT_TRUE(frame->documents().empty());
}

TEST_F(Layout, CtrlF4ClosesTheActiveChild) {
    auto* a = open(make("a.s12", "a\n"));
    auto* b = open(make("b.s12", "b\n"));
    // The key goes to the editor, which has the focus in normal use, so the test also fails if the
    // editor keeps Ctrl+F4 for itself.
    frame->activateWindow();
    b->editor()->setFocus();
    QTest::keyClick(b->editor(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(frame->documents().size(), 1u);
    EXPECT_EQ(frame->documents()[0], a);
}

TEST_F(Layout, OneClearMonospaceFontForEveryDocumentAndTheOutput) {
    auto* a = open(make("a.s12", "l00000 100000\n"));
    auto* c = open(make("c.c", "int l1;\n"));
    frame->on_command(kCreateOutput);
    const QFont want = ide::ide_fixed_font(10);
    EXPECT_TRUE(QFontInfo(want).fixedPitch());
    // QFontInfo tells the font really used, not the one asked for. On a machine with none of the
    // listed families both flags are false and the test still holds; if one is installed, the font
    // must come from the list.
    bool listed = false;
    for (const char* f : ide::kFixedFamilies) listed |= QFontInfo(want).family() == f;
    bool installed = false;
    for (const char* f : ide::kFixedFamilies) installed |= QFontDatabase::hasFamily(f);
    EXPECT_EQ(listed, installed) << QFontInfo(want).family().toStdString();
    // One assembler and one C document, because each editor's font is read from its own lexer.
    for (auto* d : {a, c}) {
        QFont f = d->editor()->lexer()->font(0);
        EXPECT_EQ(f.family(), want.family());
        EXPECT_EQ(f.pointSize(), 10);
    }
    // ell and one, zero and capital o look different
    QFontMetrics fm(want);
    // Each character is drawn into an image of the same size, so two images differ only by the
    // shape drawn. drawText takes the baseline, hence the ascent added to the 2 pixel margin.
    auto glyph = [&](QChar ch) {
        QImage img(fm.maxWidth() + 4, fm.height() + 4, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(want);
        p.setPen(Qt::black);
        p.drawText(2, 2 + fm.ascent(), QString(ch));
        return img;
    };
    EXPECT_NE(glyph('l'), glyph('1'));
    EXPECT_NE(glyph('0'), glyph('O'));
}

TEST_F(Layout, CommandLineNamesAFolderThatIsMissing) {
    std::string path = dir + "/no such folder/x.s12";
    // The path has spaces and comes in quotes, as on a command line; the message must show it
    // without them.
    frame->ide_open_command_line_file("\"" + path + "\"");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "File '" + path + "' can't be accessed");
    EXPECT_TRUE(frame->documents().empty());
}

// No answer to the leftover-backup question loses the text in it: Yes sets it aside under a
// free name of its own (taken names are skipped), No leaves it where it is.
TEST_F(Layout, LeftoverBackupQuestionSaysWhatEachAnswerDoes) {
    // The order of the cases matters, as the set-aside files stay in the folder: the first Yes
    // takes ~a.s12~1, so the second has to skip to ~a.s12~2. After Yes the backup holds the text
    // just opened, after No still the old one.
    struct Case {
        int answer;
        const char* backup_after_open;
        const char* aside;  // the name the old text is kept under, or null
    } cases[] = {{plat::kAnswerYes, "now\n", "~a.s12~1"},
                 {plat::kAnswerYes, "now\n", "~a.s12~2"},
                 {plat::kAnswerNo, "old\n", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aside ? c.aside : "No");
        std::string src = make("a.s12", "now\n");
        std::string backup = make("~a.s12~", "old\n");
        // Cleared for each case, so that asked[0] is this case's question.
        dialogs.asked.clear();
        dialogs.box_answers.push_back(c.answer);
        auto* d = open(src);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        const std::string& q = dialogs.asked[0].text;
        for (const char* part : {"'~a.s12~'", "'a.s12'", "left over", "Yes:", "No:"})
            EXPECT_NE(q.find(part), std::string::npos) << part << " in " << q;
        EXPECT_LE(q.size(), 515u);
        EXPECT_EQ(read_file(backup), c.backup_after_open);
        if (c.aside) {
            // the question names where the old text goes
            EXPECT_NE(q.find(std::string("'") + c.aside + "'"), std::string::npos) << q;
            EXPECT_EQ(read_file(dir + "/" + c.aside), "old\n");
        }
        // The document has to be closed, so that the next case opens the file afresh and is asked
        // again.
        frame->on_command(kCloseAll);
    }
    // the old text that was set aside is never written over
    EXPECT_EQ(read_file(dir + "/~a.s12~1"), "old\n");
}

}  // namespace

namespace {

// Arrange Icons puts the minimised windows along the bottom and leaves the others where they are.
TEST_F(Layout, ArrangeIconsMovesOnlyTheMinimisedWindows) {
    auto* keep = open(make("k.s12", "k\n"));
    std::vector<QMdiSubWindow*> icons;
    for (const char* n : {"a.s12", "b.s12", "c.s12"}) {
        icons.push_back(sub(open(make(n, "x\n"))));
        icons.back()->showMinimized();
        // All icons are piled on one spot off the bottom edge, so their final places can only come
        // from the command.
        icons.back()->move(30, 40);
    }
    QApplication::processEvents();
    const QRect before = sub(keep)->geometry();
    frame->on_command(ide::cmd::kArrangeIcons);
    EXPECT_EQ(sub(keep)->geometry(), before);
    const int bottom = frame->mdi()->viewport()->height();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        EXPECT_TRUE(icons[i]->isMinimized());
        // QRect::bottom() is y + height - 1: an icon 30 high at y 570 has bottom 599 and touches
        // the edge of an area 600 high.
        EXPECT_EQ(icons[i]->geometry().bottom() + 1, bottom) << i;
        if (i > 0) {
            // Strictly growing positions show that the icons stand in a row in the order they were
            // minimised, not on one spot.
            EXPECT_GT(icons[i]->x(), icons[i - 1]->x()) << i;
        }
    }
}

}  // namespace

namespace {

// Every dialog of the assembler IDEs, at its own size, fits a 1024x768 screen with the window
// manager's title bar and frame around it (its buttons are never off the screen).
TEST_F(Layout, EveryDialogFitsA1024By768Screen) {
    auto fits = [](const std::string& name, QWidget& d) {
        kit::testing::expect_fits_small_screen(d, name, "br6_vu12");
    };
    for (const char* caption : {"Terminal Preferences", "Binary download Preferences",
                                "Application download Preferences"}) {
        ide::SetupSerialRecord rec;
        rec.caption = caption;
        rec.terminal_part = std::string(caption) == "Terminal Preferences";
        ide::SetupSerialDialog d(rec, frame.get());
        fits(caption, d);
    }
    ide::PortMapDialog map(*new ide::TerminalHost(*frame, settings), frame.get());
    fits("COM Port Map", map);
    auto* doc = open(make("f.s12", "x\n"));
    fits("Find/Replace", *frame->ide_find_replace(doc));
    sim::Cpu12Target& t = ide::simulator_link(*frame).simulated();
    simui::TargetSetupDialog setup(
        t, {}, [](QWidget*, const std::string&) {}, frame.get());
    fits("Target setup", setup);
    sim::IoSetupModel io(t, -1);
    simui::IoSetupDialog attach(
        io, [](QWidget*, const std::string&) {}, frame.get());
    fits("Attach device", attach);
    sim::IoDetachModel detach_model(t);
    simui::IoDetachDialog detach(detach_model, frame.get());
    fits("Detach device", detach);
    // the program's own question and About, as the platform shows them
    plat::QtDialogs real(frame.get());
    real.fill_about = [this](QWidget* d) { ide::ide_fill_about(d, frame->profile()); };
    // Has to be called before each modal dialog, since the call that shows one does not return
    // until it is closed.
    auto measure_modal = [](const std::string& name) {
        kit::testing::expect_next_modal_fits(name, "br6_vu12");
    };
    // The unsaved change gives the close question something to ask about.
    doc->editor()->append("more");
    const ide::CloseQuestion q = doc->close_question();
    plat::ChoiceRequest ask;
    ask.name = "ASKABOUTSAVEALL";
    ask.text = q.text;
    // All five choices with their long labels make the larger form of the question; the one-file
    // form below has three.
    ask.choices = {{q.keep_label, 1},
                   {q.back_label, 0},
                   {"Keep the newer version of every file", 2},
                   {"Go back to the saved version of every file that has one (the newer texts go "
                    "to their backup files)",
                    3},
                   {"Cancel (every file stays open as it is)", -1}};
    measure_modal("Close question");
    real.choice_dialog(ask);
    plat::ChoiceRequest one;
    one.name = "ASKABOUTSAVE";
    one.text = q.text;
    one.choices = {{q.keep_label, 1}, {q.back_label, 0}, {"Cancel", -1}};
    measure_modal("Close question of one file");
    real.choice_dialog(one);
    measure_modal("About");
    real.custom_dialog("IDD_ABOUT", frame->profile().version);
    measure_modal("Go To Line");
    real.custom_dialog("GOTOLINE", "1");
    measure_modal("Reload question");
    // A name of 200 + 4 characters in quotes, 206 in all, tries the width with a text that has no
    // space to break at.
    real.custom_dialog("ASKABOUTRELOADALL", "'" + std::string(200, 'n') + ".s12'");
    // the longest question box: the leftover backup's
    make("~box.s12~", "old\n");
    // The scripted dialogs catch the question's real wording first, and the platform's box then
    // shows that same text below.
    dialogs.box_answers.push_back(plat::kAnswerNo);
    open(make("box.s12", "new\n"));
    ASSERT_FALSE(dialogs.asked.empty());
    std::string shown;
    // The timer fires inside the box's own event loop, the only time the box can be read. If no
    // message box is active, shown stays empty and the comparison below fails.
    QTimer::singleShot(0, [&shown] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            shown = b->text().toStdString();
    });
    measure_modal("Leftover backup question");
    real.message_box("BRANT 6", dialogs.asked.back().text, plat::BoxIcon::Question,
                     plat::BoxButtons::YesNo);
    EXPECT_EQ(shown, dialogs.asked.back().text) << "the box shortened the question";
    ide::TerminalSettings term_settings;
    ide::TerminalWindow term(*frame, term_settings, 0, "");
    ide::BootstrapDialog boot(term, frame.get());
    fits("Bootstrap", boot);
    for (bool wide : {false, true}) {
        simui::BreakpointDialog bp(
            t.breakpoints, wide, [](QWidget*, const std::string&) {}, frame.get());
        fits(wide ? "Breakpoints wide" : "Breakpoints", bp);
    }
    // Comes last, after every dialog above has had its turn to be measured.
    kit::testing::expect_every_dialog_measured({"ide/ui", "sim/ui", "platform"});
}

}  // namespace
