// One table of test statements for every mnemonic row and operand form, written out twice: in
// our syntax and in the GNU assembler's syntax. Used by the differential test and the benchmark.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "asm/cpu12/tables.h"

namespace asmcpu12::gen {

// One statement: mnemonic and operand field in both syntaxes.
struct Stmt {
    std::string ours;
    std::string gnu;
    bool equ = false;  // defines the statement's label by EQU (ours) or '=' (GNU)
};

// An operand form; '@' in a form stands for a branch target label chosen per statement
// ("@" own label, "@n" the next statement's label, "@f" a label far behind).
struct Form {
    const char* ours;
    const char* gnu;
};

// clang-format off
inline constexpr Form kImm8[] = {{"#18", "#18"}, {"#255", "#255"}, {"#-1", "#-1"}};
inline constexpr Form kImm16[] = {{"#4660", "#4660"}, {"#65535", "#65535"}, {"#-2", "#-2"}};
inline constexpr Form kDir[] = {{"<64", "*64"}, {"<255", "*255"}};
inline constexpr Form kExt[] = {{"4660", "4660"}, {"256", "256"}, {"65535", "65535"}};
inline constexpr Form kIdx[] = {
    {"3,X", "3,x"}, {"-16,Y", "-16,y"}, {"15,SP", "15,sp"}, {",X", "0,x"}, {"0,PC", "0,pc"},
    {"-5,PC", "-5,pc"}, {"1,+X", "1,+x"}, {"8,X+", "8,x+"}, {"1,-SP", "1,-sp"},
    {"8,Y-", "8,y-"}, {"4,+SP", "4,+sp"}, {"A,X", "a,x"}, {"B,Y", "b,y"}, {"D,SP", "d,sp"},
    {"A,PC", "a,pc"}};
inline constexpr Form kIdx1[] = {{"100,Y", "100,y"}, {"-100,SP", "-100,sp"},
                                 {"255,X", "255,x"}, {"-256,PC", "-256,pc"},
                                 {"16,X", "16,x"}, {"-17,Y", "-17,y"}};
inline constexpr Form kIdx2[] = {{"1000,X", "1000,x"}, {"-1000,SP", "-1000,sp"},
                                 {"30000,Y", "30000,y"}, {"256,PC", "256,pc"}};
inline constexpr Form kDIdx[] = {{"[D,X]", "[d,x]"}, {"[D,PC]", "[d,pc]"}};
inline constexpr Form kIdx2Ind[] = {{"[1000,Y]", "[1000,y]"}, {"[-2,SP]", "[-2,sp]"},
                                    {"[0,PC]", "[0,pc]"}};
inline constexpr Form kPcr[] = {{"@,PCR", "@,pc"}, {"@b,PCR", "@b,pc"}, {"@f,PCR", "@f,pc"}};
inline constexpr Form kBranch[] = {{"@", "@"}, {"@n", "@n"}, {"@b", "@b"}};
inline constexpr Form kLongBranch[] = {{"@", "@"}, {"@n", "@n"}, {"@f", "@f"}};
inline constexpr Form kLoop[] = {
    {"A,@", "a,@"}, {"B,@n", "b,@n"}, {"D,@b", "d,@b"}, {"X,@", "x,@"}, {"Y,@n", "y,@n"},
    {"SP,@", "sp,@"}};
inline constexpr Form kCall[] = {
    {"4660,3", "4660,3"}, {"4,X,3", "4,x,3"}, {"100,Y,2", "100,y,2"},
    {"1000,SP,1", "1000,sp,1"}, {"B,SP,3", "b,sp,3"}, {"1,X+,4", "1,x+,4"},
    {"[D,X]", "[d,x]"}, {"[1000,Y]", "[1000,y]"}};
inline constexpr Form kBit[] = {
    {"<64,#1", "*64,#1"}, {"4660,#128", "4660,#128"}, {"3,X,#1", "3,x,#1"},
    {"100,Y,#2", "100,y,#2"}, {"1000,SP,#4", "1000,sp,#4"}, {"1,X+,#8", "1,x+,#8"},
    {"-16,PC,#3", "-16,pc,#3"}};
inline constexpr Form kBitBranch[] = {
    {"<64,#1,@", "*64,#1,@"}, {"4660,#128,@n", "4660,#128,@n"}, {"3,X,#1,@b", "3,x,#1,@b"},
    {"100,Y,#2,@", "100,y,#2,@"}, {"1000,SP,#4,@", "1000,sp,#4,@"},
    {"1,X+,#8,@n", "1,x+,#8,@n"}};
inline constexpr Form kMove12[] = {
    {"#18,4660", "#18,4660"}, {"#18,3,X", "#18,3,x"}, {"#18,1,X+", "#18,1,x+"},
    {"4660,4662", "4660,4662"}, {"4660,-16,Y", "4660,-16,y"}, {"2,X,4660", "2,x,4660"},
    {"2,X,4,Y", "2,x,4,y"}, {"A,X,B,Y", "a,x,b,y"}, {"1,SP+,2,-X", "1,sp+,2,-x"},
    {"15,PC,4660", "15,pc,4660"}, {"100,X,4660", "100,x,4660"},
    {"4660,1000,Y", "4660,1000,y"}, {"[D,X],4660", "[d,x],4660"},
    {"4660,[1000,Y]", "4660,[1000,y]"}, {"1000,X,[D,Y]", "1000,x,[d,y]"},
    {"#18,100,X", "#18,100,x"}, {"#18,[D,SP]", "#18,[d,sp]"}, {"[1000,X],-100,SP", "[1000,x],-100,sp"}};
inline constexpr Form kXgate31[] = {{"R1,#18", "r1,#18"}, {"R7,#255", "r7,#255"},
                                    {"R0,#0", "r0,#0"}};
inline constexpr Form kXgate32[] = {{"R1,R2,R3", "r1,r2,r3"}, {"R7,R0,R5", "r7,r0,r5"},
                                    {"R1,#4660", "r1,#4660"}};
inline constexpr Form kXgate33[] = {{"@", "@"}, {"@n", "@n"}, {"@b", "@b"}};
inline constexpr Form kXgate34[] = {{"R1,#3", "r1,#3"}, {"R2,R3", "r2,r3"}, {"R7,#15", "r7,#15"}};
inline constexpr Form kXgate35[] = {{"", ""}, {"R2", "r2"}};
inline constexpr Form kXgate36[] = {{"#2", "#2"}, {"R3", "r3"}};
inline constexpr Form kXgate37[] = {{"R1,(R2,#31)", "r1,(r2,#31)"}, {"R3,(R4,#0)", "r3,(r4,#0)"},
                                    {"R1,(R2,R3)", "r1,(r2,r3)"}, {"R1,(R2,R3+)", "r1,(r2,r3+)"},
                                    {"R1,(R2,-R3)", "r1,(r2,-r3)"}};
inline constexpr Form kXgate38[] = {{"R1,CCR", "r1,ccr"}, {"CCR,R2", "ccr,r2"}, {"R1,PC", "r1,pc"}};
inline constexpr Form kXgate39[] = {{"R1,#4660", "r1,#4660"}, {"R1,(R2,#31)", "r1,(r2,#31)"},
                                    {"R1,(R2,R3+)", "r1,(r2,r3+)"}};
inline constexpr Form kXgate40[] = {{"R1,R2", "r1,r2"}, {"R3", "r3"}, {"R1,#4660", "r1,#4660"}};
// clang-format on

inline constexpr const char* kRegs12[] = {"A", "B", "CCR", "D", "X", "Y", "SP"};

template <size_t N>
void add_forms(std::vector<Stmt>& out, std::string_view name, const Form (&forms)[N]) {
    for (const Form& f : forms) {
        std::string m(name);
        out.push_back({m + (f.ours[0] ? " " : "") + f.ours, m + (f.gnu[0] ? " " : "") + f.gnu});
    }
}

inline std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every CPU12 row with every general operand form (also those the row does not accept: both
// assemblers must refuse them) and the special shapes of its format.
inline std::vector<Stmt> cpu12_statements(int /*model*/) {
    std::vector<Stmt> out;
    for (const AsmMnemonicRow& row : kCpu12Rows) {
        std::string_view n = row.name;
        switch (row.format) {
            case 0:
            case 1:
                out.push_back({std::string(n), std::string(n)});
                break;
            case 2:
            case 6:
            case 9:
            case 15:
            case 16:
            case 17:
            case 20:
                if (row.format == 2 || row.format == 20) {
                    if (row.extra == 1)
                        add_forms(out, n, kImm16);
                    else
                        add_forms(out, n, kImm8);
                }
                if (row.format != 6 && row.format != 9) add_forms(out, n, kDir);
                add_forms(out, n, kExt);
                add_forms(out, n, kIdx);
                add_forms(out, n, kIdx1);
                add_forms(out, n, kIdx2);
                add_forms(out, n, kDIdx);
                add_forms(out, n, kIdx2Ind);
                add_forms(out, n, kPcr);
                break;
            case 3:
                add_forms(out, n, kBranch);
                break;
            case 4:
                add_forms(out, n, kLongBranch);
                break;
            case 5:
                add_forms(out, n, kLoop);
                break;
            case 7:
                add_forms(out, n, kImm8);
                break;
            case 8:
                add_forms(out, n, kCall);
                break;
            case 10:
            case 11:
                add_forms(out, n, kMove12);
                break;
            case 12:
                add_forms(out, n, kBit);
                break;
            case 13:
                add_forms(out, n, kBitBranch);
                break;
            case 14: {
                // The GNU assembler knows only these names in transfers.
                for (const char* r1 : kRegs12)
                    for (const char* r2 : kRegs12) {
                        std::string ops = std::string(r1) + "," + r2;
                        out.push_back(
                            {std::string(n) + " " + ops, std::string(n) + " " + lower(ops)});
                    }
                break;
            }
            case 18:
                out.push_back({std::string(n) + " #48", std::string(n) + " #48"});
                out.push_back({std::string(n) + " #255", std::string(n) + " #255"});
                break;
            default:
                break;
        }
    }
    return out;
}

inline std::vector<Stmt> xgate_statements() {
    std::vector<Stmt> out;
    for (const AsmMnemonicRow& row : kXgateRows) {
        std::string_view n = row.name;
        switch (row.format) {
            case 30:
                out.push_back({std::string(n), std::string(n)});
                break;
            case 31:
                add_forms(out, n, kXgate31);
                break;
            case 32:
                add_forms(out, n, kXgate32);
                break;
            case 33:
                add_forms(out, n, kXgate33);
                break;
            case 34:
                add_forms(out, n, kXgate34);
                break;
            case 35:
                add_forms(out, n, kXgate35);
                break;
            case 36:
                add_forms(out, n, kXgate36);
                break;
            case 37:
                add_forms(out, n, kXgate37);
                break;
            case 38:
                add_forms(out, n, kXgate38);
                break;
            case 39:
                add_forms(out, n, kXgate39);
                break;
            case 40:
                add_forms(out, n, kXgate40);
                break;
            default:
                break;
        }
    }
    return out;
}

// Replaces the target markers of statement i: '@' own label, "@n" the next one, "@b" a label
// 12 statements back (or the first), "@f" the first statement's label.
inline std::string place_labels(const std::string& text, const std::string& prefix, size_t i) {
    std::string r;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '@') {
            r += text[k];
            continue;
        }
        size_t target = i;
        if (k + 1 < text.size() && text[k + 1] == 'n') {
            target = i + 1;
            ++k;
        } else if (k + 1 < text.size() && text[k + 1] == 'b') {
            target = i >= 12 ? i - 12 : 0;
            ++k;
        } else if (k + 1 < text.size() && text[k + 1] == 'f') {
            target = 0;
            ++k;
        }
        r += prefix + std::to_string(target);
    }
    return r;
}

