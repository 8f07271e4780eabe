/*
 * Implements the main window of the C IDE: it joins the generic IDE frame to a project shell, a
 * tool runner, a project manager dock, a build toolbar and an optional debugger. Commands from
 * menus, toolbar and dock meet in on_command, which handles some itself, offers the rest to the
 * shell and finally to the base frame. The enabled state of menus and buttons is derived again in
 * ide_update_menus from a fresh snapshot, so code that changes project, build or debug state calls
 * it afterwards. Builds and searches pump Qt events while they run, so commands can arrive in the
 * middle of one; building_ and idle() keep a second build from starting.
 */
#include "cide/ui/cide_frame.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>

#include "cide/ui/commands.h"
#include "cide/ui/project_manager.h"
#include "ide/file_types.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/simulator_link.h"
#include "ide/ui/terminal_link.h"
#include "util/data_dir.h"
#include "util/txt.h"

namespace cide {

namespace fs = std::filesystem;

namespace {

// Appends printed text to a string owned by the caller, which must outlive the sink because just a
// reference is kept. grep uses it to collect a tool's output instead of showing it.
class CaptureSink final : public kit::MessageSink {
  public:
    explicit CaptureSink(std::string& to) : to_(to) {}
    void print(std::string_view text) override { to_.append(text); }

  private:
    std::string& to_;
};

// Walks the colon-separated directories from left to right and returns the first candidate that
// access reports as executable, or an empty string if there is none. With "/usr/bin:/bin" and
// "grep" it tries /usr/bin/grep, then /bin/grep.
std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    // The bound is <= so that a trailing empty entry still ends the loop normally: at becomes size
    // + 1 after the last entry, whether or not that entry was empty.
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(at, end - at) + "/" + program;
        // An empty entry (end == at) is skipped; otherwise the candidate would become "/grep" in
        // the root directory.
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return {};
}

}  // namespace

// The order matters: the shell needs project_ and tools_, the menus need tools_, the dock needs
// the shell, and the toolbar picks up actions the menus made. Until shell_ is set, the overrides
// that test it fall back to the base frame.
CideFrame::CideFrame(plat::SettingsStore& settings, plat::Dialogs& dialogs, QWidget* parent)
    : ide::IdeFrame(ide::IdeProfile::vek12(), settings, dialogs, parent),
      project_(output_sink(), ide::IdeFrame::dialogs()),
      tools_(runner()) {
    project_.mru_add = [this](const std::string& p) { recent().ide_mru_add(p); };
    project_.show_document = [this](const std::string& p) { ide_show_document(p); };
    project_.ide_paths = &paths();
    shell_ = std::make_unique<CideShell>(project_, tools_, *this, ide::IdeFrame::dialogs());
    shell_->box_title = profile().title;
    rebuild_menus();

    pm_ = new ProjectManager(this, *shell_);
    pm_->frame_command = [this](int id) { on_command(id); };
    pm_->open_file = [this](const std::string& p) { ide_show_document(p); };
    addDockWidget(Qt::LeftDockWidgetArea, pm_);
    connect(pm_, &QDockWidget::visibilityChanged, this, [this] { ide_update_menus(); });

    toolbar_ = addToolBar("Build");
    toolbar_->setObjectName("BuildToolbar");
    // what each button does, and its key
    struct Tool {
        int id;
        const char* tip;
        QKeySequence key;
    };
    const Tool tools[] = {
        {cmd::kMake, "Make: compile the file in the editor on top", Qt::CTRL | Qt::Key_F7},
        {cmd::kBuild, "Build: compile what changed and link the target", Qt::Key_F7},
        {cmd::kBuildAll, "Build All: compile every file again and link", Qt::SHIFT | Qt::Key_F7},
        {cmd::kClean, "Clean: remove the files the build made", Qt::CTRL | Qt::SHIFT | Qt::Key_F7},
        {cmd::kStopBuild, "Stop the build: end the running tool and start no other",
         Qt::CTRL | Qt::Key_Pause},
        {cmd::kFindInFiles, "Find in Files: search a text in the files of a folder",
         Qt::CTRL | Qt::SHIFT | Qt::Key_F},
    };
    // Buttons reuse the menu's own action, so enabling, checking and triggering stay the same in
    // both places. Stop has no entry in build_menus and gets its own action here, with the command
    // id in its data so that ide_update_menus can find it.
    for (const Tool& t : tools) {
        if (t.id == cmd::kFindInFiles) toolbar_->addSeparator();
        QAction* a = action(t.id);
        if (t.id == cmd::kStopBuild) {
            a = toolbar_->addAction("Stop");
            a->setData(cmd::kStopBuild);
            connect(a, &QAction::triggered, this, [this] { on_command(cmd::kStopBuild); });
        } else if (a != nullptr) {
            toolbar_->addAction(a);
        }
        // A command without a menu action gets no button, key or tip.
        if (a == nullptr) continue;
        // The key is set on the shared action, so it also belongs to the menu item. The tip ends
        // with the key, as in "Build: compile what changed and link the target (F7)".
        a->setShortcut(t.key);
        a->setToolTip(QString("%1 (%2)").arg(t.tip, t.key.toString(QKeySequence::NativeText)));
    }

    // the toolbar shows the build items: they follow the document on top
    activated_ =
        connect(mdi(), &QMdiArea::subWindowActivated, this, [this] { ide_update_menus(); });
    // The search has its own runner, separate from the build tools' one. Its pump handles events
    // for up to 50 ms at a time, which keeps the window responsive and lets the Stop button be
    // pressed during a search.
    grep_runner_.status = [this](std::string_view t) { ide_status_text(t); };
    grep_runner_.pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
    ide_update_menus();
}

