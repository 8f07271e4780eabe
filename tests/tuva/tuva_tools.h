// Assembling TUVA sources in tests: one run of asm_main over a written source.
#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "asm/asm.h"
#include "tests/support/files.h"
#include "tuva/asm_backend.h"
#include "util/sink.h"

namespace tuva::testing {

using kit::testing::read_file;
using kit::testing::write_file;

struct AsmRun {
    int result = 0;
    std::string messages;
    std::string srec;  // empty when no S-record file was left
    std::string listing;
};

// Assembles `text` as <name>.stuva in the current folder.
inline AsmRun assemble(const std::string& name, const std::string& text) {
    write_file(name + ".stuva", text);
    std::remove((name + ".s19").c_str());
    std::remove((name + ".lst").c_str());
    kit::StringSink sink;
    TuvaBackend backend;
    kasm::Assembler as(sink, backend);
    AsmRun r;
    r.result = as.asm_main(name + ".stuva");
    r.messages = sink.text();
    std::ifstream s19(name + ".s19");
    if (s19) r.srec = read_file(name + ".s19");
    r.listing = read_file(name + ".lst");
    return r;
}

// Data bytes of the S1 records by address; false on a malformed record.
inline bool srec_image(const std::string& text, std::map<int, int>* image) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 10 || line[0] != 'S') return false;
        if (line[1] != '1') continue;
        const int count = std::stoi(line.substr(2, 2), nullptr, 16);
        const int address = std::stoi(line.substr(4, 4), nullptr, 16);
        for (int i = 0; i < count - 3; ++i)
            (*image)[address + i] = std::stoi(line.substr(8 + 2 * i, 2), nullptr, 16);
    }
    return true;
}

// The bytes of an image in address order as "0F FF".
inline std::string image_bytes(const std::map<int, int>& image) {
    std::string s;
    for (auto& [a, b] : image) {
        if (!s.empty()) s += ' ';
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", b);
        s += buf;
    }
    return s;
}

}  // namespace tuva::testing