// Source texts of a program in both syntaxes. With slot > 0 statement i stands at i * slot
// (an ORG before each), so a difference maps straight to its statement.
struct Program {
    std::string ours;
    std::string gnu;
    std::vector<Stmt> stmts;  // as placed, labels filled in
};

inline const char* model_option(int model) {
    return model == 3 ? "XGATE" : model == 2 ? "HCS12X" : model == 1 ? "HCS12" : "HC12";
}

// The first line: the OPTION that selects the model (HC12 is the run's family, no OPTION).
inline std::string model_line(int model) {
    if (model == 0) return "* HC12\n";
    return std::string(" OPTION ").append(model_option(model)).append("\n");
}

inline Program make_program(const std::vector<Stmt>& stmts, int model, int slot,
                            const std::string& prefix = "L", bool open_tail = true,
                            bool markers = true) {
    Program p;
    p.ours = model_line(model);
    char buf[64];
    for (size_t i = 0; i < stmts.size(); ++i) {
        Stmt s = stmts[i];
        if (markers) {
            s.ours = place_labels(s.ours, prefix, i);
            s.gnu = place_labels(s.gnu, prefix, i);
        }
        if (slot > 0) {
            std::snprintf(buf, sizeof buf, " ORG %zu\n", i * slot);
            p.ours += buf;
            std::snprintf(buf, sizeof buf, " .org %zu\n", i * slot);
            p.gnu += buf;
        }
        std::string label = prefix + std::to_string(i) + (s.equ ? "" : ":");
        p.ours += label + " " + s.ours + "\n";
        p.gnu += label + " " + s.gnu + "\n";
        p.stmts.push_back(std::move(s));
    }
    if (open_tail) {
        // The label after the last statement ("@n" of the last one).
        std::string label = prefix + std::to_string(stmts.size()) + ":";
        if (slot > 0) {
            std::snprintf(buf, sizeof buf, " ORG %zu\n", stmts.size() * slot);
            p.ours += buf;
            std::snprintf(buf, sizeof buf, " .org %zu\n", stmts.size() * slot);
            p.gnu += buf;
        }
        p.ours += label + "\n";
        p.gnu += label + "\n";
    }
    return p;
}

}  // namespace asmcpu12::gen

