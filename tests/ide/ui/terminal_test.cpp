// The terminal against a "board" at the other end of a pseudo-terminal pair made by socat.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "gui_fixture.h"
#include "ide/ui/terminal_link.h"
#include "ide/ui/terminal_window.h"
#include "tests/support/pty.h"

namespace {

using Clock = std::chrono::steady_clock;

// socat with two linked ptys: `com` for the terminal, `board` for the test.
class PtyPair {
  public:
    explicit PtyPair(const std::string& dir) : com(dir + "/com1"), board(dir + "/board") {
        pid_ = ::fork();
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("socat", "socat", ("pty,rawer,link=" + com).c_str(),
                     ("pty,rawer,link=" + board).c_str(), nullptr);
            ::_exit(127);
        }
        for (int i = 0;
             i < 500 && !(std::filesystem::exists(com) && std::filesystem::exists(board)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fd_ = ::open(board.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    }
    ~PtyPair() { stop(); }
    bool ok() const { return fd_ >= 0; }
    void stop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // What arrived so far, each chunk with the time it was read.
    void poll() {
        char buf[4096];
        ssize_t n;
        while (fd_ >= 0 && (n = ::read(fd_, buf, sizeof buf)) > 0)
            for (ssize_t i = 0; i < n; ++i) got.push_back({buf[i], Clock::now()});
    }
    void send(const std::string& s) { (void)!::write(fd_, s.data(), s.size()); }
    std::string text() const {
        std::string t;
        for (auto& g : got) t += g.c;
        return t;
    }
    struct Byte {
        char c;
        Clock::time_point at;
    };
    std::vector<Byte> got;
    std::string com, board;

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

std::string run_text(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class TerminalTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // (a skip fails in CI, where every outside tool is installed)
        if (!have("socat")) GTEST_SKIP() << "socat is missing";
        pty = std::make_unique<PtyPair>(dir);
        ASSERT_TRUE(pty->ok());
        host = new ide::TerminalHost(*frame, settings);
        host->ports().set_device(0, pty->com);
    }
    void TearDown() override {
        pty.reset();
        GuiTest::TearDown();
    }
    // Spins the event loop until `done` or the time is over, reading the board meanwhile.
    template <class F>
    bool wait_for(F done, int ms = 5000) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            QTest::qWait(10);
            pty->poll();
            if (done()) return true;
        }
        return false;
    }
    ide::TerminalWindow* open_com1() {
        frame->on_command(ide::cmd::kCom1);
        for (QMdiSubWindow* s : frame->mdi()->subWindowList())
            if (auto* t = qobject_cast<ide::TerminalWindow*>(s->widget())) return t;
        return nullptr;
    }
    // COM1 with a load of 40 lines under way (for 400 ms), or null.
    ide::TerminalWindow* start_long_load() {
        ide::TerminalWindow* t = open_com1();
        if (t == nullptr) return nullptr;
        std::string body;
        for (int i = 0; i < 40; ++i) body += "S1051000CE0116\n";
        long_file = make("long.s19", body);
        t->on_command(ide::tcmd::kLoad, reinterpret_cast<std::intptr_t>(long_file.c_str()));
        QTest::qWait(400);
        return t;
    }
    std::string long_file;
    std::unique_ptr<PtyPair> pty;
    ide::TerminalHost* host = nullptr;
};

TEST_F(TerminalTest, OpensWithTheSettingsAndShowsWhatArrives) {
    host->refresh_menu();
    EXPECT_TRUE(frame->action(ide::cmd::kCom1)->isEnabled());
    EXPECT_EQ(frame->action(ide::cmd::kCom1)->text().toStdString(), "COM&1\t" + pty->com);
    ide::TerminalWindow* t = open_com1();
    ASSERT_NE(t, nullptr) << dialogs.asked.size();
    EXPECT_EQ(t->windowTitle().toStdString(), "(COM1:9600,N,8,1)");
    const std::string stty = run_text("stty -F " + pty->com + " -a");
    EXPECT_NE(stty.find("speed 9600 baud"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" cs8"), std::string::npos) << stty;
    EXPECT_NE(stty.find("-parenb"), std::string::npos) << stty;
    EXPECT_NE(stty.find("-cstopb"), std::string::npos) << stty;

    // Xon/Xoff on both ways: the terminal's start and stop characters are $12 and $10
    ide::SetupSerialRecord chosen;
    t->setup_dialog = [&](ide::SetupSerialRecord& r) {
        r.block.baud = 19200;
        r.block.handshake = ide::kXonXoffOut | ide::kXonXoffIn;
        chosen = r;
        return true;
    };
    t->on_command(ide::tcmd::kSetup);
    EXPECT_EQ(t->windowTitle().toStdString(), "(COM1:19200,N,8,1)");
    const std::string stty2 = run_text("stty -F " + pty->com + " -a");
    EXPECT_NE(stty2.find("speed 19200 baud"), std::string::npos) << stty2;
    EXPECT_NE(stty2.find("start = ^R"), std::string::npos) << stty2;
    EXPECT_NE(stty2.find("stop = ^P"), std::string::npos) << stty2;
    EXPECT_NE(stty2.find(" ixon"), std::string::npos) << stty2;
    EXPECT_NE(stty2.find(" ixoff"), std::string::npos) << stty2;
    // one way only: the other switch stays off
    t->setup_dialog = [&](ide::SetupSerialRecord& r) {
        r.block.handshake = ide::kXonXoffIn | ide::kHandshakeCts;
        return true;
    };
    t->on_command(ide::tcmd::kSetup);
    const std::string stty3 = run_text("stty -F " + pty->com + " -a");
    EXPECT_NE(stty3.find("-ixon"), std::string::npos) << stty3;
    EXPECT_NE(stty3.find(" ixoff"), std::string::npos) << stty3;
    EXPECT_NE(stty3.find(" crtscts"), std::string::npos) << stty3;
    t->setup_dialog = [&](ide::SetupSerialRecord& r) {
        r.block = chosen.block;
        return true;
    };
    t->on_command(ide::tcmd::kSetup);

    pty->send("Monitor ready\r> ");
    EXPECT_TRUE(wait_for([&] { return t->screen().row_text(1).rfind("> ", 0) == 0; }));
    EXPECT_EQ(t->screen().row_text(0).substr(0, 13), "Monitor ready")
        << t->screen().cursor_line() << " " << t->screen().cursor_col() << " ["
        << t->screen().row_text(1) << "]";

    t->setFocus();
    QTest::keyClicks(t, "md 1000");
    QTest::keyClick(t, Qt::Key_Return);
    EXPECT_TRUE(wait_for([&] { return pty->text() == "md 1000\r"; })) << pty->text();
    frame->grab().save(QString::fromStdString(dir + "/terminal.png"));

    // one window per port; the port is busy for everyone else meanwhile
    EXPECT_EQ(open_com1(), t);
    EXPECT_FALSE(QSerialPort(QString::fromStdString(pty->com)).open(QIODevice::ReadWrite));
}

TEST_F(TerminalTest, LoadSendsTheCommandThenPacedLinesUpToSX) {
    ide::TerminalWindow* t = open_com1();
    ASSERT_NE(t, nullptr);
    const std::string lines[] = {"S00600004844521B\n", "S1051000CE0116\n", "S9031000EC\n"};
    const std::string file =
        make("prog.s19", lines[0] + lines[1] + lines[2] + "SX: debug line\nS1051234560000\n");
    const auto t0 = Clock::now();
    t->on_command(ide::tcmd::kLoad, reinterpret_cast<std::intptr_t>(file.c_str()));
    EXPECT_TRUE(t->loading());
    dialogs.box_answers.push_back(plat::kAnswerNo);
    EXPECT_FALSE(t->query_close());  // No: the load goes on
    EXPECT_EQ(dialogs.asked.back().text,
              "A load to the target is running. Stop it and close the terminal?");
    EXPECT_TRUE(t->loading());
    ASSERT_TRUE(wait_for([&] { return !t->loading(); }));
    EXPECT_TRUE(wait_for([&] {
        return pty->text().size() >= 2 + lines[0].size() + lines[1].size() + lines[2].size();
    })) << pty->text();
    EXPECT_EQ(pty->text(), "l\n" + lines[0] + lines[1] + lines[2]);
    // the first line after the command's pause, then one line every 100 ms or so; measured
    // from the start, since a late reader sees lines bunched but never early
    auto at_line = [&](size_t k) {
        size_t pos = 2;
        for (size_t i = 0; i < k; ++i) pos += lines[i].size();
        return pty->got[pos].at;
    };
    using ms = std::chrono::milliseconds;
    EXPECT_GE(std::chrono::duration_cast<ms>(at_line(0) - t0).count(), 250);
    EXPECT_GE(std::chrono::duration_cast<ms>(at_line(2) - t0).count(), 250 + 2 * 80);

    // Stop during a load sends 0x04 and no further line
    pty->got.clear();
    t->on_command(ide::tcmd::kLoad, reinterpret_cast<std::intptr_t>(file.c_str()));
    QTest::qWait(20);
    t->on_command(ide::tcmd::kStopLoad);
    EXPECT_FALSE(t->loading());
    wait_for([] { return false; }, 600);
    EXPECT_EQ(pty->text(), std::string("l\n\x04"));
}

// The window's own close button during a load: asked, and Yes stops the load with 0x04 before
// the window goes.
TEST_F(TerminalTest, CloseButtonDuringALoadAsksStopsThenCloses) {
    ide::TerminalWindow* t = start_long_load();
    ASSERT_NE(t, nullptr);
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* s : frame->mdi()->subWindowList())
        if (s->widget() == t) sub = s;
    ASSERT_NE(sub, nullptr);
    QPointer<ide::TerminalWindow> alive = t;
    dialogs.box_answers = {plat::kAnswerNo, plat::kAnswerYes};
    sub->close();
    QApplication::processEvents();
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(t->loading());
    sub->close();
    QApplication::processEvents();
    EXPECT_TRUE(wait_for([&] { return alive.isNull(); }, 2000));
    EXPECT_TRUE(wait_for([&] { return pty->text().find('\x04') != std::string::npos; }, 2000))
        << pty->text();
    EXPECT_NE(frame->status_text().toStdString(), "Loading to target");
}

