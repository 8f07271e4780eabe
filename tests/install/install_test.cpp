// The kit installed with `cmake --install` into a temporary DESTDIR: the console chain builds a C
// program and the installed debugger runs it, the GUI programs start with the tree read-only
// and write nothing into it, the desktop files are valid, and the Debian package holds the tree.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kit::testing::read_file;
using kit::testing::run_capture;
using kit::testing::TempDir;
using kit::testing::write_file;

// Looks a tool up through `sh -c` because `command -v` is built into the shell and is no program
// of its own. Exit status 0 means found. The name is pasted into the shell text unquoted, so pass
// a plain program name.
bool have(const char* tool) {
    std::string out;
    return run_capture({"sh", "-c", std::string("command -v ") + tool}, &out) == 0;
}

// One install for the whole program: <tmp>/root/opt/valdor (prefix /opt/valdor).
class Installed : public ::testing::Test {
  protected:
    // gtest calls this once, before the first test of the fixture. The exit code and the log are
    // only stored here; SetUp() turns a failed install into a failure of each test that needs the
    // tree.
    static void SetUpTestSuite() {
        tmp_ = new TempDir("kit_install");
        std::string out;
        // CMake puts DESTDIR in front of the absolute prefix, so the files land in
        // <tmp>/root/opt/valdor while the install is still made for /opt/valdor. Both parts are
        // spelled again in prefix() and must stay in step with it.
        install_rc_ = run_capture({"cmake", "--install", KIT_BINARY_DIR, "--prefix", "/opt/valdor"},
                                  &out, {}, {"DESTDIR=" + tmp_->str() + "/root"});
        install_log_ = out;
    }
    static void TearDownTestSuite() {
        // a read-only tree is made writable again before it goes
        std::error_code ec;
        // Deleting an entry needs write permission on the directory that holds it, and
        // GuiProgramsStartWithTheTreeReadOnly takes that permission from the folders below the
        // prefix. The walk therefore has to finish before tmp_ is deleted. Errors go into `ec`, so
        // one stubborn entry does not throw out of the teardown.
        for (auto it = fs::recursive_directory_iterator(tmp_->path(), ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
        delete tmp_;
    }
    // A fatal failure in SetUp() makes gtest skip the test body, so no test goes on to look at a
    // half-installed tree.
    void SetUp() override { ASSERT_EQ(install_rc_, 0) << install_log_; }

    // The place on disk, not the configured prefix: programs started from here run at another path
    // than /opt/valdor.
    static std::string prefix() { return tmp_->str() + "/root/opt/valdor"; }
    static std::string bin(const char* name) { return prefix() + "/bin/" + name; }
    static std::string data() { return prefix() + "/share/valdor-kit"; }

    // Static because gtest builds a new fixture object for each test, while the tree is shared by
    // the whole suite.
    static TempDir* tmp_;
    static int install_rc_;
    static std::string install_log_;
};

TempDir* Installed::tmp_ = nullptr;
// Starts as a failure value, so SetUp() passes only after an install really returned 0.
int Installed::install_rc_ = -1;
std::string Installed::install_log_;

TEST_F(Installed, TreeHoldsProgramsAndEverythingTheyRead) {
    // is_regular_file() follows symbolic links, so a link to a regular file passes as well.
    for (const char* p :
         {"dorn12", "sel12", "trl", "sld", "br6_vu12", "vek12", "br6_tuva", "Voltrix"})
        EXPECT_TRUE(fs::is_regular_file(bin(p))) << p;
    EXPECT_FALSE(fs::exists(bin("cpp"))) << "the wrapper would hide the system's cpp";
    // The wrapper sits outside bin, so putting the kit's bin folder on PATH leaves the plain name
    // `cpp` alone.
    EXPECT_TRUE(fs::is_regular_file(prefix() + "/libexec/valdor-kit/cpp"));
    // Paths relative to data(). The chain test below uses several of them: default.lsc,
    // _startup.s12, stdio.h and libccd.e12.
    for (const char* f :
         {"config/vek12/default.lsc", "config/vek12/vu12_moni12.s19",
          "config/targets/vu12_leds.hc12sim", "include/stdio.h", "lib/vek12/libcc.e12",
          "lib/vek12/libccd.e12", "src/startup/vek12/_startup.s12", "templates/vek12/main.c",
          "examples/count.s12", "help/br6_vu12/index.html", "help/vek12/index.html",
          "help/br6_tuva/index.html", "help/Voltrix/tuva.html"})
        EXPECT_TRUE(fs::is_regular_file(data() + "/" + f)) << f;
}

// The console chain from the installed tree alone: cpp wrapper, dorn12, sel12, trl with the
// installed script, start-up module and libraries; the installed sld runs the result (its
// first run stops at main).
TEST_F(Installed, ChainBuildsACProgramThatTheDebuggerRuns) {
    // All products of the chain go into this folder, apart from the install tree.
    TempDir work("kit_install_chain");
    const std::string dir = work.str();
    write_file(dir + "/main.c",
               "#include <stdio.h>\n"
               "int total;\n"
               "int main(void) {\n"
               "    int i;\n"
               "    for (i = 1; i <= 6; i++) total += i * i;\n"
               "    puts(\"sum\");\n"
               "    return 0;\n"
               "}\n");
    const std::string cfg = data() + "/config/vek12";
    const std::string lib = data() + "/lib/vek12";
    // Each step reads what an earlier one wrote: main.c to main.i to main.s12 to main.o12, then
    // start.o12, and last both objects into prog.s19. Bare file names resolve in the work folder;
    // whatever comes from the kit is given by its full installed path or through -I and -L.
    const std::vector<std::vector<std::string>> steps = {
        {prefix() + "/libexec/valdor-kit/cpp", "main.c", "main.i"},
        {bin("dorn12"), "-g", "main.i", "main.s12"},
        {bin("sel12"), "-e", "-g", "-o", "main.o12", "main.s12"},
        {bin("sel12"), "-g", "-o", "start.o12", data() + "/src/startup/vek12/_startup.s12"},
        {bin("trl"), "-g",          "-I", cfg,          "-i",        "default.lsc", "-o",
         "prog.s19", "-L",          lib,  "-l",         "libcd.e12", "-l",          "libed.e12",
         "-l",       "librtkd.e12", "-l", "libccd.e12", "start.o12", "main.o12"},
    };
    for (const auto& step : steps) {
        std::string out;
        // ASSERT ends the test at the first failing step, since the next one would only complain
        // about a missing input.
        ASSERT_EQ(run_capture(step, &out, dir), 0) << step[0] << ":\n" << out;
    }
    std::string out;
    ASSERT_EQ(
        run_capture({bin("sld"), "prog.s19", "break", "main.c:7", "run", "run", "print", "total"},
                    &out, dir),
        0)
        << out;
    EXPECT_NE(out.find("sum"), std::string::npos) << out;
    EXPECT_NE(out.find("total = 91"), std::string::npos) << out;
}

// Path, size and modification time of everything below `root`.
std::map<std::string, std::string> snapshot(const std::string& root) {
    // Keyed by path, so two snapshots compare equal whatever order the directory walk takes, and
    // an added or missing entry shows as a difference.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // lstat() describes a link itself and not its target. The mode is left out of the record
        // on purpose of comparison: the GUI test removes write bits between its two snapshots,
        // which changes neither size nor modification time.
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        // Nanoseconds tell apart two writes of equal size within one second. Folders are recorded
        // too, and a folder's time changes when an entry is made or removed in it, so a file that
        // was created and deleted again in a subfolder still shows.
        files[e.path().string()] = std::to_string(st.st_size) + " " +
                                   std::to_string(st.st_mtim.tv_sec) + "." +
                                   std::to_string(st.st_mtim.tv_nsec);
    }
    return files;
}

// Each GUI program starts offscreen on an example with the install tree read-only, is still
// running after its start, and leaves the tree as it was. (Run as root the mode bits do not stop
// a write, so the tree is compared file by file as well.)
TEST_F(Installed, GuiProgramsStartWithTheTreeReadOnly) {
    TempDir home("kit_install_home");
    const auto before = snapshot(prefix());
    std::error_code ec;
    // The tree stays read-only for later tests of the fixture, which may only read it;
    // TearDownTestSuite() gives the owner's write bit back.
    for (const auto& e : fs::recursive_directory_iterator(prefix()))
        fs::permissions(e.path(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    // Two programs open an installed example, the other two start without an argument. The order
    // is kept in `pids`, so index i means the same program in both lists.
    const std::vector<std::vector<std::string>> programs = {
        {bin("br6_vu12"), data() + "/examples/count.s12"},
        {bin("br6_tuva"), data() + "/examples/lights.stuva"},
        {bin("vek12")},
        {bin("Voltrix")},
    };
    std::vector<pid_t> pids;
    for (const auto& argv : programs) {
        // The offscreen platform needs no display. Home, temporary and XDG folders all point into
        // `home`, so settings and caches have a writable place outside the tree and the user's own
        // files are not touched.
        pids.push_back(kit::testing::spawn_quiet(
            argv,
            {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.str(), "TMPDIR=" + home.str(),
             "XDG_CONFIG_HOME=" + home.str() + "/.config",
             "XDG_CACHE_HOME=" + home.str() + "/.cache",
             "XDG_DATA_HOME=" + home.str() + "/.local/share", "ASAN_OPTIONS=detect_leaks=0"}));
        EXPECT_GT(pids.back(), 0) << argv[0];
    }
    // One wait serves all four programs, because they were all started before it.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    for (size_t i = 0; i < pids.size(); ++i) {
        // kill() with 0 or a negative number signals whole process groups, with -1 every process
        // it may reach, so a failed start must never get that far.
        if (pids[i] <= 0) continue;
        int status = 0;
        // With WNOHANG, waitpid() returns 0 while the child still runs and its pid once it has
        // ended.
        EXPECT_EQ(::waitpid(pids[i], &status, WNOHANG), 0)
            << programs[i][0] << " ended at its start, status " << status;
        ::kill(pids[i], SIGKILL);
        ::waitpid(pids[i], &status, 0);
    }
    // Taken only after the programs were killed and waited for, so none of them can still write
    // while the trees are compared.
    EXPECT_EQ(snapshot(prefix()), before);
}

TEST_F(Installed, DesktopEntriesIconsAndFileTypes) {
    const std::string apps = prefix() + "/share/applications";
    const std::string mime = read_file(prefix() + "/share/mime/packages/valdor-kit.xml");
    // The closing quote is part of the search text, so an entry for a longer extension that merely
    // begins with `asm` would not count for `asm`.
    for (const char* ext : {"s12", "asm", "stuva", "w12", "m12", "hc12sim", "tvstate", "tb1", "vx3",
                            "vx6", "vx12", "hwt", "mmtuva", "mctuva"})
        EXPECT_NE(mime.find(std::string("<glob pattern=\"*.") + ext + "\"/>"), std::string::npos)
            << ext;
    // Ties a program to a type that must appear twice: in its desktop file and as a declared type
    // in the MIME package.
    struct Entry {
        const char* program;
        const char* mime_type;  // one type the program is the handler of
    } entries[] = {
        {"br6_vu12", "text/x-valdor-hc12-asm"},
        {"vek12", "application/x-valdor-workspace"},
        {"br6_tuva", "text/x-valdor-tuva-asm"},
        {"Voltrix", "application/x-valdor-circuit"},
    };
    for (const Entry& e : entries) {
        std::string name = e.program;
        // Desktop files and icons have lower-case names while Exec= keeps the program's own
        // spelling: Voltrix goes with valdor-voltrix.desktop. The cast matters because tolower()
        // is undefined for negative char values.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string file = apps + "/valdor-" + name + ".desktop";
        const std::string text = read_file(file);
        // The leading newline ties the match to the start of a line, so a TryExec= key does not
        // pass for Exec=.
        EXPECT_NE(text.find(std::string("\nExec=") + e.program), std::string::npos) << file;
        EXPECT_NE(text.find(e.mime_type), std::string::npos) << file;
        EXPECT_NE(mime.find(std::string("type=\"") + e.mime_type + "\""), std::string::npos);
        for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
            EXPECT_TRUE(fs::is_regular_file(prefix() + "/share/icons/hicolor/" + size +
                                            "/apps/valdor-" + name + ".png"))
                << name << " " << size;
        if (!have("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is missing";
        std::string out;
        EXPECT_EQ(run_capture({"desktop-file-validate", file}, &out), 0) << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
    }
    // `%f` is the field that a launcher replaces by the path of one opened file.
    EXPECT_NE(read_file(apps + "/valdor-vek12.desktop").find("Exec=vek12 %f"), std::string::npos);
    // the shared MIME database takes the file types (its own check of the XML)
    if (!have("update-mime-database")) GTEST_SKIP() << "update-mime-database is missing";
    // update-mime-database reads `packages` below the folder it is given and writes its results
    // beside it, so it works on a copy and not in the installed tree.
    TempDir db("kit_install_mime");
    fs::create_directories(db.path() / "mime/packages");
    fs::copy_file(prefix() + "/share/mime/packages/valdor-kit.xml",
                  db.path() / "mime/packages/valdor-kit.xml");
    std::string out;
    ASSERT_EQ(run_capture({"update-mime-database", db.str() + "/mime"}, &out), 0) << out;
    // Lines in globs2 have the form weight:type:pattern. The search texts leave the weight out, so
    // its value does not matter.
    const std::string globs = read_file(db.path() / "mime/globs2");
    for (const char* g : {"application/x-valdor-workspace:*.w12", "text/x-valdor-hc12-asm:*.s12",
                          "text/x-valdor-tuva-asm:*.stuva", "application/x-valdor-circuit:*.tb1"})
        EXPECT_NE(globs.find(g), std::string::npos) << g << " in\n" << globs;
    EXPECT_NE(read_file(apps + "/valdor-voltrix.desktop").find("Comment[sv]="), std::string::npos);
}

// The Debian package: the tree at /usr, its dependencies from the libraries the programs link.
TEST(Package, HoldsTheTreeAndItsDependencies) {
    // A plain TEST, so it neither needs nor sees the tree of the Installed fixture; cpack makes
    // its own package from the build folder.
    if (!have("dpkg-shlibdeps") || !have("dpkg-deb")) GTEST_SKIP() << "dpkg-dev is missing";
    TempDir out_dir("kit_package");
    std::string out;
    ASSERT_EQ(run_capture({"cpack", "-G", "DEB", "-B", out_dir.str(), "--config",
                           std::string(KIT_BINARY_DIR) + "/CPackConfig.cmake", "-D",
                           "CPACK_DEBIAN_COMPRESSION_TYPE=none"},
                          &out),
              0)
        << out;
    // The folder is new, so a .deb in it comes from this run. An empty name means that cpack
    // reported success but left no package there.
    std::string deb;
    for (const auto& e : fs::directory_iterator(out_dir.path()))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << out;
    std::string list;
    ASSERT_EQ(run_capture({"dpkg-deb", "-c", deb}, &list), 0) << list;
    // The listing ends each line with the path, so the added newline asks for the whole name:
    // `./usr/bin/sel12` is not satisfied by a longer name that starts the same.
    for (const char* f :
         {"./usr/bin/vek12", "./usr/bin/br6_vu12", "./usr/bin/br6_tuva", "./usr/bin/Voltrix",
          "./usr/bin/dorn12", "./usr/bin/sel12", "./usr/bin/trl", "./usr/bin/sld",
          "./usr/libexec/valdor-kit/cpp", "./usr/share/valdor-kit/lib/vek12/libcc.e12",
          "./usr/share/valdor-kit/config/vek12/default.lsc",
          "./usr/share/applications/valdor-vek12.desktop",
          "./usr/share/mime/packages/valdor-kit.xml",
          "./usr/share/icons/hicolor/48x48/apps/valdor-voltrix.png"})
        EXPECT_NE(list.find(std::string(f) + "\n"), std::string::npos) << f;
    EXPECT_EQ(list.find("./usr/bin/cpp\n"), std::string::npos);
    std::string depends;
    ASSERT_EQ(run_capture({"dpkg-deb", "-f", deb, "Depends"}, &depends), 0) << depends;
    // Plain substring search, so version conditions in the Depends field do not disturb it.
    for (const char* d : {"cpp", "libqt6widgets6", "libqscintilla2-qt6", "libc6"})
        EXPECT_NE(depends.find(d), std::string::npos) << d << " in " << depends;
}

}  // namespace
