// Instruction list: the reload check of cc_emit, the peephole passes and the flush.
#include <sstream>

#include "tests/ccomp/backend/cg_fixture.h"

namespace cgtest {
namespace {

// Checks the instruction list from appended records to written text. build() turns short words
// into records, a test runs cc_optimize_list or cc_flush_code on them, and live() turns what is
// left back into words, so a case is just two word lists. Both directions must agree on the
// numbering: a local is named by its distance from SP, which is its frame offset plus the frame
// size of 4. Other tests call cc_emit directly for its reload check, or compare the flushed text
// with its labels, jump tables and debug marks.
struct ListFixture : CgFixture {
    // The operands of "ldv" records point to this symbol, so it has to outlive build(); all of
    // them share it.
    SymbolRecord vol{};

    // One record per word: "loop" a word shift loop by 6, "L3" label, "beq 3" branch, "ldd 4" load
    // of the local at 4, "std 4" store, "ldv 4" load of a volatile local, "nop*20" twenty NOPs,
    // "asm" a long inline text, "enter"/"leave" frame records, "tfr", "rts".
    void build(const std::vector<std::string>& words) {
        for (const std::string& w : words) {
            std::istringstream in(w);
            std::string m;
            // Words without a number, such as "rts", leave n at 0.
            int n = 0;
            in >> m >> n;
            // The count is part of the word, with no blank: "nop*20" is read whole into m, and the
            // text after the star gives 20 records.
            size_t star = m.find('*');
            if (star != std::string::npos) {
                int count = std::stoi(m.substr(star + 1));
                for (int i = 0; i < count; ++i) cc_append_insn(g, op_nop, 0, nullptr, nullptr);
                continue;
            }
            // Only a capital L marks a label; "loop", "leave", "leax" and "lbra" start with a
            // small letter and go on to the tests below.
            if (m[0] == 'L') {
                cc_new_label(g, std::stoi(m.substr(1)));
                continue;
            }
            // The long conditional forms are missing here on purpose of the cases: lbeq, lbne and
            // lbmi appear only as results of widening, and live() knows them.
            static const std::map<std::string, int> branches = {
                {"bra", op_bra}, {"beq", op_beq}, {"bne", op_bne},   {"ble", op_ble},
                {"bgt", op_bgt}, {"bmi", op_bmi}, {"lbra", op_lbra}, {"jmp", op_jmp}};
            static const std::map<std::string, std::pair<int, int>> mem = {
                {"ldb", {op_load, RK_B}},  {"lda", {op_load, RK_A}},  {"ldd", {op_load, RK_D}},
                {"ldx", {op_load, RK_X}},  {"stb", {op_store, RK_B}}, {"sta", {op_store, RK_A}},
                {"std", {op_store, RK_D}}, {"stx", {op_store, RK_X}}};
            if (auto b = branches.find(m); b != branches.end()) {
                cc_append_insn(g, b->second, 0, label(n), nullptr);
            } else if (auto s = mem.find(m); s != mem.end()) {
                // Undoes the frame size: "ldd 2" becomes frame offset -2, and live() adds the 4
                // again.
                cc_append_insn(g, s->second.first, s->second.second, loc(n - 4), nullptr);
            } else if (m == "ldv") {
                vol.is_volatile = 1;
                AddrMode* p = loc(n - 4);
                p->symbol = &vol;
                cc_append_insn(g, op_load, RK_D, p, nullptr);
            } else if (m == "asm") {
                InsnRecord* r = cc_new_record(g, op_asm_text);
                // The text has 204 characters, enough for this single record between a branch and
                // its label to make the branch long.
                r->text = cc_strdup(c, std::string(200, ' ') + "\tNOP");
                cc_append_record(g, r);
            } else if (m == "enter") {
                cc_append_insn(g, op_frame_enter, 0, imm(-4), nullptr);
            } else if (m == "leave") {
                cc_append_insn(g, op_frame_leave, 0, imm(4), nullptr);
            } else if (m == "leax") {
                AddrMode* p = loc(n - 4);
                // The same slot as "ldx", but as an op_lea with mode am_locind. live() has no word
                // for op_lea and shows its number, so "leax 2" reads "op156 2" until the -Op pass
                // turns it into "ldx 2".
                p->mode = am_locind;
                cc_append_insn(g, op_lea, RK_X, p, nullptr);
            } else if (m == "loop") {
                // Here the size field carries the shift operation, not a register or a width; the
                // count 6 and the shifted word at offset -2 are the operands.
                cc_append_insn(g, op_shiftloop16, op_asl, imm(6), loc(-2));
            } else if (m == "tfr") {
                cc_append_insn(g, op_tfr, 1, nullptr, nullptr);
            } else if (m == "rts") {
                cc_append_insn(g, op_rts, 0, nullptr, nullptr);
            } else {
                ADD_FAILURE() << "bad word " << w;
            }
        }
    }