// Start Logging writes beside the user's files, not where the program lies.
TEST_F(TerminalTest, LogGoesToTheUsersFolder) {
    ide::TerminalWindow* t = open_com1();
    ASSERT_NE(t, nullptr);
    frame->paths().dialog_dir = dir;
    t->on_command(ide::tcmd::kStartLog);
    EXPECT_EQ(t->log_path(), dir + "/logfile.log");
    pty->send("hello");
    wait_for([] { return false; }, 300);
    t->on_command(ide::tcmd::kStopLog);
    EXPECT_TRUE(std::filesystem::exists(dir + "/logfile.log"));
}

TEST_F(TerminalTest, UnpluggingDuringALoadEndsIt) {
    ide::TerminalWindow* t = start_long_load();
    ASSERT_NE(t, nullptr);
    pty->stop();  // the board goes away
    EXPECT_TRUE(wait_for([&] { return !t->loading(); }, 8000));
    EXPECT_LT(t->lines_sent(), 40);
    // Reload on the lost port names the port, not the file that is there
    dialogs.asked.clear();
    t->on_command(ide::tcmd::kReload);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().text, "Can't load " + long_file + ": the serial port COM1 (" +
                                             pty->com +
                                             ") is closed; close this terminal and open it again");
    EXPECT_TRUE(t->query_close());
}

