// The terminal session without a window: a fake line and a fake view that records what the
// session asks of the window, including the pacing timers it starts.
#include "ide/terminal_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

using namespace ide;

// A serial port held in memory. What the session writes piles up in sent, what a test puts in
// incoming is handed back by read, and the flags make single calls fail. The fake does not close
// itself when a write fails, so a port found closed afterwards was closed by the session.
struct FakeLine final : TerminalPort {
    bool open = true;
    bool fail_writes = false;
    bool refuse_state = false;
    std::string sent, incoming;
    int applied = 0, drained = 0;
    bool is_open() const override { return open; }
    bool apply(const CommSettings&) override {
        ++applied;
        // A refused setting is still counted: applied counts the attempts, not the successes.
        return !refuse_state;
    }
    bool write(const std::string& bytes) override {
        // A failing write leaves sent as it was, so sent holds just the bytes that really went
        // out.
        if (fail_writes) return false;
        sent += bytes;
        return true;
    }
    std::string read(size_t max) override {
        // At most max bytes leave incoming, and erase removes exactly as many as were returned.
        // Once incoming is empty the result is an empty string, which stands for a quiet line.
        std::string got = incoming.substr(0, max);
        incoming.erase(0, got.size());
        return got;
    }
    std::string error() const override { return "gone"; }
    void close() override { open = false; }
    void drain() override { ++drained; }
};

// Records what the session asks of its window and answers from fields the test sets beforehand. No
// timer ever fires by itself: a start call just stores the pause, and the test plays the timer by
// calling load_next or boot_next.
struct FakeView final : TerminalView {
    std::vector<std::string> errors, warnings, questions, printed;
    bool answer = true;
    std::string chosen;  // empty: the file dialog is cancelled
    std::string folder;
    int load_timer = -1;  // the pending pause, -1 none
    int boot_timer = -1;
    int progress = -1;
    bool progress_open = false;
    int closes = 0, bootstrap_dialogs = 0;
    std::string status_text = "ready";
    // Declines by default, so a test that wants its settings taken must put in a handler that
    // returns true.
    std::function<bool(SetupSerialRecord&)> setup = [](SetupSerialRecord&) { return false; };

    void error_box(const std::string& t) override { errors.push_back(t); }
    bool ask(const std::string& t) override {
        questions.push_back(t);
        return answer;
    }
    void warn(const std::string& t) override { warnings.push_back(t); }
    // Goes through ask, so questions of the bootstrap land in the same list and get the same
    // answer.
    bool boot_ask(const std::string& t) override { return ask(t); }
    void boot_message(const std::string&) override {}
    // An empty text puts the resting text back; the tests see the end of a load as "ready".
    void status(const std::string& t) override { status_text = t.empty() ? "ready" : t; }
    void output(const std::string& t) override { printed.push_back(t); }
    std::string user_folder() override { return folder; }
    std::string held;  // what open_elsewhere answers
    std::string open_elsewhere(const std::string&) override { return held; }
    bool choose_load_file(std::string& path) override {
        // The path is overwritten even when the dialog counts as cancelled; the return value alone
        // tells whether it may be used.
        path = chosen;
        return !chosen.empty();
    }
    bool setup_dialog(SetupSerialRecord& r) override { return setup(r); }
    void bootstrap_dialog() override { ++bootstrap_dialogs; }
    void close_window() override { ++closes; }
    void device_changed(int, const std::string&) override {}
    void repaint() override {}
    void title_changed() override {}
    void load_started(int) override { progress_open = true; }
    void load_progress(int sent) override { progress = sent; }
    void load_finished() override { progress_open = false; }
    void start_load_timer(int ms) override { load_timer = ms; }
    void stop_load_timer() override { load_timer = -1; }
    void start_boot_timer(int ms) override { boot_timer = ms; }
};

