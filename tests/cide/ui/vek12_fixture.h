// The C IDE with its debugger, offscreen: a workspace and a project from the template, built
// with the real tools and debugged in the simulator through the frame's commands.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cide/ui/cide_frame.h"
#include "cide/ui/commands.h"
#include "cide/ui/vek12_debugger.h"
#include "ide/ui/output_window.h"
#include "ide/ui/simulator_link.h"
#include "platform/settings.h"
#include "sld/ui/watch_model.h"
#include "sld/ui/watch_panes.h"
#include "tests/cide/cide_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

namespace sldtest {

// Drives a complete IDE frame through its own commands, so that tests act as a user would and then
// read the state of the debugger and its windows. Each test gets a fresh scratch workspace and
// project. Answers to file questions are queued before the command that asks for them. From there
// a test builds, starts a session and sends commands, waiting after each for the target to stop.
// The frame, the scripted dialogs and the debugger pointer are shared by the helpers and by
// derived fixtures.
inline QApplication& app() { return kit::testing::qt_app("sld_ui_test"); }

inline std::string shots() { return kit::testing::shot_dir("sld"); }

// The 1-based number of the first line of `text` that contains `needle` (0: none).
inline int line_in(const std::string& text, const std::string& needle) {
    int n = 1;
    // Looking for "n = 1" in "int n;\nn = 1;\n" misses the first line, moves `at` to 7 with n at
    // 2, and returns 2.
    for (size_t at = 0; at < text.size(); ++n) {
        const size_t end = text.find('\n', at);
        if (text.substr(at, end - at).find(needle) != std::string::npos) return n;
        // The last line may lack a newline; going on would make end + 1 wrap to 0 and restart the
        // search without end.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return 0;
}

class Vek12DebugFixture : public ::testing::Test {
  protected:
    cide_test::ScratchDir scratch;
    plat::MemorySettings settings;
    plat::ScriptedDialogs dialogs;
    std::unique_ptr<cide::CideFrame> frame;
    // Not owned: the frame receives the debugger in SetUp, so this must not be used once the frame
    // is gone.
    cide::Vek12Debugger* dbg = nullptr;
    std::string ws, dir;

    void SetUp() override {
        app();
        ws = scratch.path().string() + "/class";
        std::filesystem::create_directories(ws);
        // the installation under a short path: project file paths stay within their limit
        // however deep the build folder is
        const std::string inst = scratch.path().string() + "/inst";
        std::filesystem::create_directories(inst);
        for (const char* sub : {"apps", "config", "lib", "include", "src", "templates"})
            std::filesystem::create_directory_symlink(std::string(KIT_BINARY_DIR) + "/" + sub,
                                                      inst + "/" + sub);
        frame = std::make_unique<cide::CideFrame>(settings, dialogs);
        frame->set_simulator_host(std::make_unique<ide::SimulatorLink>(*frame));
        frame->prj_init_paths(inst + "/apps/vek12", "");
        frame->dialog_runner = [](QDialog&) { return int(QDialog::Accepted); };
        auto debugger = std::make_unique<cide::Vek12Debugger>(*frame);
        // Taken before the move below, which leaves `debugger` empty.
        dbg = debugger.get();
        frame->install_debugger(std::move(debugger));
        frame->resize(1400, 900);
        frame->show();
        QApplication::processEvents();
        // The command asks for the file while it runs, so the answer must already be waiting.
        dialogs.file_answers.push_back(ws + "/class.w12");
        frame->on_command(cide::cmd::kNewWorkspace);
        dialogs.file_answers.push_back(ws + "/robot.m12");
        frame->on_command(cide::cmd::kNewProject);
        ASSERT_TRUE(frame->shell().prj_is_project_open()) << output();
        dir = ws + "/robot";
    }
    // The frame goes first, while the settings and dialogs it was given by reference still exist.
    void TearDown() override { frame.reset(); }

    std::string output() const {
        std::string all;
        const auto& b = frame->output_window()->buffer();
        for (const auto& r : b.rows()) all += r.text + "\n";
        return all + b.pending();
    }
    sld::Debugger& d() { return dbg->debugger(); }
    // -1 matches no source line, so a comparison fails cleanly when there is no execution point.
    int line() { return d().exec_point() != nullptr ? d().exec_point()->line : -1; }
    std::string s19() const { return dir + "/debug/robot_Debug.s19"; }

    // main.c becomes `program`; Build, then a debugging session stopped at main's brace.
    void build_and_debug(const std::string& program) {
        { std::ofstream(dir + "/main.c", std::ios::binary) << program; }
        frame->on_command(cide::cmd::kBuild);
        ASSERT_TRUE(std::filesystem::exists(s19())) << output();
        start_session();
        command(cide::cmd::kRun);
        ASSERT_NE(d().sld_exec_module(), nullptr);
        ASSERT_EQ(d().sld_exec_module()->name, "main") << output();
    }
    void start_session() {
        dialogs.file_answers.push_back(s19());
        frame->on_command(cide::cmd::kRunSimulator);
        ASSERT_TRUE(dbg->session_active()) << output();
    }
    // A debugging command, then the events until the target has stopped and the stop is shown.
    void command(int id) {
        frame->on_command(id);
        wait_stop();
    }
    // A button of the frame's Debug toolbar.
    void tool(int id) {
        // Buttons are found by the command id in their action's data; an id without a button
        // triggers nothing.
        for (QAction* a : dbg->toolbar()->actions())
            if (a->data().toInt() == id) a->trigger();
        wait_stop();
    }
    void wait_stop() {
        // A target at rest is not enough, since a step may still be pending; events are processed
        // during the wait, for at most 20 seconds.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !d().target().ide_target_is_running() && !d().sld_step_pending(); },
            20000))
            << "the target did not stop";
        QApplication::processEvents();
    }
    QModelIndex row(sldui::WatchPane* pane, const std::string& label,
                    const QModelIndex& parent = {}) {
        sldui::WatchTreeModel* m = pane->tree()->watch_model();
        // Searches only the direct children of `parent` and gives an invalid index when no label
        // matches.
        for (int r = 0; r < m->rowCount(parent); ++r) {
            QModelIndex i = m->index(r, 0, parent);
            if (m->data(i, Qt::DisplayRole).toString().toStdString() == label) return i;
        }
        return {};
    }
    std::string value(sldui::WatchPane* pane, const QModelIndex& i) {
        // The label is in column 0 and the value beside it in column 1, so any index of the row
        // will do.
        return pane->tree()
            ->watch_model()
            ->data(i.siblingAtColumn(1), Qt::DisplayRole)
            .toString()
            .toStdString();
    }
};

}  // namespace sldtest
