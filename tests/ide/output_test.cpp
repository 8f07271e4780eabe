#include "ide/output.h"

#include <gtest/gtest.h>

namespace {

using ide::OutputBuffer;

TEST(OutputBuffer, LineRules) {
    OutputBuffer b;
    b.append("abc");
    EXPECT_EQ(b.last_line(), -1);
    b.append("def\n");
    ASSERT_EQ(b.lines().size(), 1u);
    EXPECT_EQ(b.lines()[0], "abcdef");

    b.reset();
    b.append("a\tb\rc\x01\xC8\n");
    EXPECT_EQ(b.lines()[0], "a bc\xC8");

    b.reset();
    b.append(std::string(300, 'x'));
    ASSERT_EQ(b.lines().size(), 1u);
    EXPECT_EQ(b.lines()[0].size(), 255u);
    EXPECT_EQ(b.pending().size(), 45u);
}

TEST(OutputBuffer, NarrowWindowWrapsWithoutLoss) {
    OutputBuffer b;
    b.set_columns(40);
    b.append(std::string(100, 'y') + "\n");
    ASSERT_EQ(b.lines().size(), 3u);
    EXPECT_EQ(b.lines()[0].size(), 40u);
    EXPECT_EQ(b.lines()[1].size(), 40u);
    EXPECT_EQ(b.lines()[2].size(), 20u);
}

TEST(OutputSink, DropsWithoutWindowAndFollowsAttach) {
    ide::OutputSink sink;
    ide::ide_output_print(sink, "lost\n");
    OutputBuffer b;
    int changes = 0;
    b.on_change = [&] { ++changes; };
    sink.attach(&b);
    sink.printf("%d errors\n", 2);
    ide::ide_output_printf(sink, "file %s\n", "x.s12");
    sink.detach(&b);
    sink.print("lost too\n");
    EXPECT_EQ(b.lines(), (std::vector<std::string>{"2 errors", "file x.s12"}));
    EXPECT_EQ(changes, 2);
}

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

}  // namespace