// Cuts the callbacks before the objects they use disappear. The base destructor still runs after
// this class's members are gone, so a signal arriving then must not reach a lambda that calls back
// into this class.
CideFrame::~CideFrame() {
    // the debugger goes first, while the windows and the simulator it works with still exist
    debugger_.reset();
    // the manager goes first, while the shell it shows still exists
    disconnect(pm_, nullptr, this, nullptr);
    // MDI windows can still change activation while the base frame is torn down; without this,
    // ide_update_menus would run on a partly destroyed frame.
    disconnect(activated_);
    // The tree belongs to the shell and outlives the dock, so its change callback is cleared
    // before the dock is deleted.
    shell_->tree().on_change = nullptr;
    delete pm_;
    pm_ = nullptr;
}

// Creates the menus once and arranges them in two bars that differ in the Debug menu alone. The
// lists are cleared first because a rebuild would otherwise leave pointers to earlier menus in
// them.
void CideFrame::build_menus() {
    using namespace cmd;
    normal_bar_.clear();
    debug_bar_.clear();
    auto menu = [this](const char* title) { return new QMenu(QString::fromUtf8(title), this); };

    QMenu* file = menu("&File");
    QMenu* new_file = file->addMenu("&New File");
    QMenu* open_file = file->addMenu("&Open File");
    struct Shortcut {
        const char* text;
        int open_id, new_id;
    };
    // Each row feeds both submenus: the label is shared, while open_id goes to Open File and
    // new_id to New File. The ids stand in the order open, new.
    const Shortcut shortcuts[] = {{"in &Start files directory", kOpenStartDir, kNewStartDir},
                                  {"in &Project directory", kOpenProjectDir, kNewProjectDir},
                                  {"in &Workspace directory", kOpenWorkspaceDir, kNewWorkspaceDir},
                                  {"in &Config files directory", kOpenConfigDir, kNewConfigDir},
                                  {"in &Include files directory", kOpenIncludeDir, kNewIncludeDir},
                                  {"in &Library source directory", kOpenLibSrcDir, kNewLibSrcDir}};
    add(new_file, "i&n Current", kNewCurrent);
    new_file->addSeparator();
    for (const auto& s : shortcuts) add(new_file, s.text, s.new_id);
    add(open_file, "i&n Current", kOpenCurrent);
    open_file->addSeparator();
    for (const auto& s : shortcuts) add(open_file, s.text, s.open_id);
    // items in order; id 0 is a separator
    using Items = std::initializer_list<std::pair<const char*, int>>;
    auto items = [this](QMenu* m, Items list) {
        // Both branches are cast to void because the conditional operator needs matching types and
        // the two calls are made just for their effect.
        for (auto [text, id] : list) id ? (void)add(m, text, id) : (void)m->addSeparator();
    };
    items(file, {{"&Close File", kClose},
                 {"", 0},
                 {"New Workspace", kNewWorkspace},
                 {"Open &Workspace", kOpenWorkspace},
                 {"Close Wor&kspace", kCloseWorkspace},
                 {"", 0},
                 {"&Save", kSave},
                 {"Save &As", kSaveAs},
                 {"Save A&ll", kSaveAll},
                 {"", 0},
                 {"&Print", kPrint},
                 {"", 0}});
    set_recent_menu(file->addMenu("&Recent Workspaces"));
    items(file, {{"", 0}, {"&Exit", kExit}});

    QMenu* edit = menu("&Edit");
    items(edit, {{"&Undo", kUndo},
                 {"&Redo", kRedo},
                 {"", 0},
                 {"Cu&t", kCut},
                 {"&Copy", kCopy},
                 {"&Paste", kPaste},
                 {"&Delete", kDelete},
                 {"", 0},
                 {"Select &All", kSelectAll},
                 {"", 0},
                 {"&Go To Line...", kGotoLine},
                 {"&Find/Replace...", kFindReplace},
                 {"", 0},
                 {"F&ind in Files...", kFindInFiles},
                 {"&Stop search...", kStopSearch}});

    QMenu* project = menu("&Project");
    items(project, {{"Insert &Files into Project", kInsertFiles},
                    {"&Close Active Project", kCloseProject},
                    {"S&et Active Project", kSetActiveProject},
                    {"", 0},
                    {"&Settings", kSettings},
                    {"", 0},
                    {"&Insert New Project into Workspace", kNewProject},
                    {"Insert &Project into Workspace", kInsertProject},
                    {"", 0},
                    {"&View Project Manager", kViewProjectManager}});

    QMenu* build = menu("&Build");
    items(build, {{"&Make", kMake}, {"&Build", kBuild}, {"Build &All", kBuildAll}, {"", 0}});
    QMenu* conf = build->addMenu("&Configuration");
    items(conf, {{"&Debug", kConfigDebug}, {"&Final", kConfigFinal}});
    items(build,
          {{"", 0}, {"C&lean", kClean}, {"", 0}, {"Show Tool &Commands", kShowToolCommands}});
    // The check mark is taken from tools_, which holds the real setting, so a rebuilt menu shows
    // the current state.
    if (QAction* a = action(kShowToolCommands)) {
        a->setCheckable(true);
        a->setChecked(tools_.show_commands);
    }

    QMenu* com = menu("&Open Terminal");
    // Ids run consecutively from kCom1: i = 0 gives "COM&1" with kCom1, and i = 7 gives "COM&8"
    // with kCom1 + 7.
    for (int i = 0; i < 8; ++i) add(com, kit::format("COM&%d", i + 1).c_str(), kCom1 + i);
    items(com, {{"", 0}, {"COM Port &Map...", kPortMap}});
    QMenu* debug = menu("&Debug");
    QMenu* source = debug->addMenu("&Source Level");
    items(source, {{"&Run Simulator", kRunSimulator},
                   {"&Select Simulator Configuration", kSelectSimConfig},
                   {"&Edit Simulator Configuration", kEditSimConfig},
                   {"&Clear Simulator Configuration", kClearSimConfig}});
    items(debug, {{"", 0}, {"&Machine Level", kMachineLevel}, {"", 0}});
    debug->addMenu(com);

    QMenu* dbg = menu("&Debug");
    items(dbg, {{"&Next", kStepOver},
                {"Step Into", kStepInto},
                {"Step Out", kStepOut},
                {"", 0},
                {"Run", kRun},
                {"Run No Breaks", kRunNoBreaks},
                {"Break Running Program", kHalt},
                {"", 0},
                {"Restart", kRestart},
                {"", 0},
                {"Breakpoints", kBreakpoints},
                {"", 0},
                {"&Close", kEndSession},
                {"", 0}});
    // The same terminal menu object hangs under both Debug menus, so its items exist once and work
    // in either bar.
    dbg->addMenu(com);

    QMenu* windows = menu("&Windows");
    install_windows_menu(windows);
    QMenu* help = menu("&Help");
    items(help, {{"Help on VEK", kHelp}, {"", 0}, {"&About", kAbout}});

    normal_bar_ = {file, edit, project, build, debug, windows, help};
    // while debugging, Build stays with its commands greyed (the program being debugged is
    // the build's output)
    debug_bar_ = {file, edit, project, build, dbg, windows, help};
    // States are recomputed just before a menu opens, which catches changes that did not call
    // ide_update_menus themselves.
    for (QMenu* m : {file, new_file, open_file, edit, project, build, conf, debug, source, dbg,
                     help, recent_menu()})
        connect(m, &QMenu::aboutToShow, this, [this] { ide_update_menus(); });
    // Setting the flag to the opposite value forces the next call past its early return. On a
    // rebuild the bar may still hold entries, and without this the new menus would not be
    // installed.
    debugging_bar_ = true;
    set_debugging_bar(false);
}