// Gives each test a started session on a fake line and a fake view, with a temporary folder as the
// user's folder. The session works on these same objects, so a test changes the line or the view
// in the middle of a run and the session meets the change at its next call.
class TermSession : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the session exists, because the log file is created in this folder.
        view.folder = tmp_.str();
        session = std::make_unique<TerminalSession>(settings, 0, "/dev/ttyFake", line, view);
        ASSERT_TRUE(session->start());
    }
    // The session goes first, while the line and the view it works with are still there.
    void TearDown() override { session.reset(); }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = (tmp_.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Runs the load timer until the session stops asking for it; returns the pauses seen.
    std::vector<int> run_load() {
        std::vector<int> pauses;
        // The cap of 100 ends the loop if a faulty session asks for a new pause for ever; the
        // pauses returned then show it.
        while (view.load_timer >= 0 && pauses.size() < 100) {
            pauses.push_back(view.load_timer);
            // The pause is used up before load_next runs, as with a timer that fires once. If
            // load_next does not ask again, the value stays -1 and the loop ends.
            view.load_timer = -1;
            session->load_next();
        }
        return pauses;
    }
    bool load(const std::string& path) {
        // The path travels as a pointer inside the integer argument, so the string must live until
        // on_command returns.
        return session->on_command(tcmd::kLoad, reinterpret_cast<std::intptr_t>(path.c_str()));
    }

    // Declared first and therefore destroyed last, after the session that may still hold a log
    // file in it.
    kit::testing::TempDir tmp_{"term_session_"};
    TerminalSettings settings;
    FakeLine line;
    FakeView view;
    std::unique_ptr<TerminalSession> session;
};

TEST_F(TermSession, LoadSendsTheCommandThenEachLineBetweenPausesUpToTheDebugLines) {
    // The setting holds a backslash and an r as two characters; the session turns them into one
    // carriage return, as the sent bytes below show.
    session->window_settings().load_com = "load\\r";
    // One line ends with CR LF and the others with LF, and the SX line stands before the S9 line,
    // so the S9 line must never be sent.
    const std::string s19 = file("a.s19", "S1130000AA\r\nS1130010BB\nSX debug\nS9030000FC\n");
    load(s19);
    EXPECT_TRUE(session->loading());
    EXPECT_EQ(line.sent, "load\r");
    EXPECT_EQ(view.status_text, "Loading to target");
    EXPECT_FALSE(session->takes_keys());
    const std::vector<int> pauses = run_load();
    // The first pause follows the load command, the next two follow one sent line each. The third
    // firing meets the SX line, ends the load and asks for no further pause, hence three pauses
    // for two lines.
    EXPECT_EQ(pauses, (std::vector<int>{kLoadStartMs + kLoadLinePauseMs, 2 * kLoadLinePauseMs,
                                        2 * kLoadLinePauseMs}));
    // The CR LF of the first line goes out as a single LF, and nothing from the SX line on is
    // sent.
    EXPECT_EQ(line.sent, "load\rS1130000AA\nS1130010BB\n");
    EXPECT_FALSE(session->loading());
    // The load command is not counted, and neither is the SX line.
    EXPECT_EQ(session->lines_sent(), 2);
    EXPECT_EQ(view.progress, 2);
    EXPECT_FALSE(view.progress_open);
    EXPECT_EQ(view.status_text, "ready");
    EXPECT_TRUE(view.errors.empty());

    // Reload sends the same file again
    line.sent.clear();
    session->on_command(tcmd::kReload);
    run_load();
    EXPECT_EQ(line.sent, "load\rS1130000AA\nS1130010BB\n");
}

TEST_F(TermSession, StopLoadSendsTheEndByteAndNoMoreLines) {
    load(file("a.s19", "S1\nS2\nS3\n"));
    // Called directly in place of the timer, so the load is stopped with two lines still to go.
    session->load_next();  // first line
    line.sent.clear();
    session->on_command(tcmd::kStopLoad);
    // The buffer was cleared just before, so this also proves that no further line went out with
    // the end byte.
    EXPECT_EQ(line.sent, std::string(1, '\x04'));
    EXPECT_FALSE(session->loading());
    EXPECT_EQ(view.load_timer, -1);
    session->load_next();  // a timer already due does nothing
    EXPECT_EQ(line.sent, std::string(1, '\x04'));
}

