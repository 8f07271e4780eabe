/*
 * Runs the real assembler behind the Assemble command of the IDE window and checks both ends: the
 * files it leaves beside the source and what the output window shows. A test writes a source into
 * its folder, opens it, sends the command and then reads the output rows together with the pending
 * text. For errors the path goes on from the message to its record and back to the line in the
 * editor. The fixture must install the assembler into the frame before a command is sent.
 */
#include <Qsci/qsciscintilla.h>

#include "gui_fixture.h"
#include "ide/ui/assembler_link.h"

namespace {

using namespace ide::cmd;
namespace fs = std::filesystem;

class RealAssembler : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ide::ide_install_assembler(*frame);
    }
};

TEST_F(RealAssembler, ExamplesAssembleCleanly) {
    for (const char* name : {"count", "subroutine", "interrupt"}) {
        std::string src =
            make(std::string(name) + ".s12",
                 read_file(std::string(KIT_SOURCE_DIR) + "/runtime/examples/" + name + ".s12"));
        open(src);
        frame->on_command(kAssemble);
        EXPECT_TRUE(fs::exists(dir + "/" + name + ".lst")) << name;
        // This form of file_size throws if the file is missing, so a missing S-record file fails
        // the test as well as an empty one.
        EXPECT_GT(fs::file_size(dir + "/" + name + ".s19"), 0u) << name;
        std::string all;
        for (const auto& r : frame->output_window()->buffer().rows()) all += r.text + "\n";
        // The last line of the output has no line end and is still pending, not yet a row; without
        // this the text would be incomplete.
        all += frame->output_window()->buffer().pending();
        // Compared whole, so a warning or any other extra line fails too.
        EXPECT_EQ(all, "No Errors.") << name;
        frame->on_command(kCloseAll);
    }
}

// A source 600 characters deep assembles: the listing and the S-records beside it.
TEST_F(RealAssembler, AssemblesInADeepFolder) {
    // Moves the test's folder before the source is made, so the source and the results all lie at
    // the long path.
    dir = kit::testing::long_dir(tmp.str(), 600);
    std::string src =
        make("count.s12", read_file(std::string(KIT_SOURCE_DIR) + "/runtime/examples/count.s12"));
    auto* doc = open(src);
    ASSERT_NE(doc, nullptr);
    frame->on_command(kAssemble);
    std::string all;
    for (const auto& r : frame->output_window()->buffer().rows()) all += r.text + "\n";
    all += frame->output_window()->buffer().pending();
    EXPECT_EQ(all, "No Errors.");
    EXPECT_TRUE(fs::exists(dir + "/count.lst"));
    EXPECT_GT(fs::file_size(dir + "/count.s19"), 0u);
    // an error there names the whole path and leads back to its line
    doc->editor()->setCursorPosition(0, 0);
    doc->editor()->insert("\tbogus 1\n");
    // The first run may have left the output window in front, while Assemble is meant for this
    // document.
    frame->activate_child(doc);
    frame->on_command(kAssemble);
    ide::OutputWindow* out = frame->output_window();
    int row = 0;
    while (row <= out->buffer().last_line() && out->buffer().record_of(row) == nullptr) ++row;
    // Without a record the loop above runs one row past the end; stop here before it is
    // dereferenced.
    ASSERT_LE(row, out->buffer().last_line());
    EXPECT_EQ(out->buffer().record_of(row)->file, src);
    EXPECT_EQ(out->buffer().record_of(row)->line, 1);
    EXPECT_TRUE(out->jump_to_line(row));
    EXPECT_EQ(frame->edit_top_document(), doc);
}

TEST_F(RealAssembler, ErrorLineOpensTheSource) {
    std::string src =
        make("count.s12", read_file(std::string(KIT_SOURCE_DIR) + "/runtime/examples/count.s12"));
    auto* doc = open(src);
    auto* e = doc->editor();
    // line 15 (from 1) holds "inca"; make it an unknown mnemonic
    int line = -1;
    // The last line with the text wins, and line stays -1 if the example no longer has it.
    for (int i = 0; i < e->lines(); ++i)
        if (e->text(i).contains("inca")) line = i;
    ASSERT_GE(line, 0);
    int col = static_cast<int>(e->text(line).indexOf("inca"));
    e->setSelection(line, col, line, col + 4);
    e->replaceSelectedText("incq");
    frame->on_command(kAssemble);
    ide::OutputWindow* out = frame->output_window();
    ASSERT_NE(out, nullptr);
    const ide::OutputBuffer& b = out->buffer();
    // Editor lines count from 0 and messages from 1: the index 14 is printed as (15).
    std::string want = "\"" + src + "\" (" + std::to_string(line + 1) + "): error:";
    int n = 0;
    while (n <= b.last_line() && b.message_text(n).rfind(want, 0) != 0) ++n;
    std::string all;
    for (const auto& r : b.rows()) all += r.text + "\n";
    ASSERT_LE(n, b.last_line()) << all;
    // the assembler's record travels with the message
    const kit::Diagnostic* d = b.record_of(n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->file, src);
    EXPECT_EQ(d->line, line + 1);
    EXPECT_EQ(d->severity, kit::Severity::Error);
    // the deep folder makes the message wider than a row: click its last row
    const int first = n;
    // Rows of one message carry the same message number. The loop steps on while the next row
    // still belongs to it and ends on its last row.
    while (n < b.last_line() && b.rows()[static_cast<std::size_t>(n + 1)].message ==
                                    b.rows()[static_cast<std::size_t>(n)].message)
        ++n;
    // If the message fitted into one row, the click below would not test a continued row at all.
    ASSERT_GT(n, first) << all;
    // away from the line, then back by a double click on the message
    e->setCursorPosition(0, 0);
    frame->activate_child(out);
    // The rows are drawn from first_visible on, so the row's distance from it times the line
    // height, plus half a line, hits the middle of the row.
    QTest::mouseDClick(
        out->viewport(), Qt::LeftButton, {},
        QPoint(5, (n - out->first_visible()) * out->line_height() + out->line_height() / 2));
    QApplication::processEvents();
    ASSERT_EQ(frame->edit_top_document(), doc);
    int at = -1, index = -1;
    e->getCursorPosition(&at, &index);
    EXPECT_EQ(at, line);
    // The jump sets the marker as well as the caret.
    EXPECT_EQ(doc->goto_marker_line(), line);
}

TEST_F(RealAssembler, IncludesStartInTheSourceFolderNotTheProcessFolder) {
    make("defs.inc", "VALUE equ 7\n");
    std::string src = make("main.s12", " org $4000\n include \"defs.inc\"\n ldaa #VALUE\n");
    open(src);
    const std::string before = fs::current_path().string();
    // The test proves something only if the process folder is another one: there the include file
    // would not be found.
    ASSERT_NE(before, dir);
    frame->on_command(kAssemble);
    // The include must be found without leaving the whole process in another folder.
    EXPECT_EQ(fs::current_path().string(), before);
    std::string all;
    for (const auto& r : frame->output_window()->buffer().rows()) all += r.text + "\n";
    all += frame->output_window()->buffer().pending();
    EXPECT_EQ(all, "No Errors.");
    EXPECT_GT(fs::file_size(dir + "/main.s19"), 0u);
}

TEST_F(RealAssembler, DirectivesAreColouredAsKeywords) {
    auto* doc = open(make("d.s12", " org $4000\n"));
    doc->editor()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    // Position 0 is the blank, so position 1 is the first letter of the directive.
    EXPECT_EQ(doc->editor()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 1UL), 9);
}

}  // namespace
