/*
 * Exercises the Project model against real files in a scratch folder, covering makefile writing
 * and reading, the file and option lists, output directories and the workspace list. The tests
 * start from ProjectFixture, which builds a small installation and a robot project on disk and
 * points a Project at it. A typical test fills the model, writes it out, calls fresh() to drop
 * everything in memory and reads the file back. Message boxes go to scripted dialogs and console
 * text to a string sink, so refusals are checked by their exact wording. Failed writes are also
 * checked for leaving the previous makefile and no temporary files behind. The last tests feed
 * mutated and random text to the readers.
 */
#include "cide/project.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cide_fixture.h"
#include "tests/support/mutate.h"

using namespace cide_test;
using cide::Project;
using cide::ProjectFileEntry;

namespace {

// Each search resumes after the text just inserted, so a replacement that contains the searched
// text is not expanded again: "a" to "aa" turns "aba" into "aabaa" and ends. The searched text
// must not be empty, because an empty string matches at every position and the loop would keep
// inserting.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
        s.replace(p, from.size(), to);
    return s;
}

// A scratch installation (inst/bin is the program directory) and a project folder robot/.
struct ProjectFixture {
    // Member order matters here. root is initialised from dir and pdir from root, so they must
    // stay in this sequence. prj comes after out and dialogs and is therefore destroyed before
    // them.
    ScratchDir dir;
    kit::StringSink out;
    plat::ScriptedDialogs dialogs;
    std::unique_ptr<Project> prj;
    std::string root = dir.str();
    std::string pdir = root + "/robot";

    ProjectFixture() {
        write_file(root + "/inst/src/startup/vek12/_startup.s12", "; start-up\n");
        write_file(root + "/inst/include/vekstd.h", "/* std */\n");
        write_file(pdir + "/main.c",
                   "#include \"robot.h\"\n#include <vekstd.h>\nint main(void) { return 0; }\n");
        write_file(pdir + "/robot.h", "#define ROBOT 1\n");
        write_file(pdir + "/util.s12", "  use defs.inc\n");
        write_file(pdir + "/defs.inc", "X equ 1\n");
        write_file(pdir + "/link.lsc", "\n");
        fresh();
    }
    // Replaces only the in-memory project. The files on disk stay, and so do the console text and
    // the dialogs already asked, so a test can write, call this and read back, and a box from
    // before the call still shows in boxes().
    void fresh() {
        prj = std::make_unique<Project>(out, dialogs);
        // The startup source is found relative to this directory: inst/bin leads to
        // inst/src/startup/vek12/_startup.s12, which the constructor has written.
        prj->program_dir = root + "/inst/bin";
        // Only the path is set. No robot.m12 exists yet, so a test must write one before it reads.
        prj->prj_set_project_path((pdir + "/robot.m12").c_str());
    }
    // Returns the box texts in the order they were asked, gathered since the fixture was built or
    // since a test last cleared dialogs.asked.
    std::vector<std::string> boxes() const {
        std::vector<std::string> v;
        for (const auto& a : dialogs.asked) v.push_back(a.text);
        return v;
    }
    // An ASSERT that fails in here returns from this helper only; the calling test records the
    // failure and runs on.
    void make_robot() {
        prj->prj_config_init_defaults(cide::kExecutable);
        prj->prj_set_startup_file(1);
        ASSERT_EQ(prj->prj_add_file("main.c", "", 1), 1);
        // This file goes in by absolute path and the others by bare name, so both forms have to
        // resolve against the project folder. The "-L" is its custom option string.
        ASSERT_EQ(prj->prj_add_file(pdir + "/util.s12", "-L", 0), 1);
        ASSERT_EQ(prj->prj_add_file("robot.h", "", 0), 1);
        ASSERT_EQ(prj->prj_add_file("link.lsc", "", 0), 1);
        prj->prj_config_add(prj->debug, cide::kOptInclude, "./inc");
        prj->prj_config_add(prj->final_cfg, cide::kOptDefine, "NDEBUG=1");
        prj->prj_config_add(prj->final_cfg, cide::kOptUndefine, "TRACE");
        prj->prj_config_add(prj->final_cfg, cide::kOptLibraryPath, "/opt/extra/../lib");
    }
};

