/*
 * Tests the path of tool output from a sink to the rows of the output window. OutputBuffer cuts
 * text into rows, groups rows into messages and ties diagnostic records to them; OutputSink
 * forwards to whichever buffer is attached. The parsing functions turn a line of tool text back
 * into a file, a line number and a severity. ToolOutputSink applies this to a stream that arrives
 * in pieces, passing the text on unchanged.
 */
#include "ide/output.h"

#include <gtest/gtest.h>

#include "util/txt.h"

namespace {

using ide::OutputBuffer;
using kit::Severity;

std::vector<std::string> texts(const OutputBuffer& b) {
    std::vector<std::string> t;
    for (const auto& r : b.rows()) t.push_back(r.text);
    return t;
}

// Text becomes a row at a newline or when a row is full, so "abc" alone leaves no row and
// last_line is -1. A tab turns into a blank, other control characters vanish, and high bytes stay.
// Of 300 characters, 255 form a row at once and 45 wait as pending.
TEST(OutputBuffer, LineRules) {
    OutputBuffer b;
    b.append("abc");
    EXPECT_EQ(b.last_line(), -1);
    b.append("def\n");
    EXPECT_EQ(texts(b), std::vector<std::string>{"abcdef"});

    b.reset();
    b.append("a\tb\rc\x01\xC8\n");
    EXPECT_EQ(b.row(0), "a bc\xC8");

    b.reset();
    b.append(std::string(300, 'x'));
    ASSERT_EQ(b.rows().size(), 1u);
    EXPECT_EQ(b.row(0).size(), 255u);
    EXPECT_EQ(b.pending().size(), 45u);
}

TEST(OutputBuffer, NarrowWindowWrapsWithoutLoss) {
    OutputBuffer b;
    b.set_columns(40);
    b.append(std::string(100, 'y') + "\n");
    ASSERT_EQ(b.rows().size(), 3u);
    EXPECT_EQ(b.row(0).size(), 40u);
    EXPECT_EQ(b.row(1).size(), 40u);
    EXPECT_EQ(b.row(2).size(), 20u);
    // Asking from a middle row still gives the whole message.
    EXPECT_EQ(b.message_text(1), std::string(100, 'y'));
}

// A row ends before a character the next row would otherwise start inside: every row of a
// UTF-8 path is UTF-8 again.
TEST(OutputBuffer, WrapsAtCharacterBoundaries) {
    OutputBuffer b;
    b.set_columns(10);
    // A \x escape swallows all hex digits that follow it, so a letter from a to f right after one
    // would change the byte.
    const std::string path = "/home/\xC3\xB6vning/\xC3\xA5\xC3\xA4\xC3\xB6.s12";
    b.append("123" + path + "\n");
    for (const auto& r : b.rows()) EXPECT_TRUE(kit::txt_is_utf8(r.text)) << r.text;
    // The tenth byte would be the first half of a two-byte character, so the row stops at 9.
    EXPECT_EQ(b.row(0), "123/home/");
    EXPECT_EQ(b.message_text(0), "123" + path);
    // bytes that are no UTF-8 wrap where the width says
    OutputBuffer latin;
    latin.set_columns(4);
    latin.append("ab\xF6\xF6\xF6\n");
    EXPECT_EQ(latin.row(0), "ab\xF6\xF6");
}

TEST(OutputBuffer, EveryRowOfAWrappedMessageLinksToItsRecord) {
    OutputBuffer b;
    b.set_columns(10);
    kit::Diagnostic d{"/a/very/long/folder/x.s12", 7, 0, Severity::Warning, 0};
    b.append("before\n");
    // a message whose start came in an earlier print, as a child's chunks do
    b.append("\"/a/very/long/");
    b.append("folder/x.s12\" (7): warning: w\nafter\n", d);
    ASSERT_EQ(b.records().size(), 1u);
    int rows_of_message = 0;
    for (int n = 0; n <= b.last_line(); ++n) {
        // Messages count from 0: "before" is 0, the warning 1 and "after" 2, which came in the
        // same append as the record but must not get it.
        bool in_message = b.rows()[static_cast<std::size_t>(n)].message == 1;
        rows_of_message += in_message;
        EXPECT_EQ(b.record_of(n) != nullptr, in_message) << n;
        if (in_message) {
            EXPECT_EQ(*b.record_of(n), d);
            EXPECT_EQ(b.message_text(n), "\"/a/very/long/folder/x.s12\" (7): warning: w");
        }
    }
    // The message has 43 bytes, giving four rows of 10 and one of 3.
    EXPECT_EQ(rows_of_message, 5);
    EXPECT_EQ(b.record_of(b.last_line() + 1), nullptr);
    b.reset();
    EXPECT_TRUE(b.records().empty());
    b.append("plain\n");
    EXPECT_EQ(b.record_of(0), nullptr);
}

TEST(OutputSink, DropsWithoutWindowAndFollowsAttach) {
    ide::OutputSink sink;
    ide::ide_output_print(sink, "lost\n");
    sink.report(kit::Diagnostic{}, "lost record\n");
    OutputBuffer b;
    int changes = 0;
    b.on_change = [&] { ++changes; };
    sink.attach(&b);
    sink.printf("%d errors\n", 2);
    ide::ide_output_printf(sink, "file %s\n", "x.s12");
    sink.detach(&b);
    sink.print("lost too\n");
    EXPECT_EQ(texts(b), (std::vector<std::string>{"2 errors", "file x.s12"}));
    // One change for each print that reached the buffer; the dropped ones cause none.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(b.records().empty());
}

// print leaves "No Errors." without a newline, and a plain print would continue that row.
// print_message ends the open row first.
TEST(OutputSink, AMessageOfItsOwnStartsOnANewRow) {
    ide::OutputSink sink;
    OutputBuffer b;
    sink.attach(&b);
    sink.print("No Errors.");
    sink.print_message("COM1 now opens /dev/ttyUSB0\n");
    sink.print_message("COM2 too\n");  // after a finished row nothing is added
    EXPECT_EQ(texts(b),
              (std::vector<std::string>{"No Errors.", "COM1 now opens /dev/ttyUSB0", "COM2 too"}));
}

// The file is the text between the quotes, and the number is read from the '(' up to the first
// character that is no digit, so (12a) gives 12.
TEST(ParseFileLineRef, Table) {
    struct Case {
        const char* line;
        bool ok;
        const char* file;
        int number;
    } cases[] = {
        {"\"c:/work/main.s12\" (12): error: Undefined symbol", true, "c:/work/main.s12", 12},
        {"\"a b.s12\" (7)", true, "a b.s12", 7},
        {"\"x.s12\" error", false, "", 0},     // no parentheses
        {"\"x.s12\" ) then (", false, "", 0},  // ')' only before '('
        {"no quote (3)", false, "", 0},
        {"\"open (3)", false, "", 0},
        {"\"x\" (12a)", true, "x", 12},
    };
    for (const auto& c : cases) {
        std::string file;
        int n = -1;
        EXPECT_EQ(ide::ide_parse_file_line_ref(c.line, file, n), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(n, c.number);
        }
    }
}

TEST(ToolMessageRecord, FormatsOfTheTools) {
    struct Case {
        const char* line;
        bool known;
        kit::Diagnostic want;
    } cases[] = {
        {"\"/p/a.s12\" (3): error: Bad operand syntax\n",
         true,
         {"/p/a.s12", 3, 0, Severity::Error}},
        {"\"/p/a.s\" (9): warning: Illegal ASCII character",
         true,
         {"/p/a.s", 9, 0, Severity::Warning}},
        {"\"/p/m.c\" (12) Error: undefined symbol 'x'\r\n",
         true,
         {"/p/m.c", 12, 0, Severity::Error}},
        {"\"/p/m.c\" (4) Warning: unused", true, {"/p/m.c", 4, 0, Severity::Warning}},
        {"\"/p/m.c\" (4) says hello", true, {"/p/m.c", 4, 0, Severity::Note}},
        {"Error: undefined symbol '_main'", true, {"", 0, 0, Severity::Error}},
        {"Warning: segment text overlaps", true, {"", 0, 0, Severity::Warning}},
        {"Fatal Error: can't open 'x.o'", true, {"", 0, 0, Severity::Fatal}},
        {"/p/m.c:5:10: fatal error: y.h: No such file", true, {"/p/m.c", 5, 10, Severity::Fatal}},
        {"/p/m.c:7: warning: missing newline", true, {"/p/m.c", 7, 0, Severity::Warning}},
        {"cc -o x: error: words", false, {}},
        {"Linking...", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        auto d = ide::ide_tool_message_record(c.line);
        EXPECT_EQ(d.has_value(), c.known) << c.line;
        // EXPECT_EQ doesn't stop the test, so the empty optional has to be ruled out before it is
        // read.
        if (d && c.known) {
            EXPECT_EQ(*d, c.want) << c.line;
        }
    }
}

TEST(ToolOutputSink, RecordsOnlyFromCompleteLinesWhateverTheChunks) {
    // The last piece has no newline: it must reach the target as text but yields no record.
    const std::string out = "cpp m.c\n\"/p/m.c\" (12) Error: bad\nError: undefined 'x'\ntail";
    // One byte at a time, pieces that cut across lines, and everything at once must give the same
    // two records.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, out.size()}) {
        kit::StringSink target;
        ide::ToolOutputSink sink(target);
        for (std::size_t i = 0; i < out.size(); i += chunk) sink.print(out.substr(i, chunk));
        EXPECT_EQ(target.text(), out) << chunk;  // nothing held back, nothing changed
        ASSERT_EQ(target.records().size(), 2u) << chunk;
        EXPECT_EQ(target.records()[0].file, "/p/m.c");
        EXPECT_EQ(target.records()[1].severity, Severity::Error);
    }
}

}  // namespace
