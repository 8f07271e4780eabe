// Instruction text assembled by our assembler and by the GNU assembler (after the mechanical
// syntax translation), for tests that require both to produce the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "tests/asm/cpu12/tools.h"
#include "tests/support/temp_dir.h"
#include "util/sink.h"

namespace cgtest {

namespace dual {

namespace tools = asmcpu12::tools;

// Symbols the text uses without defining them: name and value ("$1234").
using Symbols = std::vector<std::pair<std::string, std::string>>;

struct Assembled {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string log;
};

// GNU syntax: "$" hex, "%" binary, ".+N" and [K,PCR] by labels, XL,B as X,B.
inline std::string gnu_syntax(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    int n = 0;
    while (std::getline(in, line)) {
        std::string l;
        for (size_t i = 0; i < line.size(); ++i) {
            char ch = line[i];
            if (ch == '$') {
                l += "0x";
            } else if (ch == '%' && i + 1 < line.size() &&
                       (line[i + 1] == '0' || line[i + 1] == '1')) {
                unsigned v = 0;
                while (i + 1 < line.size() && (line[i + 1] == '0' || line[i + 1] == '1'))
                    v = v * 2 + static_cast<unsigned>(line[++i] - '0');
                l += kit::format("0x%X", v);
            } else {
                l += ch;
            }
        }
        size_t dot = l.find(".+");
        size_t pcr = l.find(",PCR]");
        if (pcr == std::string::npos) pcr = l.find(",pcr]");
        if (dot != std::string::npos || pcr != std::string::npos) {
            std::string lab = "Lg" + std::to_string(n++);
            out += lab + ":\n";
            if (dot != std::string::npos) l.replace(dot, 1, lab);
            if (pcr != std::string::npos) {
                pcr = l.find(",PCR]") != std::string::npos ? l.find(",PCR]") : l.find(",pcr]");
                l.replace(pcr, 5, "-" + lab + "-4,pc]");
            }
        }
        // GNU as writes the HCS12X transfer from the low byte of X as TFR X,B (the same 0x51).
        if (const size_t xl = l.find("\tXL,B"); xl != std::string::npos) l.erase(xl + 2, 1);
        out += l + "\n";
    }
    return out;
}

inline std::vector<uint8_t> image_of(const std::map<uint32_t, uint8_t>& img) {
    std::vector<uint8_t> v;
    for (auto& [a, b] : img) {
        if (a >= 4096) continue;
        if (v.size() <= a) v.resize(a + 1, 0);
        v[a] = b;
    }
    return v;
}

// `labels` are placed after the body (targets of its branches), each on a NOP.
// The files are t.* in `dir`.
inline Assembled ours(const std::string& body, int target, const std::string& dir,
                      const Symbols& symbols, const std::vector<std::string>& labels) {
    const std::string base = dir + "/t";
    std::string text = target == 2 ? " OPTION HCS12X\n" : " OPTION HCS12\n";
    for (auto& [name, value] : symbols) text += name + "\tEQU\t" + value + "\n";
    text += " ORG 0\n" + body;
    for (const std::string& l : labels) text += l + ":\n NOP\n";
    tools::write_file(base + ".asm", text);
    std::remove((base + ".s19").c_str());
    kit::StringSink sink;
    asmcpu12::Cpu12Backend backend;
    kasm::Assembler as(sink, backend, kasm::kModelHCS12);
    as.set_work_dir(dir);
    Assembled r;
    r.ok = as.asm_main("t.asm") == 1 && sink.text().find("): error") == std::string::npos;
    r.log = text + sink.text();
    std::map<uint32_t, uint8_t> img;
    if (r.ok && tools::parse_srec(tools::read_file(base + ".s19"), &img))
        r.bytes = image_of(img);
    else
        r.ok = false;
    return r;
}

inline Assembled gnu(const std::string& body, int target, const std::string& dir,
                     const Symbols& symbols, const std::vector<std::string>& labels) {
    const std::string base = dir + "/t";
    std::string text;
    for (auto& [name, value] : symbols) text += name + " = 0x" + value.substr(1) + "\n";
    text += gnu_syntax(body);
    for (const std::string& l : labels) text += l + ":\n nop\n";
    tools::write_file(base + ".s", text);
    Assembled r;
    std::string err;
    int rc = tools::run(
        {"m68hc11-as", target == 2 ? "-mm9s12x" : "-m68hcs12", "-o", base + ".o", base + ".s"},
        &err);
    r.log = text + err;
    if (rc != 0) return r;
    if (tools::run({"m68hc11-objcopy", "-O", "binary", "-j", ".text", base + ".o", base + ".bin"},
                   &err) != 0)
        return r;
    std::string bin = tools::read_file(base + ".bin");
    r.bytes.assign(bin.begin(), bin.end());
    r.ok = true;
    return r;
}

inline std::string hex(const std::vector<uint8_t>& v) {
    return tools::hex_bytes(v.data(), v.size());
}

// Both assemblers on `body` (target 1 HCS12, 2 HCS12X); a failure names `what`. True when both
// assembled it and the bytes agree.
inline bool same_bytes(const std::string& what, const std::string& body, int target,
                       const Symbols& symbols, const std::vector<std::string>& labels = {}) {
    // a short path: our assembler limits the length of paths
    const kit::testing::TempDir scratch("cgq.", kit::testing::TempDir::kStay,
                                        kit::testing::TempDir::kShort);
    Assembled a = ours(body, target, scratch.str(), symbols, labels);
    Assembled b = gnu(body, target, scratch.str(), symbols, labels);
    EXPECT_TRUE(a.ok) << what << ": our assembler:\n" << a.log;
    EXPECT_TRUE(b.ok) << what << ": GNU assembler:\n" << b.log;
    if (!a.ok || !b.ok) return false;
    EXPECT_EQ(hex(a.bytes), hex(b.bytes)) << what << ":\n" << body;
    return hex(a.bytes) == hex(b.bytes);
}

}  // namespace dual
}  // namespace cgtest