// Pins the makefile format in two ways: the text must equal the stored golden file, and a project
// read from that text must write the identical bytes again. The second check catches a field that
// is written but lost on reading.
TEST(ProjectMakefile, GoldenExecutableRoundTrip) {
    ProjectFixture f;
    f.make_robot();
    ASSERT_EQ(f.prj->prj_write_makefile(), 1);
    std::string written = read_file(f.pdir + "/robot.m12");
    // KIT_UPDATE_GOLDEN=1 rewrites the fixture after an intended format change.
    if (std::getenv("KIT_UPDATE_GOLDEN"))
        write_file(std::string(KIT_FIXTURES) + "/robot.m12",
                   replace_all(written, f.root, "@ROOT@"));
    // The scratch root is swapped for @ROOT@ before comparing, since the golden file cannot hold a
    // path that belongs to one run. The file is read after the optional update, so an updating run
    // compares the new text with itself.
    std::string golden = read_file(std::string(KIT_FIXTURES) + "/robot.m12");
    EXPECT_EQ(replace_all(written, f.root, "@ROOT@"), golden) << written;

    f.fresh();
    ASSERT_EQ(f.prj->prj_read_makefile(), 1);
    // Four files come from make_robot's prj_add_file calls and the fifth is the startup source
    // brought in by prj_set_startup_file(1).
    EXPECT_EQ(f.prj->files().size(), 5u);
    EXPECT_EQ(f.prj->debug.target_name, "robot_Debug");
    EXPECT_EQ(f.prj->final_cfg.target_name, "robot_Final");
    // A list id is the first id of a configuration's block plus the option. The same option
    // therefore reaches separate Debug and Final lists, and the default libraries differ by a
    // trailing d: libc.e12 against libcd.e12.
    EXPECT_EQ(f.prj->list_items(cide::kListFinalFirst + cide::kOptLibrary),
              (std::vector<std::string>{"libc.e12", "libe.e12", "librtk.e12"}));
    EXPECT_EQ(f.prj->list_items(cide::kListDebugFirst + cide::kOptLibrary),
              (std::vector<std::string>{"libcd.e12", "libed.e12", "librtkd.e12"}));
    ASSERT_EQ(f.prj->prj_write_makefile(), 1);
    // Compared with the raw text, without @ROOT@, because both writes happened under the same
    // scratch root.
    EXPECT_EQ(read_file(f.pdir + "/robot.m12"), written);
    EXPECT_TRUE(f.boxes().empty());
    EXPECT_TRUE(temporaries(f.dir.path()).empty());

    // both configurations give the target path of their own directory
    f.prj->prj_set_active_config(cide::kFinal);
    EXPECT_EQ(f.prj->target_path(), f.pdir + "/final/robot_Final.s19");
    f.prj->prj_set_active_config(cide::kDebug);
    EXPECT_EQ(f.prj->target_path(), f.pdir + "/debug/robot_Debug.s19");
}

// Checks the link line and rule of the two types that are not executables, using a project without
// files, then that an unknown type is refused without touching the makefile.
TEST(ProjectMakefile, OtherProjectTypesAndEmptyProject) {
    struct Case {
        int type;
        const char* rule;
        const char* link;
    } cases[] = {
        {cide::kLibrary, "\"debug/lib_Debug.e12\": $(OBJ)\n",
         "\tLINK -o\"debug/lib_Debug.e12\" -Ac $(LNFLAGS) $(OBJ)\n"},
        {cide::kLinkedObject, "\"debug/lib_Debug.o12\": $(OBJ)\n",
         "\tLINK -r -o\"debug/lib_Debug.o12\" $(LNFLAGS) $(OBJ)\n"},
    };
    for (const auto& c : cases) {
        ProjectFixture f;
        // Moving the project to lib.m12 makes the target lib_Debug, the makefile's name plus the
        // configuration.
        f.prj->prj_set_project_path((f.pdir + "/lib.m12").c_str());
        f.prj->prj_config_init_defaults(c.type);
        ASSERT_EQ(f.prj->prj_write_makefile(), 1);
        std::string text = read_file(f.pdir + "/lib.m12");
        EXPECT_NE(text.find(c.rule), std::string::npos) << text;
        EXPECT_NE(text.find(c.link), std::string::npos) << text;
        // An empty list must end on its own line with no continuation backslash, or the next line
        // would be taken as part of it.
        EXPECT_NE(text.find("\nFILES=\n"), std::string::npos);
        EXPECT_NE(text.find("\nOBJ=\n"), std::string::npos);
        std::string ext = c.type == cide::kLibrary ? "e12" : "o12";
        // With no objects, the clean rule holds just the removal of the target; the "#---"
        // directly after it proves that nothing else is listed.
        EXPECT_NE(text.find("clean:\n\tRMFI \"debug/lib_Debug." + ext + "\"\n#---"),
                  std::string::npos)
            << text;
    }
    ProjectFixture bad;
    bad.prj->prj_config_init_defaults(cide::kExecutable);
    ASSERT_EQ(bad.prj->prj_write_makefile(), 1);
    std::string before = read_file(bad.pdir + "/robot.m12");
    // No configuration type has the number 9. The write must then return 0, show one box and leave
    // the makefile written above as it was.
    bad.prj->debug.type = 9;
    EXPECT_EQ(bad.prj->prj_write_makefile(), 0);
    EXPECT_EQ(read_file(bad.pdir + "/robot.m12"), before);
    EXPECT_EQ(
        bad.boxes(),
        (std::vector<std::string>{"The project seems to be corrupted, you should recreate it."}));
    EXPECT_TRUE(temporaries(bad.dir.path()).empty());
}