TEST_F(TermSession, CloseDuringALoadAsksAndStopsTheBoardFirst) {
    load(file("a.s19", "S1\nS2\n"));
    view.answer = false;
    EXPECT_FALSE(session->query_close());
    EXPECT_TRUE(session->loading());
    // Answering no must leave the board alone: the end byte may not go out before the question is
    // answered.
    EXPECT_EQ(line.sent.find('\x04'), std::string::npos);

    view.answer = true;
    EXPECT_TRUE(session->query_close());
    EXPECT_FALSE(session->loading());
    EXPECT_EQ(line.sent.back(), '\x04');
    // The window may close at once after this, so the end byte is drained out of the port first.
    EXPECT_EQ(line.drained, 1);
    EXPECT_EQ(view.questions.size(), 2u);

    EXPECT_TRUE(session->query_close());  // idle: no question
    EXPECT_EQ(view.questions.size(), 2u);
}

TEST_F(TermSession, LoadFailuresSayWhy) {
    struct Case {
        const char* name;
        bool missing_file;
        bool line_closed;
        bool fail_writes;
        const char* error_start;
    };
    // One fault for each case, with the beginning of the one message it must give.
    const Case cases[] = {
        {"missing file", true, false, false, "Can't open (load): "},
        {"line closed", false, true, false, "Can't load "},
        {"write fails", false, false, true, "Can't write to the serial port: gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.errors.clear();
        line.open = !c.line_closed;
        line.fail_writes = c.fail_writes;
        const std::string path =
            c.missing_file ? (tmp_.path() / "none.s19").string() : file("a.s19", "S1\n");
        load(path);
        // A failure may come at the start or at the first line; running the timer covers both, and
        // does nothing if no pause is pending.
        run_load();
        EXPECT_FALSE(session->loading());
        // Exactly one box: a failure must not be reported again on the way out of the load.
        ASSERT_EQ(view.errors.size(), 1u);
        // rfind with position 0 can match only at the beginning, so this is a test for a prefix;
        // the rest of the text, such as the path, is left open.
        EXPECT_EQ(view.errors[0].rfind(c.error_start, 0), 0u) << view.errors[0];
        EXPECT_EQ(view.status_text, "ready");
        line.open = true;
        line.fail_writes = false;
    }
}

TEST_F(TermSession, ContextMenuFollowsTheState) {
    auto ids = [&] {
        std::vector<int> v;
        for (const TerminalMenuItem& i : session->context_menu()) v.push_back(i.id);
        return v;
    };
    // Entries with id 0 stand between the groups of commands. Without a loaded file there is no
    // Reload.
    EXPECT_EQ(ids(),
              (std::vector<int>{tcmd::kLoad, 0, tcmd::kStartLog, tcmd::kSetup, tcmd::kBootstrap}));
    session->on_command(tcmd::kStartLog);
    // Start and stop of the log share one place in the menu, here the third entry.
    EXPECT_EQ(ids()[2], tcmd::kStopLog);
    session->on_command(tcmd::kStopLog);

    const std::string path = file("a.s19", "S1\n");
    load(path);
    EXPECT_EQ(ids(), std::vector<int>{tcmd::kStopLoad});
    run_load();
    // A finished load puts Reload first, in a group of its own, since there is now a file to send
    // again.
    EXPECT_EQ(ids(), (std::vector<int>{tcmd::kReload, 0, tcmd::kLoad, 0, tcmd::kStartLog,
                                       tcmd::kSetup, tcmd::kBootstrap}));
    EXPECT_EQ(session->context_menu()[0].text.rfind("Reload ( ", 0), 0u);
}

TEST_F(TermSession, CommandsWhileLoadingOrIdle) {
    // Load New and Reload do nothing during a load; without a chosen file Load New does nothing
    view.chosen.clear();
    // Without a path in the argument the command asks the view for a file, and an empty chosen
    // makes that a cancelled dialog.
    session->on_command(tcmd::kLoad);
    EXPECT_FALSE(session->loading());
    session->on_command(tcmd::kReload);  // no file loaded yet
    EXPECT_FALSE(session->loading());

    view.chosen = file("a.s19", "S1\nS2\n");
    session->on_command(tcmd::kLoad);
    EXPECT_TRUE(session->loading());
    // Whatever the start of the load has sent is dropped here, so a byte found below can only come
    // from the two refused commands.
    line.sent.clear();
    session->on_command(tcmd::kLoad);
    session->on_command(tcmd::kReload);
    EXPECT_EQ(session->lines_sent(), 0);
    EXPECT_TRUE(line.sent.empty());
    session->on_command(tcmd::kStopLoad);

    session->on_command(tcmd::kBackColour, 0x123456);
    EXPECT_EQ(session->window_settings().back_col, 0x123456);
    session->on_command(tcmd::kClose);
    session->on_command(tcmd::kBootstrap);
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(view.bootstrap_dialogs, 1);
    // False tells the caller that the command is not one the session handles.
    EXPECT_FALSE(session->on_command(12345));
}

TEST_F(TermSession, LogTakesAllButCarriageReturns) {
    session->on_command(tcmd::kStartLog);
    EXPECT_EQ(session->log_path(), view.folder + "/logfile.log");
    EXPECT_TRUE(session->logging());
    line.incoming = "ab\r\ncd";
    // True while bytes came in, false once the line had nothing: the second call finds incoming
    // empty.
    EXPECT_TRUE(session->receive());
    EXPECT_FALSE(session->receive());
    // Logging ends before the file is read back, so the bytes received up to here must be in it
    // and later ones must not.
    session->on_command(tcmd::kStopLog);
    line.incoming = "not logged";
    session->receive();
    std::ifstream in(session->log_path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ab\ncd");
    EXPECT_EQ(session->screen().row_text(0).substr(0, 2), "ab");

    // A folder that does not exist makes the creation fail; the session reports it and stays
    // without a log.
    view.folder = (tmp_.path() / "no" / "such").string();
    session->on_command(tcmd::kStartLog);
    EXPECT_FALSE(session->logging());
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].rfind("Cannot create logfile '", 0), 0u);
}

