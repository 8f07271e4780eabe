// Find/Replace over the open documents and printing to PDF, on a real editor component.
#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "gui_fixture.h"
#include "ide/ui/find_dialog.h"
#include "ide/ui/print.h"

namespace {

using namespace ide::cmd;
namespace fs = std::filesystem;

// Runs find, replace and print through the real frame, dialog and editor, then judges them by what
// a user would see: the selection, the document bytes, the status text and the pages of a PDF.
// Each test opens its documents first, gets the dialog by sending the Find/Replace command, sets
// the dialog's controls and then calls its edit functions, which read those controls. Controls are
// looked up by numeric object names. Printed output is checked by running the poppler command line
// tools on the PDF and searching their text.
class FindPrint : public GuiTest {
  protected:
    // Goes through the document's command handler, so opening the dialog is tested too. A later
    // call gives a new dialog, so use the pointer returned last.
    ide::FindDialog* dialog(ide::EditorDocument* from) {
        from->on_command(kFindReplace);
        return frame->find_dialog();
    }
    // Changes only the edit text and the scope: "2089" searches all documents, "2088" the current
    // one. No search runs here, so the histories gain nothing from it.
    static void set(ide::FindDialog* d, const char* find, bool all_docs) {
        d->find_box()->setEditText(find);
        d->findChild<QRadioButton*>(all_docs ? "2089" : "2088")->setChecked(true);
    }
    static std::string selected(ide::EditorDocument* d) {
        return d->editor()->selectedText().toStdString();
    }
    // Page 0 means the whole file; for page 2 the options become "-f 2 -l 2", first and last page
    // alike. The closing "-" sends the text to stdout, where the pipe reads it.
    std::string pdf_text(const std::string& pdf, int page = 0) {
        std::string cmd = "pdftotext -layout ";
        if (page > 0) cmd += "-f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
        cmd += "'" + pdf + "' -";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }
    // Skips the six characters of "Pages:" and lets atoi pass over the padding. Without such a
    // line the result is -1, which can't be mistaken for a count of zero.
    int pdf_pages(const std::string& pdf) {
        std::string out;
        if (FILE* p = ::popen(("pdfinfo '" + pdf + "'").c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p)) out += buf;
            ::pclose(p);
        }
        std::size_t at = out.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
    }
    // A missing tool only skips the test on a developer's machine, but with CI set to "true" it is
    // recorded as a failure as well, so the print checks can't drop out unnoticed there.
    bool have_poppler() {
        if (std::system("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null") == 0)
            return true;
        if (std::getenv("CI") && std::string(std::getenv("CI")) == "true")
            ADD_FAILURE() << "poppler-utils missing";
        return false;
    }
};

TEST_F(FindPrint, FindNextWalksTheOtherDocumentsInOrder) {
    auto* a = open(make("a.s12", "one target\n"));
    auto* b = open(make("b.s12", "nothing here\n"));
    auto* c = open(make("c.s12", "last target\n"));
    frame->activate_child(b);
    int before = 0;  // the program closes its splash there
    frame->before_dialog = [&] { ++before; };
    auto* d = dialog(b);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(d->objectName().toStdString(), "EDITORFIND");
    set(d, "target", true);
    // fails in b, where it started: a first (the list's first), then c, then the walk ends
    EXPECT_TRUE(d->edit_find_next());
    // The document after b is c, so landing in a shows that the walk starts from the head of the
    // list and not from the neighbour.
    EXPECT_EQ(frame->edit_top_document(), a);
    EXPECT_EQ(selected(a), "target");
    EXPECT_TRUE(d->edit_find_next());
    EXPECT_EQ(frame->edit_top_document(), c);
    EXPECT_EQ(selected(c), "target");
    EXPECT_FALSE(d->edit_find_next());
    EXPECT_EQ(frame->status_text().toStdString(), "Passed end of document");

    // current document only: past the end, then up to the beginning
    frame->activate_child(a);
    set(d, "target", false);
    // The search starts at the caret, which the earlier match left behind "target"; without this
    // reset the first search below would find nothing.
    a->editor()->setCursorPosition(0, 0);
    EXPECT_TRUE(d->edit_find_next());
    EXPECT_FALSE(d->edit_find_next());
    EXPECT_EQ(frame->status_text().toStdString(), "Passed end of document");
    EXPECT_EQ(selected(a), "target");  // the selection stays
    d->findChild<QCheckBox*>("2092")->setChecked(true);
    // "2092" turns the search upwards. "target" begins at column 4, so from column 3 there is only
    // "one" above the caret and the search must fail.
    a->editor()->setCursorPosition(0, 3);
    EXPECT_FALSE(d->edit_find_next());
    EXPECT_EQ(frame->status_text().toStdString(), "At beginning of document");
    // whole word and case
    d->findChild<QCheckBox*>("2092")->setChecked(false);
    // "2090" makes case count, so "TARGET" misses "target".
    d->findChild<QCheckBox*>("2090")->setChecked(true);
    set(d, "TARGET", false);
    a->editor()->setCursorPosition(0, 0);
    EXPECT_FALSE(d->edit_find_next());
    // Case matching goes off again so that only whole word, "2091", can make "targ" miss inside
    // "target".
    d->findChild<QCheckBox*>("2090")->setChecked(false);
    d->findChild<QCheckBox*>("2091")->setChecked(true);
    set(d, "targ", false);
    EXPECT_FALSE(d->edit_find_next());
    // the Output window is no document
    frame->on_command(kCreateOutput);
    frame->activate_child(frame->output_window());
    EXPECT_FALSE(d->edit_find_next());
    EXPECT_EQ(frame->status_text().toStdString(), "Find text failed");
}