// Object and library files of the project go into the link as they are; an object file that
// lies in the object folder is not removed by Clean.
TEST(ProjectMakefile, ObjectAndLibraryFilesOfTheProjectAreLinked) {
    // In the expected strings @P stands for the project folder and @R for the scratch root. An
    // added object follows $(OBJ) in both the rule and the link for each type, while the added
    // library appears only for an executable, as a prerequisite and as an -l option ahead of the
    // default ones.
    struct Case {
        int type;
        const char* rule;
        const char* link;
    } cases[] = {
        {cide::kExecutable,
         "\"debug/robot_Debug.s19\": $(OBJ) \"@P/debug/pre.o12\" \"@R/lib/util.e12\"\n",
         " $(LIB) -l\"@R/lib/util.e12\" -L\"@R/inst/lib/vek12\" -l\"@R/inst/lib/vek12/libccd.e12\" "
         " $(OBJ) \"@P/debug/pre.o12\"\n"},
        {cide::kLinkedObject, "\"debug/robot_Debug.o12\": $(OBJ) \"@P/debug/pre.o12\"\n",
         "\tLINK -r -o\"debug/robot_Debug.o12\" $(LNFLAGS) $(OBJ) \"@P/debug/pre.o12\"\n"},
        {cide::kLibrary, "\"debug/robot_Debug.e12\": $(OBJ) \"@P/debug/pre.o12\"\n",
         "\tLINK -o\"debug/robot_Debug.e12\" -Ac $(LNFLAGS) $(OBJ) \"@P/debug/pre.o12\"\n"},
    };
    for (const auto& c : cases) {
        // Adds the type number to any failure message, since the three cases share the same
        // checks.
        SCOPED_TRACE(c.type);
        ProjectFixture f;
        write_file(f.pdir + "/debug/pre.o12", "");
        write_file(f.root + "/lib/util.e12", "");
        f.prj->prj_config_init_defaults(c.type);
        ASSERT_EQ(f.prj->prj_add_file("main.c", "", 1), 1);
        ASSERT_EQ(f.prj->prj_add_file("debug/pre.o12", "", 1), 1);
        ASSERT_EQ(f.prj->prj_add_file(f.root + "/lib/util.e12", "", 1), 1);
        ASSERT_EQ(f.prj->prj_write_makefile(), 1);
        // The project folder has to be replaced first because its path begins with the root. In
        // the other order "<root>/robot/debug" would become "@R/robot/debug" and @P would never
        // appear.
        const std::string text =
            replace_all(replace_all(read_file(f.pdir + "/robot.m12"), f.pdir, "@P"), f.root, "@R");
        EXPECT_NE(text.find(c.rule), std::string::npos) << text;
        EXPECT_NE(text.find(c.link), std::string::npos) << text;
        // only sources have objects to make; a library is linked by an executable alone
        EXPECT_NE(text.find("\nOBJ= \\\n\t\"debug/main.o12\"\n"), std::string::npos) << text;
        if (c.type != cide::kExecutable) {
            EXPECT_EQ(text.find("-l\"@R/lib/util.e12\""), std::string::npos) << text;
        }
        // Cuts the text before the Final section, so the searches below see the Debug rules alone.
        const std::string debug = text.substr(0, text.find("!IFCONF\tFinal"));
        EXPECT_NE(debug.find("\tRMFI \"debug/main.o12\""), std::string::npos) << debug;
        EXPECT_EQ(debug.find("\tRMFI \"debug/pre.o12\""), std::string::npos) << debug;
        // Clean names debug/util.o12, the object name that util.e12 gives, even though OBJ lists
        // only debug/main.o12.
        EXPECT_NE(debug.find("\tRMFI \"debug/util.o12\""), std::string::npos) << debug;
    }
}