// Swaps the menu bar between normal and debugging. It returns early when nothing changes, since
// ide_update_menus calls it on each refresh, including while a menu is about to open, and
// refilling the bar then would disturb that menu.
void CideFrame::set_debugging_bar(bool on) {
    if (on == debugging_bar_ && !menuBar()->actions().isEmpty()) return;
    debugging_bar_ = on;
    // Clearing takes the entries off the bar but does not delete the menus, which are children of
    // the frame and can be added again later.
    menuBar()->clear();
    for (QMenu* m : on ? debug_bar_ : normal_bar_) menuBar()->addMenu(m);
}

// Collects the facts that prj_menu_states decides on. pm_ can still be null here because the menus
// are built before the dock, and without a debugger its three flags keep their defaults.
ShellState CideFrame::shell_state() const {
    ShellState s;
    s.workspace_open = shell_->prj_is_workspace_open();
    s.project_loaded = shell_->prj_is_project_open();
    s.active_config = project_.prj_active_config();
    s.project_manager_shown = pm_ && pm_->isVisible();
    s.search_running = shell_->prj_fif_is_running();
    if (ide::EditorDocument* d = edit_top_document()) {
        s.top_is_editor = true;
        s.top_file = d->path();
    }
    if (debugger_) {
        s.debugging = debugger_->session_active();
        s.target_running = debugger_->target_running();
        s.disassembly_view = debugger_->disassembly_view();
    }
    return s;
}

