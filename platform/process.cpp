/*
 * Runs a child process to its end while the caller's event loop keeps turning, and sends the
 * child's output to a sink as it arrives. A tool name is first resolved to a path, quoted into a
 * command line and split again into words, then spawned with a pipe on its standard output and
 * error. One loop then reaps the child, passes on stop requests, reads the pipe and calls the pump
 * hook. The runner's busy flag spans that loop, so a call made from inside the pump is refused
 * instead of nested.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "util/cmdline.h"
#include "util/data_dir.h"

extern char** environ;

namespace plat {

std::vector<std::string> split_command_line(std::string_view text) {
    return kit::split_command_line(text);
}

namespace {

void say(ProcessRunner& r, std::string_view text) {
    if (r.output) r.output->print(text);
}

// Reports through the output sink, not the status bar. With ENOENT and a program called foo the
// line ends in: No such file or directory ('foo').
void fail_to_start(ProcessRunner& r, int err, const std::string& program) {
    say(r, "\nFailed to create process, system message is: ");
    say(r, std::strerror(err));
    say(r, " ('" + program + "')\n");
}

// Owns one descriptor and closes it on every way out of the scope. close_now resets it to -1, so
// the destructor does not close the same number twice.
struct Fd {
    int fd = -1;
    ~Fd() { close_now(); }
    void close_now() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

using Clock = std::chrono::steady_clock;

}  // namespace

// Blocks until the child has been reaped. A negative result means that nothing ran, as the loop
// ends only with a child that exited or was killed by a signal.
int ide_run_piped(ProcessRunner& r, const char* app_name, std::string_view command_line,
                  const std::string& work_dir) {
    if (r.busy_) {
        if (r.status) r.status("A tool is already running");
        return -1;
    }
    std::vector<std::string> args = split_command_line(command_line);
    std::string program = app_name ? std::string(app_name) : (args.empty() ? "" : args[0]);
    // An app_name with an empty command line still needs an argv[0], so the program name fills it.
    if (args.empty()) args.push_back(program);
    if (program.empty()) {
        fail_to_start(r, ENOENT, program);
        return -1;
    }

    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child, which gets only the copies
    // made by the dup2 actions below.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        if (r.status) r.status("Can't create Pipe 1");
        return -1;
    }
    Fd rd{fds[0]}, wr{fds[1]};
    ::fcntl(rd.fd, F_SETFL, ::fcntl(rd.fd, F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    // The child carries out these actions in the order added. Input comes from /dev/null, so a
    // tool that reads it sees end of file instead of waiting. Output and error share one pipe,
    // which keeps their text in the order written.
    if (!work_dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, work_dir.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, wr.fd, 1);
    posix_spawn_file_actions_adddup2(&fa, wr.fd, 2);
    // Own process group, so a stop reaches what the child started as well.
    posix_spawnattr_setpgroup(&attr, 0);
    // An ignored signal stays ignored across exec. Resetting these three lets the child end on a
    // broken pipe or a stop request even if this program ignores them.
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    sigaddset(&def, SIGTERM);
    sigaddset(&def, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &def);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    // The pointers lead into the strings of args, so args must stay unchanged until the spawn has
    // returned. The extra slot is for the closing null.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // A given app_name is used as a path as it stands, while a name taken from the command line is
    // searched on PATH when it holds no slash.
    int err = app_name ? posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ)
                       : posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // As long as this process holds the write end, the pipe can never report end of file.
    wr.close_now();
    if (err != 0) {
        fail_to_start(r, err, program);
        return -1;
    }

    r.busy_ = true;
    // Clears a stop that was requested while nothing ran, so it cannot end the new child.
    r.stop_.store(false);
    bool exited = false, eof = false, term_sent = false, kill_sent = false;
    int wstatus = 0;
    Clock::time_point term_at{};
    char buf[kRunChunk + 1];
    for (;;) {
        if (!exited && ::waitpid(pid, &wstatus, WNOHANG) == pid) exited = true;
        // Signals go out only while the child is not yet reaped, because its number could belong
        // to another process afterwards. SIGTERM is sent once, and SIGKILL once when the grace
        // time has passed.
        if (!exited && r.stop_.load()) {
            if (!term_sent) {
                ::kill(-pid, SIGTERM);
                term_sent = true;
                term_at = Clock::now();
            } else if (!kill_sent &&
                       Clock::now() - term_at >= std::chrono::milliseconds(r.stop_grace_ms)) {
                ::kill(-pid, SIGKILL);
                kill_sent = true;
            }
        }
        // After a SIGTERM the wait drops to 50 ms at most, so the grace time is checked often
        // enough. An exited child needs no wait, only a look at what the pipe still holds.
        int timeout = exited ? 0 : (term_sent ? std::min(r.cycle_ms, 50) : r.cycle_ms);
        pollfd p{rd.fd, POLLIN, 0};
        // After end of file the pipe is left out, since a hung-up pipe would make poll return at
        // once and spin the loop. The call then serves as a plain sleep.
        int n = ::poll(eof ? nullptr : &p, eof ? 0 : 1, timeout);
        bool more = false;
        if (n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t k = ::read(rd.fd, buf, kRunChunk);
            if (k > 0) {
                buf[k] = '\0';
                say(r, std::string_view(buf, static_cast<std::size_t>(k)));
                more = true;
            } else if (k == 0 || (errno != EAGAIN && errno != EINTR)) {
                eof = true;
            }
        }
        if (r.pump) r.pump();
        // Leaves only when a cycle after the exit brought no data, so the last output is not lost.
        // It does not wait for end of file, which a grandchild holding the pipe could delay.
        if (exited && !more) break;
    }
    r.busy_ = false;
    r.stop_.store(false);
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    // A child ended by SIGTERM, signal 15, gives 143, and one ended by SIGKILL, signal 9, gives
    // 137.
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return -1;
}

namespace {

bool is_file(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// For grep.exe and the start folder /opt/ide this tries /opt/ide/grep.exe, /opt/ide/grep, then
// grep in the kit's tool folder, and last returns plain grep.
std::string resolve_tool(const ProcessRunner& r, std::string_view tool) {
    std::string name(tool);
    std::string bare = name;
    if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ".exe") == 0)
        bare.resize(bare.size() - 4);
    if (!r.start_dir.empty()) {
        std::string dir = r.start_dir;
        if (dir.back() != '/') dir.push_back('/');
        if (is_file(dir + name)) return dir + name;
        if (is_file(dir + bare)) return dir + bare;
        // helper tools of an installed kit sit apart from its programs
        const std::string tools = kit::kit_tool_dir(r.start_dir) + "/";
        if (tools != dir && is_file(tools + bare)) return tools + bare;
    }
    return bare;  // looked up on PATH
}

}  // namespace

int ide_run_tool(ProcessRunner& r, std::string_view tool, std::string_view args,
                 std::string_view status_text, const std::string& work_dir) {
    std::string line;
    try {
        // The quotes keep a path with blanks together as one word when the line is split again.
        // The args follow unquoted, so the caller must quote its own words.
        line = '"';
        line += resolve_tool(r, tool);
        line += "\" ";
        line.append(args);
    } catch (const std::bad_alloc&) {
        if (r.error_box) r.error_box("Failed on memory request, can't exec");
        return -1;
    }
    if (r.status) r.status(status_text);
    int rc = ide_run_piped(r, nullptr, line, work_dir);
    if (r.status) r.status("Ready");
    return rc;
}

int ide_find_in_files_grep(ProcessRunner& r, std::string_view args) {
    return ide_run_tool(r, "grep.exe", args, "Find in Files...");
}

int ide_find_in_files_fgrep(ProcessRunner& r, std::string_view args) {
    return ide_run_tool(r, "fgrep.exe", args, "Find in Files...");
}

}  // namespace plat
