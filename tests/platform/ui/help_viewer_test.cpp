/*
 * Drives the help window with simulated clicks on small HTML pages written to a temporary folder.
 * One viewer is tested by itself for links, titles and history; then the object that hands out
 * viewers by file path is tested for reuse, closing and use beside a modal dialog. Closed viewers
 * are destroyed through Qt's deferred deletion, so tests watch them with QPointer, which turns
 * null on destruction, and send the pending delete events before checking.
 */
#include "platform/ui/help_viewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include "tests/support/files.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_dir.h"

namespace {

// The one application of the program (the other suite of this program may have made it).
void app() { kit::testing::qt_app("platform_ui_test"); }

using kit::testing::write_file;

// The body goes in unescaped so that it can carry links. The title matters too, since the window
// title is compared with it.
std::string page(const char* title, const std::string& body) {
    return std::string("<html><head><title>") + title + "</title></head><body>" + body +
           "</body></html>";
}

// Two help files of two pages each: a/index.html links to a/next.html.
class HelpViewerTest : public ::testing::Test {
  protected:
    // Declaration order counts: the folder must exist before dir is taken from it, and dir before
    // the page paths built on it.
    kit::testing::TempDir tmp{"help_viewer_"};
    std::string dir = tmp.str();
    std::string a_index = dir + "/a/index.html";
    std::string a_next = dir + "/a/next.html";
    std::string b_index = dir + "/b/index.html";

    // The application has to exist before a test creates its first widget.
    void SetUp() override {
        app();
        write_file(a_index,
                   page("A home", "<p>Start here.</p><p><a href=\"next.html\">Next page</a></p>"));
        write_file(a_next, page("A next", "<p>Second page.</p>"));
        write_file(b_index, page("B home", "<p>Other file.</p>"));
    }
    static std::string shown_file(plat::HelpViewer* v) {
        return v->browser()->source().toLocalFile().toStdString();
    }
    // Finds the link by its text, puts the cursor one character inside it to stay off the link's
    // edge, and clicks there. cursorRect gives viewport coordinates, so the click goes to the
    // viewport. A failed ASSERT leaves just this helper; the calling test goes on.
    static void click_link(QTextBrowser* b, const QString& text) {
        QTextCursor c = b->document()->find(text);
        ASSERT_FALSE(c.isNull()) << text.toStdString();
        c.setPosition(c.selectionStart() + 1);
        QPoint at = b->cursorRect(c).center();
        QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
};

TEST_F(HelpViewerTest, LinksBackForwardHome) {
    plat::HelpViewer v(QString::fromStdString(a_index));
    v.show();
    // The window must be on screen and laid out before a text position can be turned into a place
    // to click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    EXPECT_EQ(shown_file(&v), a_index);
    EXPECT_EQ(v.windowTitle().toStdString(), "A home");
    EXPECT_FALSE(v.back_action()->isEnabled());

    click_link(v.browser(), "Next page");
    EXPECT_EQ(shown_file(&v), a_next);
    EXPECT_EQ(v.windowTitle().toStdString(), "A next");
    EXPECT_TRUE(v.back_action()->isEnabled());

    v.back_action()->trigger();
    EXPECT_EQ(shown_file(&v), a_index);
    EXPECT_TRUE(v.forward_action()->isEnabled());
    v.forward_action()->trigger();
    EXPECT_EQ(shown_file(&v), a_next);
    // Home returns to the page the viewer was constructed with, here from the second page.
    v.home_action()->trigger();
    EXPECT_EQ(shown_file(&v), a_index);
}

TEST_F(HelpViewerTest, OneViewerPerHelpFileAndCloseAll) {
    plat::QtHelp help;
    help.show(a_index);
    plat::HelpViewer* a = help.viewer_of(a_index);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isVisible());
    click_link(a->browser(), "Next page");

    // shown again: the same window, back on the page asked for
    help.show(dir + "/a/../a/index.html");
    // The path with a/../a names the same file, so it must lead to the same viewer, and showing it
    // again leaves the page the link had opened.
    EXPECT_EQ(help.viewer_of(a_index), a);
    EXPECT_EQ(shown_file(a), a_index);

    help.show(b_index);
    EXPECT_EQ(help.open_count(), 2);
    EXPECT_NE(help.viewer_of(b_index), a);

    QPointer<plat::HelpViewer> pa = a, pb = help.viewer_of(b_index);
    help.close_all();
    // The count falls to 0 at once, before the viewers themselves are destroyed.
    EXPECT_EQ(help.open_count(), 0);
    QTest::qWait(0);
    // Delivers the pending deletions now, rather than leaving them to an event loop this test
    // doesn't run.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pa.isNull());
    EXPECT_TRUE(pb.isNull());
}

// Closing the window must both destroy it and drop it from the count; the next show then builds a
// new viewer instead of reaching for the dead one.
TEST_F(HelpViewerTest, ViewerClosedByTheUserIsMadeAgain) {
    plat::QtHelp help;
    help.show(a_index);
    QPointer<plat::HelpViewer> first = help.viewer_of(a_index);
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(first.isNull());
    EXPECT_EQ(help.open_count(), 0);
    help.show(a_index);
    ASSERT_NE(help.viewer_of(a_index), nullptr);
    EXPECT_TRUE(help.viewer_of(a_index)->isVisible());
}

// Whether Qt last told a window it is blocked by a modal window.
class BlockWatch : public QObject {
  public:
    bool blocked = false;
    // Returns false so the watched window still receives the event.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowBlocked) blocked = true;
        if (e->type() == QEvent::WindowUnblocked) blocked = false;
        return false;
    }
};

// Help asked for from a modal dialog (its Help button) must be usable while the dialog runs, and
// must stay open when the dialog is gone; a viewer already open behind the dialog is brought over.
TEST_F(HelpViewerTest, ViewerIsUsableFromAModalDialog) {
    for (bool open_before : {false, true}) {
        SCOPED_TRACE(open_before ? "viewer open before the dialog" : "first shown from the dialog");
        plat::QtHelp help;
        BlockWatch watch;
        if (open_before) {
            help.show(a_index);
            help.viewer_of(a_index)->installEventFilter(&watch);
        }
        auto* dialog = new QDialog;
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QApplication::processEvents();
        // In the round with an open viewer, the dialog blocks it and the watch sees that. In the
        // other round nothing is watched yet, so the flag is still false.
        EXPECT_EQ(watch.blocked, open_before);

        // Asking again from under the dialog must lift the block on an existing viewer, or show a
        // new one that isn't blocked.
        help.show(a_index);
        QPointer<plat::HelpViewer> v = help.viewer_of(a_index);
        ASSERT_NE(v, nullptr);
        if (!open_before) v->installEventFilter(&watch);
        QApplication::processEvents();
        EXPECT_TRUE(v->isVisible());
        EXPECT_FALSE(watch.blocked);
        // The viewer must become usable without ending the dialog's own modality.
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);

        dialog->accept();
        delete dialog;
        QApplication::processEvents();
        // A Qt parent deletes its children, so a viewer still owned by the dialog would be gone
        // here. It must have become a window without a parent.
        ASSERT_FALSE(v.isNull());
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->parentWidget(), nullptr);
        EXPECT_FALSE(watch.blocked);
        help.close_all();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