// Leaves the context untouched when there is no debugger, so the caller's default stands.
void CideFrame::fill_menu_context(ide::MenuContext& c) const {
    if (debugger_) c.debugger_active = debugger_->session_active();
}

// Works in layers, each overriding the one before: the base frame's states, then the project
// rules, then the restrictions while something is running. Changing the order would let a general
// rule enable a command that must stay off.
void CideFrame::ide_update_menus() {
    IdeFrame::ide_update_menus();
    if (!shell_) return;
    ShellState st = shell_state();
    ide::MenuContext c;
    // The simulator's existence is known to its host, not to the shell, so it is fetched through a
    // temporary context and copied into the snapshot.
    if (ide::SimulatorHost* h = simulator_host()) h->fill_menu_context(c);
    st.simulator_exists = c.simulator_exists;
    for (auto [id, on] : prj_menu_states(st))
        if (QAction* a = action(id)) a->setEnabled(on);
    // This step just disables. When the work ends, the next refresh runs the project rules again,
    // and they decide what comes back on.
    if (building_ || !idle() || st.search_running)
        for (int id : {cmd::kMake, cmd::kBuild, cmd::kBuildAll, cmd::kClean, cmd::kFindInFiles})
            if (QAction* a = action(id)) a->setEnabled(false);
    // The toolbar is still null during the first menu build. Stop is recognised by the id in its
    // data and is enabled for a build or a search, the two things it can end.
    if (toolbar_ != nullptr)
        for (QAction* a : toolbar_->actions())
            if (a->data().toInt() == cmd::kStopBuild) a->setEnabled(building_ || st.search_running);
    set_debugging_bar(st.debugging);
}