TEST_F(FindPrint, ReplaceAllIsOneUndoAndNeverSeesItsOwnText) {
    auto* doc = open(make("r.s12", "xxx\n"));
    auto* d = dialog(doc);
    // click() toggles the box and sends the clicked signal as a user's click would, so this relies
    // on the tick being off at first.
    d->findChild<QCheckBox*>("2093")->click();  // replace on
    EXPECT_TRUE(d->replace_box()->isEnabled());
    set(d, "x", false);
    d->replace_box()->setEditText("xx");
    // The replacement contains the search text, so a scan that looked at its own output would
    // never finish. Three matches of one byte become two bytes each, giving six.
    EXPECT_EQ(d->edit_replace_all(), 3);
    EXPECT_EQ(doc->text_bytes(), "xxxxxx\n");
    doc->on_command(kUndo);
    EXPECT_EQ(doc->text_bytes(), "xxx\n");
    // Replace with an empty selection does nothing; with one it replaces and finds the next
    doc->editor()->setCursorPosition(0, 0);
    EXPECT_FALSE(d->edit_replace_once());
    EXPECT_EQ(doc->text_bytes(), "xxx\n");
    d->replace_box()->setEditText("y");
    // Selects the first x. It becomes y, and the search then moves on to select the x after it.
    doc->editor()->setSelection(0, 0, 0, 1);
    EXPECT_TRUE(d->edit_replace_once());
    EXPECT_EQ(doc->text_bytes(), "yxx\n");
    EXPECT_EQ(selected(doc), "x");
    // all documents: every open document that can be written, each one undo step
    auto* other = open(make("o.s12", "x and x\n"));
    auto* fixed = open(make("ro.s12", "x\n"));
    fs::permissions(fixed->path(), fs::perms::owner_read);
    // The file was opened while still writable, so the document's own flag has to be set besides
    // the permission on disk.
    fixed->file().read_only = true;
    frame->activate_child(doc);
    set(d, "x", true);
    d->replace_box()->setEditText("y");
    // Cleared so that the check below sees only questions raised by this replace: the read-only
    // document must be passed over without asking.
    dialogs.asked.clear();
    // Two in "yxx" and two in "x and x"; the x in the read-only document is not counted.
    EXPECT_EQ(d->edit_replace_all(), 4);
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(doc->text_bytes(), "yyy\n");
    EXPECT_EQ(other->text_bytes(), "y and y\n");
    EXPECT_EQ(fixed->text_bytes(), "x\n");
    EXPECT_TRUE(d->findChild<QRadioButton*>("2089")->isChecked());
    EXPECT_EQ(frame->status_text().toStdString(), "Replaced 4 times in 2 of the open documents");
    other->on_command(kUndo);
    EXPECT_EQ(other->text_bytes(), "x and x\n");
    fs::permissions(fixed->path(), fs::perms::owner_all);
    // the tick box is labelled, and a new dialog keeps the replace text with the tick
    auto* again = dialog(doc);
    auto* tick = again->findChild<QCheckBox*>("2093");
    EXPECT_EQ(tick->text().toStdString(), "Replace &with:");
    EXPECT_TRUE(tick->isChecked());
    EXPECT_TRUE(again->replace_box()->isEnabled());
    EXPECT_EQ(again->replace_box()->currentText().toStdString(), "y");
    d = again;
    set(d, "", false);
    EXPECT_EQ(d->edit_replace_all(), 0);
    EXPECT_EQ(frame->status_text().toStdString(), "No text to match");
}

TEST_F(FindPrint, HistoriesFromTheButtonsAndALongTextSearchedWhole) {
    // With the z added the search text has 61 characters. The z stands at the end, so a search cut
    // to the length of a history entry would select only q's.
    std::string long_word(60, 'q');
    auto* doc = open(make("h.s12", "first " + long_word + "z second\n"));
    auto* d = dialog(doc);
    // "second" is searched twice to show that a repeat takes no second entry: "first" must still
    // come right below it.
    for (const char* t : {"first", "second", "second"}) {
        set(d, t, false);
        doc->editor()->setCursorPosition(0, 0);
        d->findChild<QPushButton*>("2078")->click();
    }
    d->find_box()->showPopup();
    // Two different searches still give 16 rows, so the row count does not tell how many entries
    // are in use.
    EXPECT_EQ(d->find_box()->count(), 16);
    EXPECT_EQ(d->find_box()->itemText(0).toStdString(), "second");
    EXPECT_EQ(d->find_box()->itemText(1).toStdString(), "first");
    d->find_box()->hidePopup();
    // longer than a history entry: found whole, the entry holds its start
    set(d, (long_word + "z").c_str(), false);
    doc->editor()->setCursorPosition(0, 0);
    d->findChild<QPushButton*>("2078")->click();
    EXPECT_EQ(selected(doc), long_word + "z");
    EXPECT_EQ(frame->find_state().find_history.entry(0), std::string(31, 'q'));
    EXPECT_EQ(d->find_box()->lineEdit()->maxLength(), 127);
    // menu states: Find/Replace and Print are on for a document
    frame->ide_update_menus();
    EXPECT_TRUE(frame->action(kFindReplace)->isEnabled());
    EXPECT_TRUE(frame->action(kPrint)->isEnabled());
}