    // The live records in the same words (runs of NOPs as "nop*N").
    std::vector<std::string> live() {
        std::vector<std::string> out;
        int nops = 0;
        auto flush_nops = [&] {
            if (nops) out.push_back("nop*" + std::to_string(nops));
            nops = 0;
        };
        for (InsnRecord* r = g.head; r; r = r->next) {
            // Dropped records stay linked with live cleared. They are skipped before the NOP run
            // is closed, so NOPs on both sides of a dropped record count as one run.
            if (!r->live) continue;
            if (r->op == op_nop) {
                ++nops;
                continue;
            }
            flush_nops();
            // For labels and branches the leaf holds the label number, for memory operands the
            // frame offset. Records without an operand or leaf give 0.
            int n = r->op1 && r->op1->leaf ? r->op1->leaf->value : 0;
            std::string w;
            switch (r->op) {
                case op_label:
                    w = "L" + std::to_string(n);
                    break;
                case op_bra:
                    w = "bra";
                    break;
                case op_beq:
                    w = "beq";
                    break;
                case op_bne:
                    w = "bne";
                    break;
                case op_ble:
                    w = "ble";
                    break;
                case op_bgt:
                    w = "bgt";
                    break;
                case op_bmi:
                    w = "bmi";
                    break;
                case op_lbra:
                    w = "lbra";
                    break;
                case op_lbeq:
                    w = "lbeq";
                    break;
                case op_lbne:
                    w = "lbne";
                    break;
                case op_lbmi:
                    w = "lbmi";
                    break;
                case op_jmp:
                    w = "jmp";
                    break;
                case op_rts:
                    // Words without a number are stored at once and skip the common ending, which
                    // would add one.
                    out.push_back("rts");
                    continue;
                case op_tfr:
                    out.push_back("tfr");
                    continue;
                case op_shiftloop16:
                    out.push_back("loop");
                    continue;
                case op_asm_text:
                    out.push_back("asm");
                    continue;
                case op_frame_enter:
                    out.push_back("enter");
                    continue;
                case op_frame_leave:
                    out.push_back("leave");
                    continue;
                case op_load:
                case op_store: {
                    // Indexed by the register number in size, so the order must follow the RK_
                    // constants: B is 1, D is 2, X is 3, Y is 5 and A is 6.
                    static const char* names[] = {"", "b", "d", "x", "", "y", "a"};
                    w = std::string(r->op == op_load ? "ld" : "st") + names[r->size];
                    // From frame offset back to distance from SP: -2 becomes 2.
                    n += 4;
                    break;
                }
                default:
                    w = "op" + std::to_string(r->op);
                    n += 4;
                    break;
            }
            // A label's number is already joined to its L; the others get it after a blank, as
            // build() reads it.
            if (r->op != op_label) w += " " + std::to_string(n);
            out.push_back(w);
        }
        // A run of NOPs at the end of the list has no later record to close it.
        flush_nops();
        return out;
    }
};

// Runs all passes together on each case, so the result can be the work of several. With -Ordc,
// "bra 1, tfr, tfr, L1, rts" first loses the unreachable transfers; the branch then leads to the
// next label and goes, and so does the label, which leaves "rts".
TEST_F(ListFixture, PeepholePasses) {
    struct Case {
        const char* name;
        std::vector<std::string> in, want;
        // dead stands for -Ordc and peephole for -Op; both are off unless a case sets them.
        bool dead = false;
        bool peephole = false;
    };
    // Many cases come in pairs around a limit: 19 NOPs keep "beq" short and 20 make it "lbeq"; one
    // shift loop fits and two do not. The reload cases turn on overlap: the word at 2 covers bytes
    // 2 and 3, so "stb 3" hits its second byte and "stx 1", covering 1 and 2, its first, and both
    // force a new load. Bytes pair only with the high byte, A, at the lower address: "stb 5" and
    // "sta 4" give "std 4".
    const Case cases[] = {
        {"branch over a branch is inverted", {"beq 1", "bra 2", "L1"}, {"bne 2", "L1"}},
        {"BLE over a BRA stays", {"ble 1", "bra 2", "L1"}, {"ble 1", "bra 2", "L1"}},
        {"BRA to the next label", {"bra 1", "L1", "rts"}, {"rts"}},
        {"conditional branch to the next label", {"beq 1", "L1", "rts"}, {"rts"}},
        {"unreachable BRA after a BRA", {"bra 1", "bra 2", "L1", "L2"}, {"L1"}},
        {"adjacent labels merge",
         {"bra 2", "tfr", "L1", "L2", "rts"},
         {"bra 1", "tfr", "L1", "rts"}},
        {"dead code stays without -Ordc",
         {"bra 1", "tfr", "tfr", "L1", "rts"},
         {"bra 1", "tfr", "tfr", "L1", "rts"}},
        {"dead code goes with -Ordc", {"bra 1", "tfr", "tfr", "L1", "rts"}, {"rts"}, true},
        {"19 records stay short", {"beq 1", "nop*19", "L1"}, {"beq 1", "nop*19", "L1"}},
        {"20 records widen", {"beq 1", "nop*20", "L1"}, {"lbeq 1", "nop*20", "L1"}},
        {"backward BRA widens", {"L1", "nop*20", "bra 1"}, {"L1", "nop*20", "lbra 1"}},
        {"BMI widens too", {"bmi 1", "nop*20", "L1"}, {"lbmi 1", "nop*20", "L1"}},
        {"inline text counts its bytes", {"bne 1", "asm", "L1"}, {"lbne 1", "asm", "L1"}},
        {"long expansions count their bytes",
         {"beq 1", "loop", "loop", "L1"},
         {"lbeq 1", "loop", "loop", "L1"}},
        {"one expansion stays short", {"beq 1", "loop", "L1"}, {"beq 1", "loop", "L1"}},
        {"byte stores pair into a word", {"stb 5", "sta 4"}, {"std 4"}},
        {"byte loads pair into a word", {"ldb 9", "lda 8"}, {"ldd 8"}},
        {"not adjacent bytes stay", {"stb 6", "sta 4"}, {"stb 6", "sta 4"}},
        {"reload after a store is dropped", {"ldd 2", "std 6", "ldd 2"}, {"ldd 2", "std 6"}},
        {"a store over the slot keeps the reload",
         {"ldd 2", "stb 3", "ldd 2", "stx 1", "ldd 2"},
         {"ldd 2", "stb 3", "ldd 2", "stx 1", "ldd 2"}},
        {"a store of the same register does not", {"ldd 2", "std 2", "ldd 2"}, {"ldd 2", "std 2"}},
        {"a pointer store after a pointer load keeps the reload",
         {"ldx 2", "std 2", "ldx 2"},
         {"ldx 2", "std 2", "ldx 2"},
         false,
         true},
        {"reload after a transfer stays", {"ldd 2", "tfr", "ldd 2"}, {"ldd 2", "tfr", "ldd 2"}},
        {"a byte load changes D", {"ldd 2", "ldb 7", "ldd 2"}, {"ldd 2", "ldb 7", "ldd 2"}},
        {"a label ends the reload walk",
         {"ldd 2", "L1", "ldd 2", "beq 1"},
         {"ldd 2", "L1", "ldd 2", "beq 1"}},
        {"volatile loads are never merged", {"ldv 2", "ldv 2"}, {"ldd 2", "ldd 2"}},
        {"empty frame goes", {"enter", "leave"}, {}},
        {"pointer loads stay without -Op", {"leax 2", "leax 2"}, {"op156 2", "op156 2"}},
        {"pointer loads become loads and merge with -Op",
         {"leax 2", "std 6", "leax 2"},
         {"ldx 2", "std 6"},
         false,
         true},
        {"frame with code stays", {"enter", "tfr", "leave"}, {"enter", "tfr", "leave"}},
    };
    for (const Case& k : cases) {
        // cc_optimize_list leaves its result in the list, so each case has to start from an empty
        // one, without jump tables.
        g.head = g.tail = nullptr;
        g.tables = nullptr;
        c.opt.remove_dead = k.dead;
        c.opt.peephole = k.peephole;
        build(k.in);
        cc_optimize_list(g);
        EXPECT_EQ(live(), k.want) << k.name;
    }
}

// L2 directly follows L1 and is merged into it. A table entry that still named 2 would refer to a
// label that is no longer written, so entries 2, 1, 2 must all become 1.
TEST_F(ListFixture, LabelMergeRedirectsJumpTables) {
    build({"L1", "L2", "rts"});
    int32_t entries[] = {2, 1, 2};
    cc_add_switch_table(g, 9, 3, entries);
    cc_optimize_list(g);
    EXPECT_EQ(live(), (std::vector<std::string>{"L1", "rts"}));
    EXPECT_EQ(g.tables->entries[0], 1);
    EXPECT_EQ(g.tables->entries[2], 1);
}

// cc_emit returns nullptr for a load it leaves out and reports that through the optional last
// argument. The steps build on each other: each one starts from the register contents the earlier
// ones left.
TEST_F(ListFixture, EmitDropsOnlyTrueReloads) {
    AddrMode* v = loc(-2);
    bool dropped = false;
    cc_emit(g, nullptr, op_store, RK_D, v, nullptr);
    // The store has just put D into v, so D and the memory agree and the load is not needed.
    EXPECT_EQ(cc_emit(g, nullptr, op_load, RK_D, v, nullptr, &dropped), nullptr);
    EXPECT_TRUE(dropped);
    // A byte load from the same memory changes B: the word is loaded again afterwards.
    EXPECT_NE(cc_emit(g, nullptr, op_load, RK_B, v, nullptr), nullptr);
    // dropped is still true from the first load, so this also checks that cc_emit writes false
    // when it does emit.
    EXPECT_NE(cc_emit(g, nullptr, op_load, RK_D, v, nullptr, &dropped), nullptr);
    EXPECT_FALSE(dropped);
    // A store through a pointer may hit the same memory.
    cc_emit(g, nullptr, op_store, RK_B, xack(0), nullptr);
    // D was just loaded from v, but where X points is not known, so the byte store must count as a
    // change of v.
    EXPECT_NE(cc_emit(g, nullptr, op_load, RK_D, v, nullptr), nullptr);
    // A label forgets.
    cc_new_label(g, 5);
    // Code can reach a label from elsewhere with other register contents, so what was known before
    // it no longer holds.
    EXPECT_NE(cc_emit(g, nullptr, op_load, RK_D, v, nullptr), nullptr);
    // Volatile memory is always read.
    SymbolRecord s{};
    s.is_volatile = 1;
    AddrMode* w = loc(-4);
    w->symbol = &s;
    cc_emit(g, nullptr, op_store, RK_D, w, nullptr);
    // The same store and load pair as at the start of the test; only the volatile symbol keeps the
    // load.
    EXPECT_NE(cc_emit(g, nullptr, op_load, RK_D, w, nullptr), nullptr);
}

TEST_F(ListFixture, FlushWritesLabelsCodeAndJumpTables) {
    c.seg.code = "text";
    build({"enter", "L7", "ldd 2", "beq 7", "leave", "rts"});
    // Ten entries, one more than fit on an FDB line: nine go on the first line and the last gets
    // its own.
    int32_t entries[] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    cc_add_switch_table(g, 12, 10, entries);
    cc_flush_code(g);
    cg_end_line(g);
    EXPECT_EQ(c.out,
              "\tLEAS\t-4,SP\n"
              "_7:\n\tLDD\t2,SP\n"
              "\tBEQ\t_7\n"
              "\tLEAS\t4,SP\n"
              "\tRTS\n"
              "\tSEGMENT\ttext\n"
              "_12:\n"
              "\tFDB\t_7,_7,_7,_7,_7,_7,_7,_7,_7\n"
              "\tFDB\t_7\n");
    // The flush empties the list, so the next build() starts afresh.
    EXPECT_EQ(g.head, nullptr);
    EXPECT_EQ(c.errors, 0);
}

// With dump on, a dropped record leaves a ";R" line, and a dropped label also shows its name; the
// same list without dump writes just the RTS.
TEST_F(ListFixture, DumpShowsDroppedRecordsAndLabels) {
    build({"bra 1", "L1", "rts"});
    c.opt.dump = true;
    cc_flush_code(g);
    cg_end_line(g);
    EXPECT_EQ(c.out, "\n;R\n;R _1:\n\tRTS\n");
    // c.out keeps growing across flushes, so the first text must go before the second comparison.
    c.out.clear();
    c.opt.dump = false;
    build({"bra 1", "L1", "rts"});
    cc_flush_code(g);
    EXPECT_EQ(c.out, "\tRTS\n");
}

TEST_F(ListFixture, UnbalancedPushDepthIsAnInternalError) {
    // Raises the push depth by 2, and no later record lowers it. The flush must report this once
    // and set the depth back to 0, or the error would carry over into the next function.
    cc_append_insn(g, op_push_depth, 2, nullptr, nullptr);
    cc_flush_code(g);
    EXPECT_EQ(c.errors, 1);
    EXPECT_NE(err.text().find("Internal Error"), std::string::npos);
    EXPECT_EQ(c.output.push_depth, 0);
}

}  // namespace
}  // namespace cgtest