// Create Project: a bare name gets a folder of its own; a path that already names the makefile
// inside a folder of the project's name is taken as it is.
TEST(ProjectModel, NewProjectMakefilePath) {
    // The folder is compared with the file name less its last extension, after "." and ".." are
    // resolved, and with case respected. So "/ws/x/../mylib/mylib.m12" counts as already inside
    // mylib, while "/ws/mylib/other.m12" gains a folder other. For robot.v2.m12 the name is
    // robot.v2, unlike object names, which stop at the first dot.
    struct Case {
        const char* typed;
        const char* makefile;
    } cases[] = {
        {"/ws/robot.m12", "/ws/robot/robot.m12"},
        {"/ws/mylib/mylib.m12", "/ws/mylib/mylib.m12"},
        {"/ws/mylib/./mylib.m12", "/ws/mylib/mylib.m12"},
        {"/ws/x/../mylib/mylib.m12", "/ws/mylib/mylib.m12"},
        {"/ws/mylib/other.m12", "/ws/mylib/other/other.m12"},
        {"/ws/robot/robot/robot.m12", "/ws/robot/robot/robot.m12"},
        {"/ws/Robot/robot.m12", "/ws/Robot/robot/robot.m12"},  // another folder on this system
        {"/ws/robot.v2/robot.v2.m12", "/ws/robot.v2/robot.v2.m12"},
        {"/robot.m12", "/robot/robot.m12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cide::prj_new_project_makefile(c.typed), c.makefile) << c.typed;
}

// Reads a handwritten makefile that holds the awkward cases together: CRLF line ends, a section
// called Release, blanks instead of a tab after !IFCONF, a missing file, a duplicate and quotes
// inside the custom options.
TEST(ProjectMakefile, ReaderRules) {
    ProjectFixture f;
    const std::string text =
        "# V 1.8.6\r\n"
        "##TYPE E\r\n"
        "##CRT0=\"crt0.o12\"\r\n"
        "FILES= \\\r\n"
        "\t\"./main.c\" \"-DX=\"a\" b\" \"1\"  \\\r\n"
        "\t\"./gone.c\" \"\" \"0\"  \\\r\n"
        "\t\"./main.c\" \"\" \"1\" \r\n"
        "!IFCONF\tRelease\r\n"
        "##OBJDIR=\"rel\"\r\n"
        "!EICONF\tRelease\r\n"
        "!IFCONF   Final\r\n"
        "##OBJDIR=\"fin\"\r\n"
        "DEFINES= \\\r\n"
        "\tA=1 \\\r\n"
        "\t_debug\r\n"
        "!EICONF\tFinal\r\n";
    write_file(f.pdir + "/robot.m12", text);
    ASSERT_EQ(f.prj->prj_read_makefile(), 1);
    // the Release section reads into Debug; empty target directories copy the object directory
    EXPECT_EQ(f.prj->debug.object_dir, "rel");
    EXPECT_EQ(f.prj->debug.target_dir, "rel");
    EXPECT_EQ(f.prj->final_cfg.object_dir, "fin");
    // The type line stands outside any section, yet it reaches the Final configuration.
    EXPECT_EQ(f.prj->final_cfg.type, cide::kExecutable);
    EXPECT_EQ(f.prj->list_items(cide::kListFinalFirst + cide::kOptDefine),
              (std::vector<std::string>{"A=1", "_debug"}));
    // no ##USESTARTUP but a startup object: the startup source joins the project
    EXPECT_EQ(f.prj->debug.use_startup, 1);
    // The three are main.c, the missing gone.c and the startup source. The second main.c line adds
    // nothing.
    ASSERT_EQ(f.prj->files().size(), 3u);
    // a quote followed by a blank ends the custom options
    EXPECT_EQ(f.prj->files()[0]->custom_options, "-DX=\"a");
    // the missing file is reported and kept; the duplicate is refused with its message
    EXPECT_EQ(f.prj->files()[1]->path, f.pdir + "/gone.c");
    EXPECT_EQ(f.prj->missing_files(), (std::vector<std::string>{f.pdir + "/gone.c"}));
    EXPECT_NE(f.out.text().find("Project file '" + f.pdir + "/gone.c' is missing"),
              std::string::npos);
    // The single box belongs to the duplicate. The missing file is reported in the console text
    // instead, so it must not raise a box.
    ASSERT_EQ(f.boxes().size(), 1u);
    EXPECT_NE(f.boxes()[0].find("multiply defined object module"), std::string::npos);
    EXPECT_EQ(f.prj->files()[2]->path, f.root + "/inst/src/startup/vek12/_startup.s12");
}

// Covers the two ways a file is refused. Sources clash by object name, so a.c is turned away by
// sub/a.s12, since both make a.o12; a header has no object and clashes only with itself, which
// gives a different message.
TEST(ProjectModel, FilesAndClashes) {
    ProjectFixture f;
    write_file(f.pdir + "/sub/a.s12", "");
    write_file(f.pdir + "/a.c", "");
    EXPECT_EQ(f.prj->prj_add_file("sub/a.s12", "", 1), 1);
    EXPECT_EQ(f.prj->files()[0]->relative_dir, "./sub");
    EXPECT_EQ(f.prj->prj_add_file("a.c", "", 1), 0);
    EXPECT_EQ(f.prj->prj_add_file("robot.h", "", 0), 1);
    EXPECT_EQ(f.prj->prj_add_file("robot.h", "", 0), 0);
    EXPECT_EQ(f.boxes(),
              (std::vector<std::string>{"File '" + f.pdir +
                                            "/a.c' can't be added to the project since it would "
                                            "introduce a multiply defined object module",
                                        "File 'robot.h' is already in the project"}));
    // a.c was refused above, but the lookup still answers for A.C because sub/a.s12 holds the same
    // object name. Case is ignored for the source and for the header.
    EXPECT_EQ(f.prj->prj_file_in_project(f.pdir + "/A.C"), 1);
    EXPECT_EQ(f.prj->prj_file_in_project(f.pdir + "/ROBOT.H"), 2);
    // The path is resolved and compared without regard to case before the removal, so this
    // spelling still finds sub/a.s12.
    EXPECT_EQ(f.prj->prj_remove_file(f.pdir + "/./sub/../sub/A.s12"), 1);
    EXPECT_EQ(f.prj->files().size(), 1u);
    EXPECT_EQ(Project::prj_object_name("x/main.test.c"), "main.o12");
    // A type number outside the known ones gives a placeholder text, not a null pointer.
    EXPECT_STREQ(cide::prj_type_extension(4), "???");
}

// Two sources whose objects would be one file in the object folder: the second is refused.
// The object takes the name up to the first '.', so "a.b.c" and "a.x.c" both make a.o12.
TEST(ProjectModel, SourcesWithOneObjectNameAreRefused) {
    // Folders do not tell sources apart, because the objects of one configuration share a
    // directory: one/a.c and two/a.c are both a.o12. The whole name counts, so ab.c and a.c live
    // together, and a_b.c makes a_b.o12 while a.b.c makes a.o12.
    struct Case {
        const char* first;
        const char* second;
        int added;  // what adding the second gives
    } cases[] = {
        {"a.b.c", "a.x.c", 0},     {"a.b.c", "a.c", 0},     {"x.C", "x.c", 0},
        {"one/a.c", "two/a.c", 0}, {"a.c", "sub/a.s12", 0}, {"ab.c", "a.c", 1},
        {"a_b.c", "a.b.c", 1},
    };
    for (const Case& c : cases) {
        // A new fixture for each pair keeps the sources of an earlier pair from causing the clash.
        ProjectFixture f;
        write_file(f.pdir + "/" + c.first, "");
        write_file(f.pdir + "/" + c.second, "");
        ASSERT_EQ(f.prj->prj_add_file(c.first, "", 1), 1) << c.first;
        EXPECT_EQ(f.prj->prj_add_file(c.second, "", 1), c.added) << c.first << " " << c.second;
    }
}

// A name with a control character is refused where it enters the project, and a line end never
// reaches the makefile or the workspace file, where it would become a rule.
TEST(ProjectModel, ControlCharactersInNamesAreRefused) {
    ProjectFixture f;
    // The shown form is what the box must print: \n and \t as two-character escapes, other control
    // characters as \x and two capital hex digits, so 0x7F becomes \x7F. A raw line break in the
    // box would hide what the name really is.
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"z\ndebug/main.o12:\n\ttouch MARK\n#.c", "z\\ndebug/main.o12:\\n\\ttouch MARK\\n#.c"},
        {"cr\r.s12", "cr\\x0D.s12"},
        {"tab\t.h", "tab\\t.h"},
        {"del\x7F.c", "del\\x7F.c"},
    };
    for (const Case& c : cases) {
        // The file is really created, so the refusal can come only from its name and not from its
        // absence.
        write_file(f.pdir + "/" + c.name, "int x;\n");
        // Emptied for each case, since the comparison below expects exactly one box.
        f.dialogs.asked.clear();
        EXPECT_EQ(f.prj->prj_add_file(c.name, "", 1), 0) << c.shown;
        EXPECT_EQ(f.boxes(), std::vector<std::string>{"File '" + c.shown +
                                                      "' can't be added to the project, its name "
                                                      "holds a control character"});
    }
    EXPECT_TRUE(f.prj->files().empty());
    EXPECT_EQ(f.prj->prj_workspace_add_project("a\nb.m12"), 0);

    // Names given some other way (a settings field) are checked when the makefile is written.
    f.prj->prj_config_init_defaults(cide::kExecutable);
    ASSERT_EQ(f.prj->prj_write_makefile(), 1);
    const std::string before = read_file(f.pdir + "/robot.m12");
    // Assigning the field directly skips the check in prj_add_file, which leaves the writer as the
    // last place to stop a line end. It must refuse before the existing makefile is replaced.
    f.prj->debug.target_name = "x\ndebug/main.o12:\n\ttouch MARK";
    f.dialogs.asked.clear();
    EXPECT_EQ(f.prj->prj_write_makefile(), 0);
    EXPECT_EQ(f.boxes(),
              std::vector<std::string>{"'x\\ndebug/main.o12:\\n\\ttouch MARK' holds a line end and "
                                       "can't be written into the project makefile"});
    EXPECT_EQ(read_file(f.pdir + "/robot.m12"), before);
    EXPECT_TRUE(temporaries(f.dir.path()).empty());
}