// The log never replaces the file this terminal loads or a file an editor window holds, and a
// FIFO of its name without a reader fails at once.
TEST_F(TermSession, LogNeverReplacesAFileInUse) {
    const std::string log = view.folder + "/logfile.log";
    std::ofstream(log) << "S9030000FC\n";
    view.held = log;
    session->on_command(tcmd::kStartLog);
    EXPECT_FALSE(session->logging());
    view.held.clear();
    ASSERT_TRUE(session->term_load_file(log));
    // Stopping the load does not forget the file: last_file still names it, and Reload could read
    // it again, so the log must keep off it.
    session->on_command(tcmd::kStopLoad);
    ASSERT_EQ(session->last_file(), log);
    session->on_command(tcmd::kStartLog);
    EXPECT_FALSE(session->logging());
    ASSERT_EQ(view.errors.size(), 2u);
    for (const std::string& e : view.errors)
        EXPECT_NE(e.find("which is in use"), std::string::npos) << e;
    // Both refusals must come before the file is opened for writing, as opening it would already
    // have emptied it.
    std::ifstream in(log, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "S9030000FC\n");

    const std::string other = (tmp_.path() / "fifo").string();
    std::filesystem::create_directories(other);
    view.folder = other;
    // A plain open for writing waits on a FIFO until a reader comes, which would hang the program
    // here.
    ASSERT_EQ(::mkfifo((other + "/logfile.log").c_str(), 0666), 0);
    session->on_command(tcmd::kStartLog);
    EXPECT_FALSE(session->logging());
    EXPECT_EQ(view.errors.size(), 3u);
    EXPECT_TRUE(std::filesystem::is_fifo(other + "/logfile.log"));
}