namespace cgtest {
namespace {

TEST_F(ListFixture, EmptyFrameWritesOnlyMarkersAndTheExitMark) {
    c.opt.debug = true;
    build({"enter"});
    SldRecord stmt{};
    stmt.kind = SLD_STMT;
    stmt.line = 3;
    stmt.col = 5;
    cc_append_sld(g, stmt, nullptr, nullptr);
    build({"leave"});
    SldRecord exit{};
    exit.kind = SLD_FEXIT;
    exit.line = 4;
    exit.col = 1;
    cc_append_sld(g, exit, nullptr, nullptr);
    cc_flush_code(g);
    cg_end_line(g);
    EXPECT_EQ(c.out, "\n;R\n\n;R\n.stab stmt 4,1\n.stab fexit 4,1\n");
}

// A statement mark is written when code follows it before the next mark (labels are none); a
// mark without code gives its line no record; the exit mark is always written.
TEST_F(ListFixture, StatementMarksWithoutCodeAreNotWritten) {
    c.opt.debug = true;
    build({"enter"});
    SldRecord stmt{};
    stmt.kind = SLD_STMT;
    stmt.col = 5;
    stmt.line = 2;
    cc_append_sld(g, stmt, nullptr, nullptr);
    build({"L7"});
    // cc_append_sld keeps its own copy of the mark: stmt is changed and appended again, yet the
    // record for 3,5 must still come out.
    stmt.line = 3;
    cc_append_sld(g, stmt, nullptr, nullptr);
    build({"L8", "nop*1"});
    stmt.line = 4;
    stmt.kind = SLD_EXPR;
    cc_append_sld(g, stmt, nullptr, nullptr);
    build({"L9"});
    SldRecord exit{};
    exit.kind = SLD_FEXIT;
    exit.line = 5;
    exit.col = 1;
    cc_append_sld(g, exit, nullptr, nullptr);
    build({"leave"});
    cc_flush_code(g);
    cg_end_line(g);
    EXPECT_EQ(c.out.find(".stab stmt 2,"), std::string::npos) << c.out;
    // Mark 3 is the one kept, because a NOP follows it after the label L8; marks 2 and 4 have only
    // a label before the next mark.
    EXPECT_NE(c.out.find(".stab stmt 3,5\n"), std::string::npos) << c.out;
    EXPECT_EQ(c.out.find(".stab stmt 4,"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(".stab stmt 5,1\n.stab fexit 5,1\n"), std::string::npos) << c.out;
}

}  // namespace
}  // namespace cgtest

namespace cgtest {
namespace {

// A statement mark is written when code follows it before the next mark (labels are none); a
// mark without code gives its line no record, the exit mark is always written.
TEST_F(ListFixture, EmptyFrameWritesOnlyMarkersAndDebugMarksWithCodeAreWritten) {
    c.opt.debug = true;
    build({"enter"});
    SldRecord stmt{};
    stmt.kind = SLD_STMT;
    stmt.line = 2;
    stmt.col = 5;
    cc_append_sld(g, stmt, nullptr, nullptr);  // no code: the frame goes
    build({"L7"});
    stmt.line = 3;
    cc_append_sld(g, stmt, nullptr, nullptr);
    build({"L8", "nop*1"});
    stmt.line = 4;
    stmt.kind = SLD_EXPR;
    cc_append_sld(g, stmt, nullptr, nullptr);  // only a label before the exit
    build({"L9"});
    SldRecord exit{};
    exit.kind = SLD_FEXIT;
    exit.line = 4;
    exit.col = 1;
    cc_append_sld(g, exit, nullptr, nullptr);
    build({"leave"});
    cc_flush_code(g);
    cg_end_line(g);
    EXPECT_EQ(c.out.find(".stab stmt 2,"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(".stab stmt 3,5\n"), std::string::npos) << c.out;
    // The search includes column 5, as the exit mark rightly writes a statement record at 4,1.
    EXPECT_EQ(c.out.find(".stab stmt 4,5"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(".stab stmt 4,1\n.stab fexit 4,1\n"), std::string::npos) << c.out;
}

}  // namespace
}  // namespace cgtest
