// Symbol table: flag transitions over the two passes, forward references, command-line names,
// the listing of the table, overflow, sections and data sizes.
#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace kasm_test {
namespace {

using namespace kasm;

TEST(SymbolTest, FlagTransitionsOverTwoPasses) {
    RecordingSink sink;
    TestBackend backend;
    Assembler as(sink, backend);
    as.asm_symtab_init();
    as.set_pass(0);
    // A use before the definition: a placeholder, forward in pass 1, first use recorded.
    as.set_line("fwd");
    ExprValue v;
    ASSERT_EQ(as.asm_eval_operand_expr(&v, true), 0);
    EXPECT_EQ(v.forward_refs, 1);
    AsmSymbol* s = as.asm_symbol_find("fwd");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags, kSymUndef | kSymForward);
    as.asm_define_symbol("fwd", 0x40, true);
    EXPECT_EQ(s->flags, kSymDefined | kSymForward);
    EXPECT_EQ(s->value, 0x40);
    // A second definition in pass 1 leaves only the multiple-definition bit.
    as.asm_define_symbol("dup", 1, true);
    as.asm_define_symbol("dup", 2, true);
    EXPECT_EQ(as.asm_symbol_find("dup")->flags, kSymMulti);
    EXPECT_EQ(sink.joined(), "");

    // Pass 2: the same value is quiet, another value is a phase error, dup is reported.
    as.set_pass(1);
    as.set_line("");
    as.asm_define_symbol("fwd", 0x40, true);
    EXPECT_EQ(sink.joined(), "");
    as.set_line("");
    as.asm_define_symbol("fwd", 0x41, true);
    EXPECT_NE(sink.joined().find("error: Phase error between passes"), std::string::npos);
    sink.texts.clear();
    as.set_line("");
    as.asm_define_symbol("dup", 1, true);
    EXPECT_NE(sink.joined().find("error: Multiple definition"), std::string::npos);
    // Inserting an existing name is refused.
    sink.texts.clear();
    as.set_line("");
    EXPECT_EQ(as.asm_symbol_insert("fwd", 0, 0, 0, 0), nullptr);
    EXPECT_NE(sink.joined().find("error: (F1024)"), std::string::npos);
}

TEST(SymbolTest, RepeatedForwardUseGivesNoPhaseError) {
    AsmRun run;
    EXPECT_EQ(run.assemble("\tsiz later\n\tsiz later\n\tsiz later\nlater\tnop\n\tsiz later\n"), 1);
    EXPECT_EQ(run.messages(), "No Errors.");
    EXPECT_EQ(run.srec(), "S10F0000030009030009030009A702091A\nS903000CF0\n");
}

TEST(SymbolTest, CommandLineNamesSurvivePassTwo) {
    AsmRun run;
    run.as.add_cmdline_define("FEATURE", 7);
    EXPECT_EQ(run.assemble("#ifdef FEATURE\n\tfcb FEATURE\n#endif\n\tsiz FEATURE\nend\tnop\n"), 1);
    EXPECT_EQ(run.messages(), "No Errors.");
    EXPECT_EQ(run.srec(), "S1070000070207A741\nS9030004F8\n");
}

TEST(SymbolTest, CaseSensitiveNames) {
    AsmRun run;
    EXPECT_EQ(run.assemble("Loop\tnop\nLOOP\tnop\n\tfcb Loop,LOOP\n"), 1);
    EXPECT_EQ(run.as.asm_symbol_find("Loop")->value, 0);
    EXPECT_EQ(run.as.asm_symbol_find("LOOP")->value, 1);
    run.as.set_case_sensitive(false);
    EXPECT_EQ(run.as.asm_symbol_hash("loop"), run.as.asm_symbol_hash("LOOP"));
}

TEST(SymbolTest, TableListingWithoutListingGoesToTheSink) {
    AsmRun run;
    write_file("t.s12", "b\tequ 2\na\tnop\n");
    kasm::DriverSwitches sw;
    sw.no_listing = true;
    EXPECT_EQ(run.as.asm_main_with(sw, "-S -w t.s12"), 1);
    EXPECT_FALSE(std::filesystem::exists("t.lst"));
    // Chain order: hash of "a" (97) before "b" (98); one header text and one text per symbol.
    EXPECT_EQ(run.sink.texts, (std::vector<std::string>{"\tValue   \tSymbol ", "\t0000\ta",
                                                        "\t0002\tb", "No Errors."}));
}