TEST_F(TermSession, SetupAppliesOnlyWhenAcceptedButTakesTheColoursAlways) {
    // Starting the session may have applied settings already, so the count is compared with this
    // value and not with zero.
    const int applied = line.applied;
    // The record is changed although the dialog is declined: the colours are kept, the baud rate
    // is thrown away and the port is not touched.
    view.setup = [](SetupSerialRecord& r) {
        r.block.baud = 19200;
        r.look.back_col = 0x00FF00;
        return false;
    };
    session->on_command(tcmd::kSetup);
    EXPECT_EQ(session->window_settings().back_col, 0x00FF00);
    EXPECT_NE(session->window_settings().blocks[kBlockTerminal].baud, 19200);
    EXPECT_EQ(line.applied, applied);

    view.setup = [](SetupSerialRecord& r) {
        r.block.baud = 19200;
        r.block.parity = 9;  // out of range: set as none
        return true;
    };
    session->on_command(tcmd::kSetup);
    EXPECT_EQ(session->window_settings().blocks[kBlockTerminal].baud, 19200);
    EXPECT_EQ(session->window_settings().blocks[kBlockTerminal].parity, 0);
    // One accepted dialog applies the settings once.
    EXPECT_EQ(line.applied, applied + 1);
    EXPECT_NE(session->title().find("19200"), std::string::npos);
}

TEST_F(TermSession, LostLineEndsTheLoadAndTellsTheOutput) {
    load(file("a.s19", "S1\nS2\n"));
    line.fail_writes = true;
    // The load itself has not failed here: the failing key write alone must end it and close the
    // port.
    session->send_bytes("x");  // a key's write fails: the line is gone
    EXPECT_FALSE(line.open);
    EXPECT_FALSE(session->loading());
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0], "The serial port was lost during the load: gone");
    ASSERT_EQ(view.printed.size(), 1u);
    // The session was made with number 0 and calls itself COM1, so the name counts from 1.
    EXPECT_EQ(view.printed[0], "COM1: the serial port was lost: gone\n");
    EXPECT_FALSE(session->takes_keys());
}

TEST_F(TermSession, BootstrapRunsOnTheBootTimerAndNotDuringALoad) {
    BootstrapOptions o;
    // The count byte 07 covers two address bytes, four data bytes and the checksum. The sum
    // 07+00+00+A1+B2+C3+D4 is 2F1, and the complement of its low byte F1 is 0E.
    o.boot_path = file("boot.s19", "S1070000A1B2C3D40E\n");
    // Matches the four data bytes of the record above.
    o.binary_size = 4;
    int result = 1;
    int steps = 0;
    session->start_bootstrap(o, [&](int r) { result = r; }, {});
    EXPECT_TRUE(session->bootstrapping());
    EXPECT_FALSE(session->query_close());  // no question: it cannot be stopped from here
    EXPECT_EQ(view.warnings, std::vector<std::string>{"Download in progress, can't quit now"});
    // Plays the boot timer as run_load plays the load timer: the pause is used up first, and the
    // step count stops an endless run.
    while (view.boot_timer >= 0 && steps < 100) {
        view.boot_timer = -1;
        session->boot_next();
        ++steps;
    }
    EXPECT_FALSE(session->bootstrapping());
    EXPECT_EQ(result, kBootDeclined);  // what a run without an application ends with
    // The S-record is decoded before sending: the line gets the four data bytes, without address
    // or checksum.
    EXPECT_EQ(line.sent, "\xA1\xB2\xC3\xD4");

    // a load running keeps the bootstrap from starting
    load(file("a.s19", "S1\n"));
    result = 1;
    // Cleared so that a pause asked for by the refused start would show.
    view.boot_timer = -1;
    session->start_bootstrap(o, [&](int r) { result = r; }, {});
    EXPECT_FALSE(session->bootstrapping());
    EXPECT_EQ(view.boot_timer, -1);
}

// Made without the fixture, whose SetUp requires a start that succeeds.
TEST(TermSessionStart, RefusedSettingsCloseTheLine) {
    TerminalSettings settings;
    FakeLine line;
    line.refuse_state = true;
    FakeView view;
    TerminalSession s(settings, 2, "/dev/ttyFake", line, view);
    EXPECT_FALSE(s.start());
    EXPECT_FALSE(line.open);
    // The reason comes first, then the summary, and the port is not left open behind a session
    // that never ran.
    EXPECT_EQ(view.errors, (std::vector<std::string>{"Can't set comm state",
                                                     "Can't set serial port parameters"}));
}

}  // namespace