// Works down from the option calls to the keyed table that holds the lists, then to the file
// entries in row 1001 and the copying of the template.
TEST(ProjectModel, OptionListsAndTable) {
    ProjectFixture f;
    auto& p = *f.prj;
    // Define entries are unique by exact text: the repeated _DEBUG is dropped, _debug is kept as
    // another entry and the empty string is ignored.
    p.prj_config_add(p.debug, cide::kOptDefine, "_DEBUG");
    p.prj_config_add(p.debug, cide::kOptDefine, "_DEBUG");
    p.prj_config_add(p.debug, cide::kOptDefine, "_debug");
    p.prj_config_add(p.debug, cide::kOptDefine, "");
    EXPECT_EQ(p.list_items(1006), (std::vector<std::string>{"_DEBUG", "_debug"}));
    // A path with forward slashes is resolved, so "/x/../inc" is stored as "/inc", but one written
    // with a backslash is kept as typed.
    p.prj_config_add(p.debug, cide::kOptInclude, ".\\inc");
    p.prj_config_add(p.debug, cide::kOptInclude, "/x/../inc");
    EXPECT_EQ(p.list_items(1003), (std::vector<std::string>{".\\inc", "/inc"}));
    // The template has no kind at this point, so no list can be chosen for it. The value is
    // reported and not stored.
    p.prj_config_add(p.templ, cide::kOptDefine, "Z");
    EXPECT_EQ(f.boxes(), (std::vector<std::string>{"Unidentified configuration for 'Z'"}));
    EXPECT_EQ(p.prj_config_first(p.templ, cide::kOptDefine), nullptr);

    kit::KeyedListTable t = cide::klist_make_table();
    ASSERT_EQ(t.rows(), 27u);
    // Rows must be consecutive from 1001 to 1027, because callers compute a list id by adding an
    // option to a base number.
    for (size_t i = 0; i < t.rows(); ++i) EXPECT_EQ(t.row_at(i).id, 1001 + static_cast<int>(i));
    kit::klist_add_unique(t, 1003, "a");
    kit::klist_add_unique(t, 1003, "b");
    void* a = cide::klist_items(t, 1003)[0];
    std::string other = "a";
    // Removal goes by address, not by content. other also reads "a" but lies elsewhere in memory,
    // so the count stays at 2 until the stored pointer itself is passed.
    kit::klist_remove(t, 1003, other.data());
    EXPECT_EQ(kit::klist_count(t, 1003), 2u);
    kit::klist_remove(t, 1003, a);
    kit::klist_rewind(t, 1003);
    EXPECT_STREQ(static_cast<const char*>(kit::klist_next(t, 1003)), "b");
    EXPECT_EQ(kit::klist_next(t, 1003), nullptr);
    EXPECT_EQ(t.row(1028), nullptr);
    // An id without a row ends the walk at once with a null pointer, the same answer as an
    // exhausted list.
    EXPECT_EQ(kit::klist_next(t, 1000), nullptr);

    // removing the first file makes the second the head; the row owns the entries
    ASSERT_NE(p.prj_add_file_entry(f.pdir + "/a.c", "", 1), nullptr);
    ASSERT_NE(p.prj_add_file_entry(f.pdir + "/b.c", "", 1), nullptr);
    p.prj_remove_file_entry(p.files()[0]);
    p.klist_rewind_1001();
    ProjectFileEntry* head = p.klist_next_1001();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->path, f.pdir + "/b.c");
    EXPECT_EQ(p.klist_next_1001(), nullptr);

    // the template's Debug half goes to the Debug lists
    p.prj_config_init_defaults(cide::kExecutable);
    // The kind set here decides which lists the copy works on. Afterwards 1004 holds the debug
    // libraries, and 1022 must still hold the final ones.
    p.templ.kind = cide::kDebug;
    p.prj_config_copy(p.debug, p.templ);
    EXPECT_EQ(p.list_items(1004),
              (std::vector<std::string>{"libcd.e12", "libed.e12", "librtkd.e12"}));
    EXPECT_EQ(p.list_items(1022), (std::vector<std::string>{"libc.e12", "libe.e12", "librtk.e12"}));
}

