// Helpers of the assembler core tests: a scratch folder that is the current directory while a
// test runs, a sink that keeps each printed text apart, and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm/asm.h"
#include "test_backend.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "util/sink.h"

namespace kasm_test {

class RecordingSink final : public kit::MessageSink {
  public:
    void print(std::string_view text) override { texts.emplace_back(text); }
    std::string joined() const {
        std::string all;
        for (const auto& t : texts) all += t;
        return all;
    }
    std::vector<std::string> texts;
};

using kit::testing::read_file;
using kit::testing::write_file;

// A fresh folder that is the current directory for the lifetime of the object.
class ScratchDir {
  public:
    const std::filesystem::path& path() const { return dir_.path(); }
    // `text` with the folder's path replaced by "<dir>".
    std::string masked(std::string text) const {
        const std::string dir = std::filesystem::canonical(path()).generic_string();
        for (size_t k; (k = text.find(dir)) != std::string::npos;)
            text.replace(k, dir.size(), "<dir>");
        return text;
    }

  private:
    kit::testing::TempDir dir_{"asmtest", kit::testing::TempDir::kEnter};
};

// One assembler with the test back end, writing into a scratch folder.
struct AsmRun {
    RecordingSink sink;
    TestBackend backend;
    kasm::Assembler as{sink, backend, kasm::kModelHCS12};
    ScratchDir dir;

    int assemble(const std::string& source, const std::string& options = "-L -w") {
        write_file("t.s12", source);
        sink.texts.clear();
        return as.asm_main(options + " \"t.s12\"");
    }
    std::string messages() const { return dir.masked(sink.joined()); }
    std::string listing() const { return dir.masked(read_file("t.lst")); }
    std::string srec() const { return read_file("t.s19"); }
};

}  // namespace kasm_test