// Builds titles such as "demo (Final) - Valdor <title> - [/w/main.c *]", where the star marks
// unsaved changes. Without a document the bracketed part is dropped, and without a project the
// first field is "No Project".
void CideFrame::ide_update_title() {
    if (!shell_) return IdeFrame::ide_update_title();
    // the first field names the active project
    std::string first = shell_->prj_is_project_open()
                            ? project_.project_name() +
                                  (project_.prj_active_config() == kFinal ? " (Final)" : " (Debug)")
                            : "No Project";
    std::string t;
    if (ide::EditorDocument* d = edit_top_document()) {
        const std::string& full = d->file().file_name;
        // Long paths are cut near 120 bytes at a character boundary, so a multi-byte character is
        // not split. The star is added after the cut and therefore stays visible.
        std::string name = full.substr(0, kit::txt_char_boundary(full, 120));
        if (d->on_command(cmd::kQueryModified)) name += " *";
        t = kit::format("%s - Valdor %s - [%s]", first.c_str(), profile().title.c_str(),
                        name.c_str());
    } else {
        t = kit::format("%s - Valdor %s", first.c_str(), profile().title.c_str());
    }
    set_frame_title(t);
}

// Resolves a relative name against the object directory first, then the project directory, and
// takes the first file that exists. For "../main.c" reported from /p/obj, it tries the canonical
// form of /p/obj/../main.c, which is /p/main.c. Absolute names, and relative ones found in neither
// place, go to the base frame unchanged.
ide::EditorDocument* CideFrame::ide_output_jump_to_source(const std::string& file, int number) {
    std::string path = file;
    if (!file.empty() && file[0] != '/') {
        // tools name files relative to the folder they ran in
        std::error_code ec;
        for (const std::string& dir : {project_.object_dir_path(), project_.project_dir()}) {
            if (dir.empty()) continue;
            std::string c = path_canonical_fwd(dir + "/" + file);
            if (fs::exists(c, ec)) {
                path = c;
                break;
            }
        }
    }
    return IdeFrame::ide_output_jump_to_source(path, number);
}

std::vector<std::string> CideFrame::document_paths() {
    std::vector<std::string> v;
    for (ide::EditorDocument* d : documents()) v.push_back(d->path());
    return v;
}

// Saves modified documents that belong to the project and are not of the plain text type; others
// keep their unsaved changes. The loop runs over a copy of the list, so a command that alters the
// open documents cannot upset the iteration.
void CideFrame::save_project_documents() {
    for (ide::EditorDocument* d : std::vector<ide::EditorDocument*>(documents()))
        if (d->modified() && d->file().type != ide::kDocText &&
            project_.prj_file_in_project(d->path()))
            d->on_command(cmd::kSaveForBuild);
}

// Does nothing without an active session, so it can be called unconditionally. The end goes
// through the debugger's own command, the same one the menu uses.
void CideFrame::end_debug_session() {
    if (debugger_ && debugger_->session_active()) debugger_->on_command(cmd::kEndSession);
}

void CideFrame::show_project_manager(bool on) {
    pm_->setVisible(on);
    ide_update_menus();
}

int CideFrame::type_select(int& type) { return run_type_select(this, type, dialog_runner); }

int CideFrame::project_settings(ProjectSettingsModel& m) {
    // The dock ignores clicks while the modal dialog is up, because the dialog edits project data
    // that a click could otherwise act on. The flag must be reset before returning.
    pm_->ignore_clicks = true;
    int r = run_project_settings(this, m, dialog_runner,
                                 [this](const std::string& e) { ide_error(e); });
    pm_->ignore_clicks = false;
    return r;
}

int CideFrame::file_settings(int doc_type, FileSettingsModel& m) {
    return run_file_settings(this, doc_type, m, dialog_runner);
}

int CideFrame::project_select(ProjectSelectModel& m) {
    pm_->ignore_clicks = true;
    int r = run_project_select(this, m, dialog_runner);
    pm_->ignore_clicks = false;
    return r;
}