// The result runs opposite to the write calls: 0 means that all directories are there and 1 that
// one could not be made.
TEST(ProjectModel, OutputDirectories) {
    ProjectFixture f;
    auto& p = *f.prj;
    p.prj_config_init_defaults(cide::kExecutable);
    // Neither obj nor obj/debug exists yet, so the parent has to be created along with the folder.
    p.debug.object_dir = "obj/debug";
    EXPECT_EQ(p.prj_create_output_dirs(), 0);
    EXPECT_TRUE(fs::is_directory(f.pdir + "/obj/debug"));
    EXPECT_TRUE(fs::is_directory(f.pdir + "/final"));
    p.final_cfg.target_dir.clear();
    EXPECT_EQ(p.prj_create_output_dirs(), 1);
    // A plain file where a parent directory is needed makes the creation fail for certain.
    write_file(f.pdir + "/blocker", "");
    p.final_cfg.target_dir = "blocker/x";
    EXPECT_EQ(p.prj_create_output_dirs(), 1);
    EXPECT_EQ(f.boxes(), (std::vector<std::string>{"No target directory specified",
                                                   "Can not create target directory 'blocker/x'"}));
}

// Despite its name, prj_enter_object_dir must leave the working directory of the process alone.
// What it changes are the shell's paths, and only when ide_paths is set.
TEST(ProjectModel, EnterObjectDirectory) {
    ProjectFixture f;
    auto& p = *f.prj;
    p.prj_config_init_defaults(cide::kExecutable);
    ASSERT_EQ(p.prj_create_output_dirs(), 0);
    p.prj_set_active_config(cide::kFinal);
    const fs::path before = fs::current_path();
    p.prj_enter_object_dir();  // without the shell's paths
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(p.object_dir_path(), f.pdir + "/final");

    ide::IdePaths paths;
    // A program path left from earlier must be cleared on entering, while the empty dialog_dir is
    // filled with the project folder.
    paths.load_file = "/old/prog.s19";
    p.ide_paths = &paths;
    p.prj_set_active_config(cide::kDebug);
    p.prj_enter_object_dir();
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(p.object_dir_path(), f.pdir + "/debug");
    EXPECT_EQ(paths.dialog_dir, f.pdir);
    EXPECT_EQ(paths.load_file, "");
    paths.dialog_dir = "/src";  // a directory already chosen stays
    p.prj_enter_object_dir();
    EXPECT_EQ(paths.dialog_dir, "/src");
}

