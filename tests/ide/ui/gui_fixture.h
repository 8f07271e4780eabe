// A frame with scripted dialogs and settings in memory, in a fresh folder per test. The folders
// lie deeper than 200 characters, so every message naming a file is wider than its row.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ide/commands.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/frame.h"
#include "ide/ui/output_window.h"
#include "ide/ui/simulator_link.h"
#include "platform/process.h"
#include "tests/support/files.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"
#include "tests/support/temp_dir.h"

inline QApplication& gui_app() { return kit::testing::qt_app("ide_ui_test"); }

using kit::testing::read_file;
using kit::testing::write_file;

// Stands in for the assembler: every line holding "xyzzy" is an error; writes .lst and .s19.
inline void fake_assembler(const std::string& line, const std::string&, kit::MessageSink& out) {
    auto words = plat::split_command_line(line);
    std::string path = words.back();
    std::ifstream in(path);
    std::string text;
    int n = 0, errors = 0;
    while (std::getline(in, text)) {
        ++n;
        if (text.find("xyzzy") != std::string::npos) {
            kit::Diagnostic d;
            d.file = path;
            d.line = n;
            out.report(d, kit::format("\"%s\" (%d): error: Unknown mnemonic\n", path.c_str(), n));
            ++errors;
        }
    }
    std::string base = path.substr(0, path.rfind('.'));
    write_file(base + ".lst", "listing\n");
    write_file(base + ".s19", "S9030000FC\n");
    out.printf("%d error(s)\n", errors);
}

// A folder for one test whose path is 201 characters long, inside `root`.
inline std::string deep_folder(const std::string& root, const std::string& leaf) {
    std::string dir = root;
    const std::size_t want = 201 - 1 - leaf.size();
    while (dir.size() < want)
        dir += "/" + std::string(std::clamp<std::size_t>(want - dir.size() - 1, 1, 30), 'd');
    return dir + "/" + leaf;
}

class GuiTest : public ::testing::Test {
  protected:
    kit::testing::TempDir tmp{"ide_ui_", kit::testing::TempDir::kStay,
                              kit::testing::TempDir::kShort};
    plat::MemorySettings settings;
    plat::ScriptedDialogs dialogs;
    std::unique_ptr<ide::IdeFrame> frame;
    std::string dir;
    std::string cwd;

    void SetUp() override {
        gui_app();
        cwd = std::filesystem::current_path().string();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = deep_folder(tmp.str(), std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::create_directories(dir);
        use_frame(std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_vu12(), settings, dialogs));
    }
    // Puts `f` in place of the frame, with the simulator link and the fake assembler.
    void use_frame(std::unique_ptr<ide::IdeFrame> f) {
        frame = std::move(f);
        frame->set_simulator_host(std::make_unique<ide::SimulatorLink>(*frame));
        frame->assembler = fake_assembler;
        frame->resize(1100, 760);
        frame->show();
    }
    void TearDown() override {
        frame.reset();
        std::filesystem::current_path(cwd);
    }
    std::string make(const std::string& name, std::string_view bytes) {
        std::string p = dir + "/" + name;
        write_file(p, std::string(bytes));
        return p;
    }
    ide::EditorDocument* open(const std::string& path) {
        auto* d = frame->edit_open_document(false, path);
        QApplication::processEvents();
        return d;
    }
};