void CideFrame::file_properties(const FileProperties& p) {
    run_file_properties(this, p, dialog_runner);
}

int CideFrame::find_in_files_dialog(FindInFiles& f) {
    return run_find_in_files(this, f, dialog_runner);
}

// Runs grep with the given arguments, appends what it prints to output and returns the runner's
// result, or -1 with a message if the program was not found. The call blocks, but events are
// handled meanwhile through grep_runner_.pump.
int CideFrame::grep(const std::vector<std::string>& args, std::string& output) {
    // The search of PATH happens once per process, so a later change to PATH has no effect here.
    static const std::string program = find_on_path("grep");
    if (program.empty()) {
        output_sink().print("Can't find the search program grep\n");
        return -1;
    }
    CaptureSink capture(output);
    grep_runner_.output = &capture;
    int rc = plat::ide_run_piped(grep_runner_, program.c_str(), "grep " + join_args(args));
    // The sink is a local object, so the runner must not keep its address beyond this call.
    grep_runner_.output = nullptr;
    ide_status_ready();
    return rc;
}

// Lets long-running shell work handle pending events for up to 20 ms. Commands can be triggered
// from inside this call, so callers must expect state to change across it.
void CideFrame::pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

// ---- start-up

ide::TerminalHost* cide_install_terminals(CideFrame& frame, plat::SettingsStore& port_store) {
    // The callbacks below capture this raw pointer, so the host must live as long as the frame or
    // its project can call them.
    auto* terminals = new ide::TerminalHost(frame, port_store);  // owned by the frame
    frame.on_terminal_defaults = [terminals] {
        terminals->settings().term_set_target_defaults(16);
    };
    // Terminal settings are stored in the project's own file: this callback writes them, and the
    // next one receives entries back by key.
    frame.project().term_write_settings = [terminals](FILE* f) {
        terminals->settings().term_write_settings(f);
    };
    frame.project().term_read_settings_entry = [terminals](const std::string& key, FILE* f) {
        terminals->settings().term_read_settings_entry(key, f);
    };
    return terminals;
}

// Sets the directories that later steps depend on, so it has to run before a workspace is opened.
// If the start directory is unknown it reports an error and returns, leaving the help, tool,
// template and dialog paths unset.
void CideFrame::prj_init_paths(const std::string& program_file, const std::string& command_line) {
    project_.prj_set_project_path(nullptr);
    ide_clear_load_file();
    paths().init(program_file);
    const std::string& start = paths().start_dir;
    if (start.empty()) {
        ide_error("Can't retrieve start directory");
        return;
    }
    paths().help_file = kit::kit_help_dir(start) + "/vek12/index.html";
    runner().start_dir = start;
    project_.program_dir = start;
    shell_->template_dir = kit::kit_data_dir(start) + "/templates/vek12";
    std::error_code ec;
    std::string initial;
    // The first dialog directory is chosen in order: a directory given on the command line, else
    // the folder of the most recent workspace, else HOME, else the start directory. The recent
    // list is consulted just when there is no argument; an argument that names a file goes
    // straight on to HOME.
    std::string arg = ide::ide_command_line_path(command_line);
    if (!arg.empty()) {
        if (fs::is_directory(arg, ec)) initial = arg;
    } else if (const std::string* w = recent().ide_mru_get(0)) {
        if (fs::is_directory(kit::path_dir_name(*w), ec)) initial = kit::path_dir_name(*w);
    }
    if (initial.empty()) {
        const char* home = std::getenv("HOME");
        initial = home && fs::is_directory(home, ec) ? home : start;
    }
    project_.initial_dir = initial;
    paths().dialog_dir = initial;
}

void CideFrame::prj_open_workspace_file(const std::string& command_line) {
    shell_->prj_open_workspace_file(ide::ide_command_line_path(command_line));
    ide_update_menus();
}

// ---- commands