// The workspace text names a/a.m12 three times, with a CRLF end, with leading blanks and as a last
// line without a line end, plus one project that is not on disk. One project survives, and the
// read returns 0 to tell that something was dropped.
TEST(Workspace, MissingProjectIsDroppedWithItsMessage) {
    ProjectFixture f;
    write_file(f.root + "/a/a.m12", "# a\n");
    write_file(f.root + "/ws.w12",
               "#Vek V 1.8.6 (27 December, 2011), Workspace\n./a/a.m12\r\n  "
               "./a/a.m12\n./gone/g.m12\n./a/a.m12");
    auto& p = *f.prj;
    p.prj_set_workspace_path((f.root + "/ws.w12").c_str());
    EXPECT_EQ(p.prj_read_workspace_file(), 0);
    ASSERT_EQ(p.workspace_projects().size(), 1u);
    EXPECT_EQ(p.workspace_projects()[0].name, "a");
    EXPECT_EQ(p.workspace_projects()[0].makefile, f.root + "/a/a.m12");
    EXPECT_EQ(
        f.boxes(),
        (std::vector<std::string>{
            "Project file: './gone/g.m12' can't be found and is removed from the workspace",
            "This project is already in the workspace", "Can't extract project name './a/a.m12'"}));
    ASSERT_EQ(p.prj_write_workspace(), 1);
    // Paths are absolute in the model but go to disk relative to the workspace file, with a line
    // end before each project and none after the last.
    EXPECT_EQ(read_file(f.root + "/ws.w12"),
              "#Vek V 1.8.6 (27 December, 2011), Workspace\n./a/a.m12");
    p.prj_workspace_free();
    ASSERT_EQ(p.prj_write_workspace(), 1);
    EXPECT_EQ(read_file(f.root + "/ws.w12"), "#Vek V 1.8.6 (27 December, 2011), Workspace");
    // A workspace with a header and no projects is a valid one and reads with 1.
    EXPECT_EQ(p.prj_read_workspace_file(), 1);
}