TEST_F(FindPrint, PrintsPagesWithHeadersRangesAndTheSelection) {
    if (!have_poppler()) GTEST_SKIP() << "pdfinfo/pdftotext missing";
    std::string text;
    // The number is repeated in the comment of each line, so a printed line can be found in the
    // PDF as "line N".
    for (int i = 1; i <= 200; ++i)
        text += "\tldaa\t#" + std::to_string(i) + "\t; line " + std::to_string(i) + "\n";
    auto* doc = open(make("name.s12", text));
    // Every call has its own printer, so a page range or file name can't carry over to the next
    // one. A from of 0 leaves the range unset, which prints everything.
    auto print = [&](const char* name, int from, int to, bool selection) {
        ide::DocumentPrinter p;
        p.setOutputFormat(QPrinter::PdfFormat);
        std::string pdf = dir + "/" + name + ".pdf";
        p.setOutputFileName(QString::fromStdString(pdf));
        if (from > 0) p.setFromTo(from, to);
        int pages = ide::edit_print_to(*doc, p, selection);
        return std::pair{pdf, pages};
    };
    auto [all, n] = print("all", 0, 0, false);
    // The real page count is read back from the PDF, since it depends on the layout; at least
    // three are needed for the range 2 to 3 below.
    const int pages = pdf_pages(all);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(n, pages);
    std::string p2 = pdf_text(all, 2);
    EXPECT_NE(p2.find("Page 2 of file \"name.s12\""), std::string::npos) << p2;
    EXPECT_EQ(pdf_text(all, 1).find("Page 2 of"), std::string::npos);

    // The PDF holds two pages, but their headers keep the numbers 2 and 3 from the full print.
    auto [range, rn] = print("range", 2, 3, false);
    EXPECT_EQ(pdf_pages(range), 2);
    EXPECT_EQ(rn, 2);
    std::string r = pdf_text(range);
    EXPECT_NE(r.find("Page 2 of file"), std::string::npos);
    EXPECT_NE(r.find("Page 3 of file"), std::string::npos);
    EXPECT_EQ(r.find("Page 1 of file"), std::string::npos);

    doc->editor()->setSelection(9, 1, 12, 0);  // lines 10 to 12 without their first tab
    auto [sel, sn] = print("selection", 0, 0, true);
    EXPECT_EQ(sn, 1);
    std::string s = pdf_text(sel);
    EXPECT_NE(s.find("Page 1 of file \"name.s12\""), std::string::npos) << s;
    EXPECT_NE(s.find("line 10"), std::string::npos) << s;
    EXPECT_NE(s.find("line 12"), std::string::npos) << s;
    EXPECT_EQ(s.find("line 9\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nldaa"), std::string::npos) << s;  // from the selection's first byte
    EXPECT_EQ(s.find("line 13"), std::string::npos) << s;

    // Print with the selection still there: the dialog offers it but starts at all pages, and
    // accepted as it comes it prints the whole document
    bool offered = false, all_preset = false;
    // Must be queued before the print command, which does not return while its dialog is open. The
    // timer fires inside the dialog's own event loop, reads its state and accepts it.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) {
                offered = d->testOption(QAbstractPrintDialog::PrintSelection);
                all_preset = d->printer()->printRange() == QPrinter::AllPages;
                d->accept();
            }
    });
    // Removed first so that a page count found below can only come from this print.
    std::filesystem::remove(dir + "/name.pdf");
    frame->activate_child(doc);
    frame->on_command(kPrint);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(all_preset);
    // The PDF is checked only where no printer is installed, as that is when the output goes to a
    // file beside the source.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        EXPECT_EQ(pdf_pages(dir + "/name.pdf"), pages);  // the PDF beside the source
    }

    // an empty document prints no page
    auto* empty = open(make("empty.s12", ""));
    ide::DocumentPrinter e;
    e.setOutputFormat(QPrinter::PdfFormat);
    e.setOutputFileName(QString::fromStdString(dir + "/empty.pdf"));
    // Zero pages also means that no file is created, not even an empty PDF.
    EXPECT_EQ(ide::edit_print_to(*empty, e, false), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/empty.pdf"));
}

}  // namespace