TEST_F(TerminalTest, BootstrapSendsTheImageThatSrecordCuts) {
    if (!have("srec_cat")) GTEST_SKIP() << "srec_cat is missing";
    ide::TerminalWindow* t = open_com1();
    ASSERT_NE(t, nullptr);
    // records around the offset 0x0F80, 0x40 bytes wanted
    std::string data;
    int sum = 0x33 + 0x0F + 0x70;
    for (int i = 0; i < 0x30; ++i) {
        data += kit::format("%2.2X", (i * 7 + 3) & 0xFF);
        sum += (i * 7 + 3) & 0xFF;
    }
    const std::string boot =
        make("boot.s19",
             "S0030000FC\nS1330F70" + data + kit::format("%2.2X", ~sum & 0xFF) + "\nS9030000FC\n");
    const std::string exp = dir + "/exp.bin";
    ASSERT_EQ(std::system(("srec_cat " + boot +
                           " -crop 0x0F80 0x0FC0 -offset -0x0F80 -fill 0x00 0 0x40 -o " + exp +
                           " -binary 2>/dev/null")
                              .c_str()),
              0);
    const std::string expected = read_file(exp);
    ASSERT_EQ(expected.size(), 0x40u);

    t->bootstrap_options.boot_path = boot;
    t->bootstrap_options.offset = 0x0F80;
    t->bootstrap_options.binary_size = 0x40;
    dialogs.box_answers = {plat::kAnswerYes, plat::kAnswerOk};  // omitted bytes: go on; prepare
    int result = 0;
    bool done = false;
    t->start_bootstrap(
        [&](int r) {
            result = r;
            done = true;
        },
        {});
    ASSERT_TRUE(wait_for([&] { return done; }, 15000));
    EXPECT_EQ(result, ide::kBootDeclined);  // 256: no application phase
    EXPECT_EQ(pty->text(), expected);
    EXPECT_NE(dialogs.asked[dialogs.asked.size() - 2].text.find("omitted due to offset"),
              std::string::npos);
}

}  // namespace

