// br6_vu12 in a real X session (Xvfb with the openbox window manager): what only a window
// manager shows, the frame's decorations on the work area and no question under the splash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/shots.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool on_path(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

using kit::testing::spawn_quiet;

// The outer environment may carry QT_QPA_PLATFORM=offscreen (a common habit for Qt tests): the
// values given to a child must win over it.
TEST(ChildEnvironment, GivenValuesReplaceInheritedOnes) {
    char a[] = "QT_QPA_PLATFORM=offscreen", b[] = "HOME=/root", c[] = "DISPLAYX=1";
    char* inherited[] = {a, b, c, nullptr};
    const std::vector<std::string> env =
        kit::testing::child_environment({"QT_QPA_PLATFORM=xcb", "DISPLAY=:5"}, inherited);
    const std::vector<std::string> want = {"HOME=/root", "DISPLAYX=1", "QT_QPA_PLATFORM=xcb",
                                           "DISPLAY=:5"};
    EXPECT_EQ(env, want);
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

// Polls until the command prints something, up to ms (generous: a sanitizer build on a busy
// machine starts slowly, and a pass returns as soon as the window shows).
std::string wait_for(const std::string& cmd, int ms) {
    for (int t = 0; t < ms; t += 100) {
        std::string out = run(cmd);
        if (!out.empty()) return out;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

int field(const std::string& text, const std::string& name) {
    std::size_t at = text.find(name);
    return at == std::string::npos ? -99999 : std::atoi(text.c_str() + at + name.size());
}

class XSession : public ::testing::Test {
  protected:
    pid_t xvfb = -1, wm = -1, ide = -1;
    std::string display;
    std::unique_ptr<kit::testing::TempDir> tmp;
    std::string dir;

    void SetUp() override {
        for (const char* t : {"Xvfb", "openbox", "xdotool", "xwininfo", "import", "convert"})
            if (!on_path(t)) GTEST_SKIP() << t << " is missing";
        // a folder of its own (ctest runs the tests of this program side by side) with a short
        // path: the assembler's source path limit is not reached from a deep checkout
        tmp = std::make_unique<kit::testing::TempDir>("ide_xsession_");
        dir = tmp->str();
        // Xvfb picks a free display and writes its number into the pipe
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb = spawn_quiet({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                            "1600x1000x24", "-nolisten", "tcp"});
        ::close(fds[1]);
        char num[16] = {};
        ssize_t n = ::read(fds[0], num, sizeof num - 1);
        ::close(fds[0]);
        ASSERT_GT(n, 0) << "Xvfb did not start";
        display = ":" + std::to_string(std::atoi(num));
        wm = spawn_quiet({"openbox"}, {"DISPLAY=" + display});
        ASSERT_GT(wm, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    void TearDown() override {
        stop(ide);
        stop(wm);
        stop(xvfb);
    }
    std::string x(const std::string& cmd) { return run("DISPLAY=" + display + " " + cmd); }
};

TEST_F(XSession, FrameOnTheWorkAreaAndNoQuestionUnderTheSplash) {
    std::string src = dir + "/a.s12";
    kit::testing::write_file(src, "\tnop\n");
    kit::testing::write_file(dir + "/~a.s12~", "old\n");  // left by a killed session
    ide = spawn_quiet(
        {std::string(KIT_BINARY_DIR) + "/apps/br6_vu12", src},
        {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + dir, "HOME=" + dir});
    ASSERT_GT(ide, 0);
    // the leftover-backup question comes while the splash would still show
    std::string box = wait_for(
        "DISPLAY=" + display + " xdotool search --onlyvisible --name '^BRANT 6 for VU12$'", 30000);
    ASSERT_FALSE(box.empty()) << "no question box";
    EXPECT_TRUE(x("xdotool search --onlyvisible --name 'BR6VU12##SplashScreenClass'").empty())
        << "the splash still shows over the question";
    x("import -window root '" + kit::testing::shot_dir("br6_vu12") + "/x_question.png'");
    x("xdotool key Return");  // Yes, the default button

    std::string frame = wait_for(
        "DISPLAY=" + display + " xdotool search --onlyvisible --name '^Valdor BRANT 6'", 30000);
    ASSERT_FALSE(frame.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // the whole frame, decorations included, lies over the screen (openbox has no panel)
    std::string info = x("xwininfo -frame -id " + frame.substr(0, frame.find('\n')));
    int fx = field(info, "Absolute upper-left X:"), fy = field(info, "Absolute upper-left Y:");
    int fw = field(info, "Width:"), fh = field(info, "Height:");
    EXPECT_GE(fx, 0) << info;
    EXPECT_GE(fy, 0) << info;
    EXPECT_LE(fx + fw, 1600) << info;
    EXPECT_LE(fy + fh, 1000) << info;
    EXPECT_GE(fw, 1550) << info;
    EXPECT_GE(fh, 950) << info;
    x("import -window root '" + kit::testing::shot_dir("br6_vu12") + "/x_frame.png'");
    // Yes made a fresh backup of the file as it is, the old one kept under a name of its own
    EXPECT_EQ(kit::testing::read_file(dir + "/~a.s12~"), "\tnop\n");
    EXPECT_EQ(kit::testing::read_file(dir + "/~a.s12~1"), "old\n");
}

}  // namespace

namespace {

// The devices' windows are windows of the IDE's work area, not windows of their own that a
// window manager keeps above the IDE and its dialogs; the chosen setup comes back at the start.
TEST_F(XSession, DeviceWindowsLiveInTheWorkArea) {
    const std::string src = dir + "/c.s12";
    kit::testing::write_file(src,
                             "\torg $4000\nstart\tmovb #$55,$0400\nhere\tbra here\n"
                             "\torg $FFFE\n\tfdb start\n");
    fs::create_directories(dir + "/Valdor");
    fs::copy_file(std::string(KIT_BINARY_DIR) + "/config/targets/vu12_leds.hc12sim",
                  dir + "/vu12_leds.hc12sim");
    kit::testing::write_file(dir + "/Valdor/BRANT6_VU12.conf",
                             "[General]\nSimulator%20Target=" + dir + "/vu12_leds.hc12sim\n");
    ide = spawn_quiet(
        {std::string(KIT_BINARY_DIR) + "/apps/br6_vu12", src},
        {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + dir, "HOME=" + dir});
    ASSERT_GT(ide, 0);
    ASSERT_FALSE(
        wait_for("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Valdor BRANT 6'",
                 30000)
            .empty());
    // the splash goes, then Assemble writes c.s19 (waited for, not timed: a loaded machine is
    // slow); the frame is looked up afresh for each try, as its window may still be replaced
    wait_for("DISPLAY=" + display +
                 " xdotool search --onlyvisible --name 'BR6VU12##SplashScreenClass' >/dev/null "
                 "|| echo gone",
             30000);
    bool built = false;
    for (int attempt = 0; attempt < 6 && !built; ++attempt) {
        const std::string frame = x("xdotool search --onlyvisible --name '^Valdor BRANT 6'");
        if (frame.empty()) continue;
        x("xdotool windowactivate --sync " + frame.substr(0, frame.find('\n')) + " 2>/dev/null");
        if (attempt > 0) x("xdotool key Escape");  // a menu a lost key left open
        x("xdotool key alt+d a");                  // Assemble
        built = !wait_for("test -s '" + dir + "/c.s19' && echo built", 10000).empty();
    }
    ASSERT_TRUE(built) << "Assemble wrote no load file";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x("xdotool key alt+d s");  // Simulator: the Load File dialog offers c.s19
    ASSERT_FALSE(
        wait_for("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Load File$'", 20000)
            .empty());
    x("xdotool key Return");
    // the simulator window comes with the remembered setup's devices: the LED window's dark
    // panel shows in the work area
    const std::string shot = dir + "/x_devices.png";
    int dark = 0;
    for (int t = 0; t < 60 && dark <= 200; ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        x("import -window root " + shot);
        dark = std::atoi(run("convert '" + shot + "' txt: | grep -c '#282828'").c_str());
    }
    EXPECT_GT(dark, 200) << "no LED window in sight";
    EXPECT_TRUE(x("xdotool search --onlyvisible --name '^LED at'").empty())
        << "a device window is a window of its own";
    EXPECT_TRUE(x("xdotool search --onlyvisible --name '^DIPSWITCH at'").empty());
}

}  // namespace