std::string CideFrame::shortcut_dir(int id) const {
    using namespace cmd;
    // paths() is not const, hence the cast; the value is merely read.
    const std::string& start = const_cast<CideFrame*>(this)->paths().start_dir;
    const std::string parent = kit::kit_data_dir(start);
    // An empty result means that there is no such directory now, for example no open project, and
    // the caller then keeps its current one. The library source pair is served by the default
    // branch.
    switch (id) {
        case kOpenStartDir:
        case kNewStartDir:
            return parent.empty() ? "" : parent + "/src/startup/vek12";
        case kOpenProjectDir:
        case kNewProjectDir:
            return shell_->prj_is_project_open() ? project_.project_dir() : "";
        case kOpenWorkspaceDir:
        case kNewWorkspaceDir:
            return project_.prj_workspace_dir() ? project_.prj_workspace_dir() : "";
        case kOpenConfigDir:
        case kNewConfigDir:
            return parent.empty() ? "" : parent + "/config/vek12";
        case kOpenIncludeDir:
        case kNewIncludeDir:
            return parent.empty() ? "" : parent + "/include";
        default:
            return parent.empty() ? "" : parent + "/src";
    }
}

// Open and New share this code; the id tells them apart because open ids lie at or below kOpenLast
// and new ids above it. The caller passes ids from kOpen to kNewLast.
void CideFrame::dir_shortcut_command(int id) {
    const bool is_open = id <= cmd::kOpenLast;
    if (id == cmd::kOpenCurrent || id == cmd::kNewCurrent) {
        is_open ? open_document_command(id) : new_document_command(id);
        return;
    }
    // a shortcut never changes the remembered directory
    const std::string remembered = paths().dialog_dir;
    std::string dir = shortcut_dir(id);
    std::error_code ec;
    // The dialog takes its starting folder from dialog_dir, so the shortcut is put there for the
    // length of one command. A missing folder leaves the remembered one in use.
    if (!dir.empty() && fs::is_directory(dir, ec)) paths().dialog_dir = dir;
    is_open ? open_document_command(id) : new_document_command(id);
    paths().dialog_dir = remembered;
}

// Runs one build command at a time. Events are handled while tools run, so a second click can
// arrive here during a build; it is dropped without a message. A fatal error is printed to the
// output window, and control still reaches the lines that clear building_ and enable the commands
// again.
void CideFrame::run_build_command(int id) {
    if (building_ || !idle()) return;
    building_ = true;
    // A stop requested earlier must not carry over into this build.
    tools_.clear_stop();
    ide_update_menus();
    try {
        // Make compiles the document on top and does nothing without a document or an open
        // project. The other ids go to the shell.
        if (id == cmd::kMake) {
            ide::EditorDocument* top = edit_top_document();
            if (top && shell_->prj_is_project_open()) {
                std::string path = top->path();
                shell_->build().prj_make_file(path.c_str());
            }
        } else {
            shell_->on_command(id);
        }
    } catch (const kit::FatalError& e) {
        output_sink().print(kit::format("%s\n", e.what()));
    }
    building_ = false;
    ide_status_ready();
    ide_update_menus();
}

