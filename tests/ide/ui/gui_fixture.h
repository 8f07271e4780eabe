// A frame with scripted dialogs and settings in memory, in a fresh folder per test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ide/commands.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/frame.h"
#include "ide/ui/output_window.h"
#include "platform/process.h"
#include "tests/support/files.h"

inline QApplication& gui_app() {
    static int argc = 1;
    static char name[] = "ide_ui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::string slurp(const std::string& p) { return kit::testing::read_file(p); }
inline void put(const std::string& p, std::string_view bytes) {
    kit::testing::write_file(p, bytes);
}

// Stands in for the assembler: every line holding "xyzzy" is an error; writes .lst and .s19.
inline void fake_assembler(const std::string& line, kit::MessageSink& out) {
    auto words = plat::split_command_line(line);
    std::string path = words.back();
    std::ifstream in(path);
    std::string text;
    int n = 0, errors = 0;
    while (std::getline(in, text)) {
        ++n;
        if (text.find("xyzzy") != std::string::npos) {
            out.printf("\"%s\" (%d): error: Unknown mnemonic\n", path.c_str(), n);
            ++errors;
        }
    }
    std::string base = path.substr(0, path.rfind('.'));
    put(base + ".lst", "listing\n");
    put(base + ".s19", "S9030000FC\n");
    out.printf("%d error(s)\n", errors);
}

class GuiTest : public ::testing::Test {
  protected:
    plat::MemorySettings settings;
    plat::ScriptedDialogs dialogs;
    std::unique_ptr<ide::IdeFrame> frame;
    std::string dir;
    std::string cwd;

    void SetUp() override {
        gui_app();
        cwd = std::filesystem::current_path().string();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::string(KIT_BINARY_DIR) + "/ide_ui_test/" + info->test_suite_name() + "_" +
              info->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        frame = std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_vu12(), settings, dialogs);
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
        put(p, bytes);
        return p;
    }
    ide::EditorDocument* open(const std::string& path) {
        auto* d = frame->edit_open_document(false, path);
        QApplication::processEvents();
        return d;
    }
};