namespace {

using PortMapTest = GuiTest;

// The serial settings dialog says at once what this system does instead of a setting it lacks.
TEST_F(PortMapTest, SerialSetupSaysWhatLinuxCannotDo) {
    ide::SetupSerialRecord rec;
    rec.caption = "Terminal Preferences";
    rec.block.line_modes = 1 | 1 << 2;
    ide::SetupSerialDialog d(rec);
    EXPECT_TRUE(d.limits()->text().isEmpty());
    for (QCheckBox* c : d.findChildren<QCheckBox*>())
        if (c->text() == "Enable DSR") c->setChecked(true);
    EXPECT_EQ(d.limits()->text().toStdString(),
              "On this system: DSR flow control is not available: ignored.");
    d.show();
    QApplication::processEvents();
    d.grab().save(QString::fromStdString(dir + "/serial_setup.png"));
}

// With no port that opens, the map is still in the Terminal menu; each greyed port says why in
// the words of the map, and a device typed into the map says at once what it allows.
TEST_F(PortMapTest, ReachableWithNoPortAndGreyedPortsSayWhy) {
    kit::testing::Pty held, spare;
    ASSERT_TRUE(held.ok() && spare.ok());
    QSerialPort other(QString::fromStdString(held.path));  // another program's terminal
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    auto* host = new ide::TerminalHost(*frame, settings);
    host->ports().set_dev_dir(dir);  // no serial devices of this machine
    const struct {
        std::string device;
        std::string why;
    } cases[] = {
        {dir + "/ttyGone", "missing"},
        {make("notatty", ""), "not a serial device"},
        {"/dev/null", "not a serial device"},  // a device, but not a terminal
        {held.path, "busy"},
        {"", "not mapped"},
    };
    for (int i = 0; i < 5; ++i) host->ports().set_device(i, cases[i].device);
    host->refresh_menu();
    for (int i = 0; i < 5; ++i) {
        QAction* com = frame->action(ide::cmd::kCom1 + i);
        EXPECT_FALSE(com->isEnabled()) << i;
        const std::string name = kit::format("COM&%d", i + 1);
        EXPECT_EQ(com->text().toStdString(),
                  (cases[i].device.empty() ? name : name + "\t" + cases[i].device) + " (" +
                      cases[i].why + ")");
    }
    QAction* map = frame->action(ide::cmd::kPortMap);
    ASSERT_NE(map, nullptr);
    frame->ide_update_menus();
    EXPECT_TRUE(map->isEnabled());

    // the map says the same; OK keeps an edited device
    bool shown = false;
    host->port_map_script = [&](ide::PortMapDialog& d) {
        shown = true;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(d.state(i)->text().toStdString(), cases[i].why) << i;
        d.device(0)->setText(QString::fromStdString(spare.path));
        EXPECT_EQ(d.state(0)->text().toStdString(), "can be opened");
        d.grab().save(QString::fromStdString(dir + "/portmap.png"));
        d.accept();
    };
    map->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(host->ports().device(0), spare.path);
    EXPECT_EQ(settings.values["Port1"], spare.path);
    EXPECT_TRUE(frame->action(ide::cmd::kCom1)->isEnabled());
    other.close();
    host->refresh_menu();
    EXPECT_TRUE(frame->action(ide::cmd::kCom1 + 3)->isEnabled());
}

}  // namespace