TEST(SymbolTest, ManyNamesFoundAndListedChainByChain) {
    RecordingSink sink;
    TestBackend backend;
    Assembler as(sink, backend);
    as.asm_symtab_init();
    as.set_pass(0);
    // Names such as f12 and f21 share a chain; enough of them to outgrow the first lookup index.
    const int n = 3000;
    for (int i = 0; i < n; ++i)
        ASSERT_NE(as.asm_symbol_insert(("f" + std::to_string(i)).c_str(), i, 1, kSymDefined, 0),
                  nullptr);
    for (int i = 0; i < n; ++i) {
        const AsmSymbol* s = as.asm_symbol_find(("f" + std::to_string(i)).c_str());
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->value, i);
    }
    EXPECT_EQ(as.asm_symbol_find("f3000"), nullptr);
    EXPECT_EQ(as.asm_symbol_find("f"), nullptr);
    EXPECT_EQ(as.asm_symbol_insert("f7", 0, 1, kSymDefined, 0), nullptr);  // already there

    // A name is looked up by its first kMaxIdent characters, up to a blank.
    const std::string long_name(kMaxIdent + 5, 'q');
    ASSERT_NE(as.asm_symbol_insert(long_name.c_str(), -1, 1, kSymDefined, 0), nullptr);
    EXPECT_EQ(as.asm_symbol_find((long_name.substr(0, kMaxIdent) + "zz").c_str())->value, -1);
    EXPECT_EQ(as.asm_symbol_find("f42 rest")->value, 42);

    // The table is listed chain by chain, each chain in definition order.
    std::vector<std::string> listed;
    as.for_each_symbol([&](AsmSymbol& s) { listed.emplace_back(s.name); });
    std::vector<std::string> defined;
    for (int i = 0; i < n; ++i) defined.push_back("f" + std::to_string(i));
    defined.push_back(long_name.substr(0, kMaxIdent));
    std::vector<std::string> expected;
    for (int chain = 0; chain < 256; ++chain)
        for (const std::string& name : defined)
            if (as.asm_symbol_hash(name.c_str()) == chain) expected.push_back(name);
    EXPECT_EQ(listed, expected);

    // Without case sensitivity any spelling finds the record; a new run starts empty.
    as.set_case_sensitive(false);
    AsmSymbol* m = as.asm_symbol_insert("MiXed", 5, 1, kSymDefined, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(as.asm_symbol_find("mixed"), m);
    EXPECT_EQ(as.asm_symbol_find("MIXED"), m);
    as.asm_symtab_init();
    EXPECT_EQ(as.asm_symbol_find("F7"), nullptr);
    EXPECT_EQ(as.asm_symbol_find("MIXED"), nullptr);
}

TEST(SymbolTest, OverflowEndsTheRunOnly) {
    AsmRun run;
    std::string source;
    for (int i = 0; i <= kSymbolChunk * kMaxSymbolChunks; ++i)
        source += "l" + std::to_string(i) + "\n";
    EXPECT_EQ(run.assemble(source), 0);
    EXPECT_NE(run.messages().find("error: (F1010) Symbol table overflow"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("t.s19"));
    // The same assembler runs again.
    EXPECT_EQ(run.assemble("\tnop\n"), 1);
}

TEST(SymbolTest, DataSizesOfLabels) {
    AsmRun run;
    EXPECT_EQ(
        run.assemble(
            "tbl\tfcb 1,2,3\n\tfcb 4\nw\tds.w 3\nfs\tfcs \"abc\"\nq\tfqb 1,2\n\tbyt 1\n\tfcb 9\n"),
        1);
    // An instruction ends the label's data; without it the next data line would add to q.
    struct {
        const char* name;
        int count;
        int size;
    } cases[] = {{"tbl", 4, 1}, {"w", 3, 2}, {"fs", 3, 1}, {"q", 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AsmSymbol* s = run.as.asm_symbol_find(c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->elem_count, c.count);
        EXPECT_EQ(s->elem_size, c.size);
    }
    // DS.W 3 reserves six zero bytes.
    EXPECT_NE(run.srec().find("010203040000000000006162630000000100000002010109"),
              std::string::npos)
        << run.srec();
}

TEST(SectionTest, FindAddAndTruncate) {
    RecordingSink sink;
    TestBackend backend;
    Assembler as(sink, backend);
    EXPECT_EQ(as.asm_section_find("abs", false), nullptr);
    AsmSection* abs = as.asm_section_find("abs", true);
    ASSERT_NE(abs, nullptr);
    EXPECT_EQ(as.asm_section_find("abs", true), abs);
    EXPECT_EQ(as.asm_section_find("ABS", false), nullptr);
    EXPECT_EQ(as.asm_section_add(""), nullptr);
    EXPECT_EQ(as.asm_section_add(nullptr), nullptr);
    const std::string longname(200, 'n');
    AsmSection* text = as.asm_section_add(longname.c_str());
    EXPECT_EQ(std::string(text->name), longname.substr(0, 126));
    text->mark = 5;
    as.asm_sections_clear_marks();
    EXPECT_EQ(text->mark, 0);
    as.asm_sections_rewind();
    EXPECT_EQ(as.asm_sections_next(), abs);
    EXPECT_EQ(as.asm_sections_next(), text);
    EXPECT_EQ(as.asm_sections_next(), nullptr);
    as.asm_sections_free();
    as.asm_sections_rewind();
    EXPECT_EQ(as.asm_sections_next(), nullptr);
    // EQU constants land in "abs", labels in no section.
    AsmRun run;
    EXPECT_EQ(run.assemble("k\tequ 1\nl\tnop\n"), 1);
    ASSERT_NE(run.as.asm_symbol_find("k")->section, nullptr);
    EXPECT_STREQ(run.as.asm_symbol_find("k")->section->name, "abs");
    EXPECT_EQ(run.as.asm_symbol_find("l")->section, nullptr);
}

}  // namespace
}  // namespace kasm_test