// Returns true when the command was handled. Fixed ids come first, then the id ranges for
// directory shortcuts and recent workspaces, then project closing, then the shell, and last the
// base frame. An id caught early does not reach the later handlers, so the order is part of the
// behaviour.
bool CideFrame::on_command(int id, std::intptr_t arg) {
    using namespace cmd;
    if (!shell_) return IdeFrame::on_command(id, arg);
    switch (id) {
        case kKeyOpen:
            dir_shortcut_command(kOpenCurrent);
            return true;
        case kSaveAll:
            // Documents are saved before the project, from a copy of the list. The title is
            // refreshed afterwards because the star for unsaved changes may have to go.
            for (ide::EditorDocument* d : std::vector<ide::EditorDocument*>(documents()))
                if (d->modified()) d->on_command(kSave);
            shell_->prj_save_all();
            ide_update_title();
            return true;
        case kMake:
        case kBuild:
        case kBuildAll:
        case kClean:
        case kUpdateDependencies:
            run_build_command(id);
            return true;
        case kShowToolCommands:
            tools_.show_commands = !tools_.show_commands;
            // The action is set from the stored value, so the check mark agrees with it even when
            // the command did not come from a click on the item.
            if (QAction* a = action(kShowToolCommands)) a->setChecked(tools_.show_commands);
            return true;
        case kStopBuild:
            // Both flags are set without checking which job is running, so one button ends a build
            // as well as a search.
            tools_.request_stop();
            shell_->fif().stop = true;
            return true;
        case kRunSimulator:
            if (debugger_) return debugger_->on_command(id);
            return IdeFrame::on_command(kSimulator, arg);
        case kSelectSimConfig: {
            plat::FileDialogRequest r;
            r.title = "Select Target Description File";
            r.initial_dir = project_.project_dir();
            r.filters = {{"Target Description (*.hc12sim)", "*.hc12sim"}};
            r.must_exist = true;
            // Cancelling the dialog keeps the present setup. A chosen file is stored in the
            // project and saved at once through kSaveAll, which also saves modified documents.
            if (auto chosen = dialogs().file_dialog(r)) {
                project_.prj_set_simulator_setup(chosen->c_str());
                on_command(kSaveAll);
            }
            if (debugger_) debugger_->simulator_setup_changed();
            return true;
        }
        case kClearSimConfig:
            project_.prj_set_simulator_setup(nullptr);
            on_command(kSaveAll);
            if (debugger_) debugger_->simulator_setup_changed();
            return true;
        case kEditSimConfig:
            return IdeFrame::on_command(id, arg);
        case kStepOver:
        case kStepInto:
        case kStepOut:
        case kRestart:
        case kRun:
        case kRunNoBreaks:
        case kHalt:
        case kEndSession:
            // Without a debugger these commands have no effect but still count as handled, so they
            // are not passed on.
            if (debugger_) debugger_->on_command(id);
            ide_update_menus();
            return true;
        case kBreakpoints:
            if (debugger_) debugger_->on_command(kBreakDialog);
            return true;
        default:
            break;
    }
    if (id >= kOpen && id <= kNewLast) {
        dir_shortcut_command(id);
        return true;
    }
    if (id >= kRecent0 && id <= kRecentLast) {
        if (const std::string* p = recent().ide_mru_get(id - kRecent0)) {
            // The name is copied because closing or reading a workspace can update the recent
            // list, and p points into that list.
            std::string path = *p;
            if (shell_->prj_is_workspace_open()) {
                // the questions first: Cancel keeps the workspace open as it was
                if (!ide_ask_close_questions(documents())) return true;
                // The project closes before its documents do, and the new workspace is read once
                // both are gone.
                shell_->prj_close_workspace();
                edit_close_all_ask_save();
            }
            shell_->prj_read_workspace(path.c_str());
        }
        return true;
    }
    if ((id == kCloseWorkspace || id == kCloseProject) && shell_->prj_is_project_open()) {
        // closing the project closes its documents: every question before anything closes
        if (!ide_ask_close_questions(documents())) return true;
        shell_->on_command(id, arg);
        // Documents still open may hold an answer given for this close; it is cleared so that a
        // later close asks again.
        for (ide::EditorDocument* d : documents()) d->set_close_answer(std::nullopt);
        return true;
    }
    // The shell goes first, so it can take over commands that the base frame would also accept.
    if (shell_->on_command(id, arg)) return true;
    return IdeFrame::on_command(id, arg);
}

// Closes in stages: questions, then the project, then the base frame's own handling, which may
// still refuse. During a build or other activity the first two stages are skipped and the base
// frame decides alone.
void CideFrame::closeEvent(QCloseEvent* e) {
    if (!building_ && idle() && shell_->prj_is_project_open()) {
        // every question before the project closes: Cancel leaves it open as it was
        if (!ide_prepare_close_all()) {
            e->ignore();
            return;
        }
        shell_->prj_close_project();
    }
    IdeFrame::closeEvent(e);
    // The recent list is saved and the shell shut down just for an accepted close; after a refusal
    // the window stays in use and needs the shell.
    if (!e->isAccepted()) return;
    ide_mru_save();
    shell_->prj_shutdown();
}

}  // namespace cide