// A project and a workspace whose paths are longer than a line of the old formats (and than the
// old path buffers): each reads back as written.
TEST(Workspace, PathsAsLongAsTheSystemAllowsReadBack) {
    ProjectFixture f;
    // The folder lies about 2100 characters deeper than the project, and it is used below as a
    // source path, an include path and a project path.
    const std::string deep = kit::testing::long_dir(f.pdir, f.pdir.size() + 2100);
    write_file(deep + "/far.c", "int far;\n");
    f.make_robot();
    // The streamed box text is evaluated only when the check fails, so a passing run never looks
    // at the list of boxes.
    ASSERT_EQ(f.prj->prj_add_file(deep + "/far.c", "", 1), 1) << f.boxes().back();
    f.prj->prj_config_add(f.prj->debug, cide::kOptInclude, deep);
    ASSERT_EQ(f.prj->prj_write_makefile(), 1);
    f.fresh();
    ASSERT_EQ(f.prj->prj_read_makefile(), 1);
    std::vector<std::string> paths;
    for (const ProjectFileEntry* e : f.prj->files()) paths.push_back(e->path);
    EXPECT_NE(std::find(paths.begin(), paths.end(), deep + "/far.c"), paths.end());
    const std::vector<std::string> incs =
        f.prj->list_items(cide::kListDebugFirst + cide::kOptInclude);
    EXPECT_NE(std::find(incs.begin(), incs.end(), deep), incs.end());

    const std::string far_project = deep + "/far/far.m12";
    write_file(far_project, "# far\n");
    auto& p = *f.prj;
    p.prj_set_workspace_path((f.root + "/ws.w12").c_str());
    ASSERT_EQ(p.prj_workspace_add_project(far_project), 1);
    ASSERT_EQ(p.prj_write_workspace(), 1);
    // The list is emptied first, otherwise the read would meet the project still in memory and
    // refuse it as already in the workspace.
    p.prj_workspace_free();
    EXPECT_EQ(p.prj_read_workspace_file(), 1) << f.boxes().back();
    ASSERT_EQ(p.workspace_projects().size(), 1u);
    EXPECT_EQ(p.workspace_projects()[0].makefile, far_project);
}

}  // namespace

namespace {

// The golden project makefile and a workspace with bytes changed, spans cut or inserted and
// lines doubled, dropped or swapped: each reads without harm and writes back.
TEST(ProjectMakefile, MutatedFilesReadWithoutHarm) {
    ProjectFixture f;
    const std::string golden = read_file(std::string(KIT_FIXTURES) + "/robot.m12");
    const std::string workspace = "#Vek V 5, Workspace\n./robot.m12\n../other/x.m12\n";
    // The seed is fixed so that a failing run can be repeated. The characters offered are mostly
    // those with a meaning in the two formats, such as quotes, backslashes, # and !.
    kit::testing::Mutator mutate(9001, "#!\"\\ \t\n=$(){}/.:@ROT");
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        // Mutation comes before the root is filled in, so it can damage the @ROOT@ marks but not
        // the scratch path itself.
        write_file(f.pdir + "/robot.m12", replace_all(mutate(golden), "@ROOT@", f.root));
        f.fresh();
        // However damaged the text is, reading must still succeed and leave a project that can be
        // written. The seed and run number identify the input that broke it.
        EXPECT_EQ(f.prj->prj_read_makefile(), 1) << "seed " << mutate.seed() << " run " << i;
        EXPECT_EQ(f.prj->prj_write_makefile(), 1) << "seed " << mutate.seed() << " run " << i;
        write_file(f.root + "/w.w12", mutate(workspace));
        f.prj->prj_set_workspace_path((f.root + "/w.w12").c_str());
        // The result is not checked, because neither project named in the workspace text exists on
        // disk and a read that drops projects returns 0.
        f.prj->prj_read_workspace_file();
    }
    EXPECT_TRUE(temporaries(f.dir.path()).empty());
}

// Goes further from the format than the mutated golden file: the text is drawn at random from an
// alphabet made of fragments of makefile keywords.
TEST(ProjectMakefile, RandomTextReadsWithoutHarm) {
    ProjectFixture f;
    const std::string alphabet =
        "#!\"\\ \t\nFILES= DEFINES= ##OBJDIR=##TYPE E\nIFCONF\tFinal a.c x.h";
    RandomText random(777);
    for (int iter = 0; iter < 200; ++iter) {
        std::string text = random.text(alphabet, 600);
        write_file(f.pdir + "/robot.m12", text);
        f.fresh();
        EXPECT_EQ(f.prj->prj_read_makefile(), 1);
        // Defaults are restored before writing, so the write does not depend on whatever
        // configuration the random text left behind.
        f.prj->prj_config_init_defaults(cide::kExecutable);
        EXPECT_EQ(f.prj->prj_write_makefile(), 1);
    }
    EXPECT_TRUE(temporaries(f.dir.path()).empty());
}

}  // namespace