namespace asmcpu12::gen {

// A long program for timing: `blocks` copies of stmts, each copy from address 0 (ORG 0 in our
// syntax, a section of its own in the GNU syntax), a label on every 8th statement. Targets:
// '@' the label at or before the statement, "@n" the one after it, "@b" the one before that,
// "@f" the block's first label.
inline Program make_stream_program(const std::vector<Stmt>& stmts, int model, int blocks) {
    Program p;
    p.ours = model_line(model);
    constexpr size_t kEvery = 8;
    for (int b = 0; b < blocks; ++b) {
        std::string prefix("B");
        prefix.append(std::to_string(b)).append("_");
        p.ours += " ORG 0\n";
        p.gnu.append(" .section .text.b").append(std::to_string(b)).append(",\"ax\"\n");
        for (size_t i = 0; i < stmts.size(); ++i) {
            size_t own = i / kEvery;
            auto fill = [&](const std::string& text) {
                std::string r;
                for (size_t k = 0; k < text.size(); ++k) {
                    if (text[k] != '@') {
                        r += text[k];
                        continue;
                    }
                    size_t target = own;
                    char c = k + 1 < text.size() ? text[k + 1] : ' ';
                    if (c == 'n')
                        target = own + 1, ++k;
                    else if (c == 'b')
                        target = own > 0 ? own - 1 : 0, ++k;
                    else if (c == 'f')
                        target = 0, ++k;
                    r += prefix + std::to_string(target);
                }
                return r;
            };
            std::string label = i % kEvery == 0 ? prefix + std::to_string(own) + ":" : "";
            p.ours += label + " " + fill(stmts[i].ours) + "\n";
            p.gnu += label + " " + fill(stmts[i].gnu) + "\n";
        }
        std::string tail = prefix + std::to_string((stmts.size() + kEvery - 1) / kEvery) + ":";
        p.ours += tail + "\n";
        p.gnu += tail + "\n";
    }
    return p;
}

}  // namespace asmcpu12::gen
