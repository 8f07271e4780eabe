/*
 * Joins the source-level debugger and the simulator to the IDE's frame: the debug toolbar, the
 * debugger's MDI windows, the breakpoint circles and PC arrow in the editors, and mouse clicks on
 * the simulator's panel. A start goes from run_simulator to the session; open_windows and
 * close_windows do the window work at its two ends. Other commands pass through on_command to
 * dispatch, which holds the session's busy guard while they run and then refreshes menus and
 * toolbar. The subwindow pointers are shared state: null means the window is not there. Breakpoint
 * changes are followed by update_editor_marks, which redraws the circles from the session's data.
 */
#include "cide/ui/vek12_debugger.h"

#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QKeySequence>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <sstream>

#include "cide/ui/break_dialog.h"
#include "cide/ui/commands.h"
#include "ide/commands.h"
#include "ide/target.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/output_window.h"
#include "ide/ui/simulator_link.h"
#include "platform/ui/mdi.h"
#include "platform/wirebox/ui/device_windows.h"
#include "sim/ui/simulator_window.h"
#include "sld/ui/debugger_window.h"
#include "sld/ui/watch_model.h"
#include "sld/ui/watch_panes.h"

namespace cide {

using sldui::SldWindow;
using sldui::WatchPane;

namespace {

constexpr const char* kSimTitle = "VU12 HC(S)12(X) Visual Simulator (%s)";
constexpr int kMarkEnabled = 0, kMarkDisabled = 1;
// where the debugger's windows were when the last session ended
constexpr const char* kLayoutSetting = "Debugger Windows";

// The configuration compiles for the HCS12X (the compiler's -m-12x).
bool builds_hcs12x(const ProjectConfig& c) {
    // Options are compared word by word at their start: "-e -m-12x" matches, and so does a longer
    // word such as "-m-12xe", but "-m-12x" in the middle of a word does not.
    std::istringstream words(c.compiler_options);
    for (std::string w; words >> w;)
        if (w.rfind("-m-12x", 0) == 0) return true;
    return false;
}

}  // namespace

// The IDE around the debugger: the Output window, the status bar and the frame's boxes.
class Vek12Debugger::Host final : public sld::Host {
  public:
    explicit Host(CideFrame& f) : f_(f) {}
    void ide_output_print(const std::string& t) override { f_.output_sink().print(t); }
    void ide_status_text(const std::string& t) override { f_.ide_status_text(t); }
    // The text goes in as an argument of "%s", so a percent sign in a message is not read as a
    // format.
    bool ide_ask_yes_no(const std::string& q) override { return f_.ide_ask_yes_no("%s", q); }
    void ide_warning_box(const std::string& t) override { f_.ide_warning_box("%s", t); }
    void ide_error_box(const std::string& t) override { f_.ide_error_box("%s", t); }
    void ide_message_box(const std::string& t, const std::string& caption) override {
        f_.dialogs().message_box(caption, t, plat::BoxIcon::Info, plat::BoxButtons::Ok);
    }
    void ide_post_command(int c) override { f_.on_command(c, 1); }
    std::string ide_start_dir() override { return f_.paths().start_dir; }
    bool prj_is_project_open() override { return f_.shell().prj_is_project_open(); }

  private:
    CideFrame& f_;
};

Vek12Debugger::Vek12Debugger(CideFrame& frame) : frame_(frame) {
    ide::SimulatorLink& link = ide::simulator_link(frame);
    // The order matters: the debugger is built on the host, and the session on the debugger.
    host_ = std::make_unique<Host>(frame);
    d_ = std::make_unique<sld::Debugger>(link.debug_target(), *host_);
    // Converting to the base here, inside the class, works even where the base is not accessible
    // to make_unique.
    DebugSessionFrame& windows = *this;
    session_ = std::make_unique<DebugSession>(*d_, windows);
    d_->add_listener(this);
    link.simulated().run.set_steps_per_tick(kStepsPerTick);
    // putchar and puts reach a console window without a setup of their own
    link.simulated().console_by_default = true;
    link.simulated().run.add_listener(this);
    // The lambda holds this, so the destructor has to take it out of the controller again.
    link.controller().after_command = [this](int id) { session_->simulator_command_done(id); };
    sim_switch_init(switches_);
    // Any window activation is used as the moment to look for a new simulator window or new
    // editors. Both methods pass over what they have already handled, so frequent calls do no
    // harm.
    connect(frame.mdi(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        adopt_simulator_window();
        hook_editors();
    });
    // Without a stored setting layout_ stays as it was, and create_window works out the positions
    // itself.
    if (const auto text = frame.settings().read(kLayoutSetting))
        layout_ = debug_layout_parse(*text);
    build_toolbar();
}

// Start and Run share F5. Qt ignores the shortcuts of disabled actions, so the key works as long
// as toolbar_enabled lets no more than one of the two be enabled at a time; with both enabled the
// key would be ambiguous and trigger neither.
void Vek12Debugger::build_toolbar() {
    using namespace cmd;
    toolbar_ = frame_.addToolBar("Debug");
    toolbar_->setObjectName("DebugToolbar");
    struct Item {
        int id;
        const char* text;
        const char* tip;
        QKeySequence key;
    };
    const Item items[] = {
        {kRunSimulator, "Start", "Start debugging the project's program in the simulator",
         QKeySequence(Qt::Key_F5)},
        {kRun, "Run", "Run to the next breakpoint", QKeySequence(Qt::Key_F5)},
        {kHalt, "Halt", "Halt the running program where it is", QKeySequence(Qt::Key_F6)},
        {kEndSession, "End", "End debugging and close the simulator",
         QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {kRestart, "Restart", "Restart the program from its entry point",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)},
        {kStepOver, "Over", "Step over: run the current line, calls included",
         QKeySequence(Qt::Key_F10)},
        {kStepInto, "Into", "Step into the function called on the current line",
         QKeySequence(Qt::Key_F11)},
        {kStepOut, "Out", "Step out: run to the end of the current function",
         QKeySequence(Qt::SHIFT | Qt::Key_F11)},
        {cmd::kRunToCursor, "To Cursor", "Run to the line of the cursor",
         QKeySequence(Qt::CTRL | Qt::Key_F10)},
        {cmd::kToggleBreak, "Breakpoint", "Set or remove a breakpoint on the line of the cursor",
         QKeySequence(Qt::Key_F9)},
    };
    for (const Item& i : items) {
        QAction* a = toolbar_->addAction(i.text);
        // update_toolbar reads the command number back from here to decide whether the button is
        // enabled.
        a->setData(i.id);
        a->setShortcut(i.key);
        a->setToolTip(QString("%1 (%2)").arg(i.tip, i.key.toString(QKeySequence::NativeText)));
        // the frame's menu item shows the key; the key itself is the toolbar's
        if (QAction* item = frame_.action(i.id)) ide::ide_show_menu_key(item, i.key);
        // The id is copied into the lambda because the items array is gone once build_toolbar
        // returns. The two cursor commands go straight to on_command of this class; the others
        // take the frame's route, as its menu items do.
        connect(a, &QAction::triggered, this, [this, id = i.id] {
            if (id == cmd::kRunToCursor || id == cmd::kToggleBreak)
                on_command(id);
            else
                frame_.on_command(id);
            update_toolbar();
        });
    }
    update_toolbar();
}

void Vek12Debugger::update_toolbar() {
    // Covers calls that arrive before build_toolbar has made the toolbar.
    if (toolbar_ == nullptr) return;
    for (QAction* a : toolbar_->actions())
        a->setEnabled(session_->toolbar_enabled(a->data().toInt()));
}

// The callback and the listeners are taken out while this object is still whole, so neither the
// controller nor the run can call into a destroyed debugger. The windows go before the members are
// freed, because the panes were built on *d_.
Vek12Debugger::~Vek12Debugger() {
    ide::SimulatorLink& link = ide::simulator_link(frame_);
    link.controller().after_command = nullptr;
    link.simulated().run.remove_listener(this);
    destroy_windows();
    d_->remove_listener(this);
}

bool Vek12Debugger::session_active() const { return session_->active(); }

bool Vek12Debugger::target_running() const { return session_->running(); }

bool Vek12Debugger::disassembly_view() const { return d_->sld_view_is_disassembly(); }

void Vek12Debugger::clear_breakpoints() {
    d_->sld_break_clear_all();
    update_editor_marks();
}

void Vek12Debugger::forget_breakpoint_addresses() {
    d_->sld_break_forget_all();
    update_editor_marks();
}

// Module, line and state are all that is handed over, no code address; restore_breakpoints takes
// the same three back.
std::vector<Project::Breakpoint> Vek12Debugger::breakpoints() const {
    std::vector<Project::Breakpoint> v;
    for (const sld::SldSavedBreak& b : d_->sld_saved_breaks())
        v.push_back({b.module, b.line, b.enabled});
    return v;
}

void Vek12Debugger::restore_breakpoints(const std::vector<Project::Breakpoint>& saved) {
    std::vector<sld::SldSavedBreak> v;
    for (const Project::Breakpoint& b : saved) v.push_back({b.module, b.line, b.enabled});
    d_->sld_restore_breaks(v);
    update_editor_marks();
}

void Vek12Debugger::simulator_setup_changed() {
    // the simulator takes the project's descriptor
    ide::simulator_link(frame_).simulated().descriptor.sim_set_descriptor_path(
        frame_.project().prj_get_simulator_setup());
}

bool Vek12Debugger::dispatch(int id) {
    bool done = false;
    {
        // The guard lives in an inner block so that it is released before commands_changed: menus
        // and toolbar are then worked out for the state after the command, not for a busy session.
        const DebugSession::Busy busy = session_->busy_guard();
        if (id == cmd::kRunToCursor) {
            run_to_cursor();
            done = true;
        } else if (id == cmd::kToggleBreak) {
            toggle_break_at_cursor();
            // The cursor commands count as handled even when the session is not stopped and they
            // do nothing. Other numbers need the debugger window; without it the result is false.
            done = true;
        } else if (window_ != nullptr) {
            done = window_->on_command(id);
        }
    }
    commands_changed();
    return done;
}

bool Vek12Debugger::on_command(int id) {
    using namespace cmd;
    switch (id) {
        case kRunSimulator:
            run_simulator();
            return true;
        case kEndSession:
            session_->end();
            return true;
        case kHalt:
            // The target is halted first, and the window then gets the command through dispatch.
            // Without a session Halt does nothing but still counts as handled.
            if (session_->active()) {
                d_->target().ide_target_halt();
                dispatch(kHalt);
                // the halt came while the command was busy: the views follow it now
                session_->target_stopped();
            }
            return true;
        case kBreakDialog:
            break_dialog();
            return true;
        default:
            // False tells the caller that the number was not taken here, as no session is there to
            // take it.
            if (!session_->active()) return false;
            return dispatch(id);
    }
}

void Vek12Debugger::run_simulator() {
    // A second start while the window is open does not load again; it brings the debugger to the
    // front and refreshes its views.
    if (window_ != nullptr) {
        frame_.mdi()->setActiveSubWindow(sub_);
        d_->sld_refresh_views();
        return;
    }
    Project& p = frame_.project();
    // An open project's target replaces the load file chosen before; without one the earlier paths
    // stay. The session starts only if ide_choose_load_file then agrees.
    if (frame_.shell().prj_is_project_open() && !p.target_path().empty()) {
        frame_.paths().load_file = p.target_path();
        frame_.paths().load_dir = kit::path_dir_name(p.target_path());
    }
    if (frame_.ide_choose_load_file()) session_->start(frame_.paths().load_file);
}

void Vek12Debugger::select_simulator() {
    ide::simulator_link(frame_).debug_target().ide_target_select(ide::kTargetSimulator);
}

// Steps in order: descriptor and chip family are set before the simulator window is opened, that
// window is adopted before the work area is measured, and create_window comes last because it lays
// out by the space then free.
bool Vek12Debugger::open_windows(const std::string& path) {
    Project& p = frame_.project();
    ide::SimulatorLink& link = ide::simulator_link(frame_);
    link.simulated().descriptor.sim_remember_descriptor_path(p.prj_get_simulator_setup());
    // without a setup of its own the program runs on a chip of the family it was built for
    // (a derivative chosen in the simulator stays while it is of that family)
    const bool x = frame_.shell().prj_is_project_open() && builds_hcs12x(p.active());
    if (frame_.shell().prj_is_project_open())
        link.simulated().loader.note_built_family(
            path, x ? kit::CpuFamily::kHcs12x : kit::CpuFamily::kHcs12);
    // A default derivative is named only when the families differ. A project built with -m-12x
    // while the simulator is on an HCS12 gives x true and x_now false, so MC9S12XDP512; when both
    // agree the string is empty.
    const bool x_now = link.simulated().sim.sim_get_family() == sim::kFamilyHcs12x;
    link.simulated().default_derivative = x == x_now ? "" : x ? "MC9S12XDP512" : "MC9S12DG256";
    if (link.window() == nullptr) frame_.on_command(ide::cmd::kSimulatorWindow);
    adopt_simulator_window();
    // the work area without the Project Manager is where the debugger's windows go
    frame_.show_project_manager(false);
    // Qt would otherwise do the layout later from the event loop, and create_window would read the
    // viewport's size from before the Project Manager was hidden.
    if (frame_.layout() != nullptr) frame_.layout()->activate();
    return create_window();
}

void Vek12Debugger::windows_shown() {
    frame_.mdi()->setActiveSubWindow(sub_);
    // the console that putchar writes to opened before the debugger's windows covered it
    ide::simulator_link(frame_).device_windows().stack_in_corner(sub_->geometry());
    frame_.ide_update_menus();
}

bool Vek12Debugger::create_window() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    QMdiArea* mdi = frame_.mdi();
    auto make_sub = [mdi](QWidget* w, QRect at) {
        QMdiSubWindow* s = mdi->addSubWindow(w, plat::kFixedSubWindowFlags);
        s->setWindowTitle(w->windowTitle());
        s->setGeometry(at);
        s->show();
        return s;
    };
    // beside each other under the Output window, or as the user left them last time
    const QSize area = mdi->viewport()->size();
    // QRect::bottom() is the last row inside the window, hence the + 1: an Output window at y 0
    // with height 150 has bottom 149 and gives top 150. Hidden or minimized, it takes no space and
    // top stays 0.
    int top = 0;
    if (const QMdiSubWindow* w = frame_.sub_of(frame_.output_window());
        w && w->isVisible() && !w->isMinimized())
        top = w->geometry().bottom() + 1;
    // Remembered positions are used only if they fit the present area, for the frame may have been
    // larger when they were saved; otherwise the layout is computed afresh.
    const DebugLayout layout = layout_ && debug_layout_fits(*layout_, area.width(), area.height())
                                   ? *layout_
                                   : debug_layout(area.width(), area.height(), top);
    const auto rect = [](const DebugRect& r) { return QRect(r.x, r.y, r.w, r.h); };
    autos_ = new WatchPane(*d_, true);
    autos_sub_ = make_sub(autos_, rect(layout.autos));
    globals_ = new WatchPane(*d_, false);
    globals_sub_ = make_sub(globals_, rect(layout.globals));
    window_ = new SldWindow(*d_, font);
    window_->dispatch = [this](int id) { return dispatch(id); };
    window_->end_session = [this] { frame_.on_command(cmd::kEndSession); };
    window_->break_dialog = [this] { break_dialog(); };
    window_->show_help = [this] { frame_.ide_show_help("debugger.html"); };
    globals_->show_help = autos_->show_help = [this] { frame_.ide_show_help("watches.html"); };
    // The pointer is tested when the command comes, not when the lambda is made, since
    // destroy_windows sets it to null.
    window_->show_globals = [this] {
        if (globals_sub_ != nullptr) {
            globals_sub_->showNormal();
            frame_.mdi()->setActiveSubWindow(globals_sub_);
        }
    };
    window_->disassemble = [this](uint32_t at, std::string& text) {
        char buf[256] = {};
        const uint32_t next =
            ide::simulator_link(frame_).debug_target().ide_target_disassemble(at, buf);
        text = buf;
        return next;
    };
    sub_ = make_sub(window_, rect(layout.debugger));
    return true;
}

// May be called again after the windows are gone: the null pointers then skip both the saving and
// the deleting. The destructor relies on this when a session has already closed its windows.
void Vek12Debugger::destroy_windows() {
    // A minimized window's geometry is that of its small title bar. Unless all three windows exist
    // and are unminimized, the positions saved earlier are kept.
    if (sub_ != nullptr && globals_sub_ != nullptr && autos_sub_ != nullptr &&
        !sub_->isMinimized() && !globals_sub_->isMinimized() && !autos_sub_->isMinimized()) {
        const auto rect = [](const QMdiSubWindow* w) {
            const QRect g = w->geometry();
            return DebugRect{g.x(), g.y(), g.width(), g.height()};
        };
        layout_ = DebugLayout{rect(sub_), rect(globals_sub_), rect(autos_sub_)};
        frame_.settings().write(kLayoutSetting, debug_layout_text(*layout_));
    }
    for (QMdiSubWindow** s : {&sub_, &globals_sub_, &autos_sub_}) {
        if (*s == nullptr) continue;
        // The member is cleared before its window is removed, so code that Qt's signals run
        // meanwhile finds null there instead of a window being deleted.
        QMdiSubWindow* w = *s;
        *s = nullptr;
        frame_.mdi()->removeSubWindow(w);
        delete w;
    }
    // These widgets were children of the subwindows and were deleted with them; only the pointers
    // remain to be dropped.
    window_ = nullptr;
    globals_ = autos_ = nullptr;
}

void Vek12Debugger::close_windows() {
    // Takes the arrow and both kinds of circle out of the open editors, then undoes what
    // open_windows did to the work area by showing the Project Manager again.
    for (ide::EditorDocument* doc : frame_.documents()) {
        doc->clear_pc_marker();
        doc->editor()->markerDeleteAll(kMarkEnabled);
        doc->editor()->markerDeleteAll(kMarkDisabled);
    }
    destroy_windows();
    frame_.show_project_manager(true);
    ide::simulator_link(frame_).simulated().devices.sim_slots_close_all();
}

void Vek12Debugger::focus_window() { window_->setFocus(); }

void Vek12Debugger::commands_changed() {
    frame_.ide_update_menus();
    update_toolbar();
}

void Vek12Debugger::halted(bool) {
    // the run's tick is still on the stack: the stop is shown once it has returned
    if (session_->stop_reported())
        QTimer::singleShot(0, this, [this] { session_->show_pending_stop(); });
}

void Vek12Debugger::refresh() {
    // During a slow run each refresh also checks for a reported stop, by the same path as a halt.
    if (ide::simulator_link(frame_).simulated().run.run_state() == sim::kRunSlow) halted(false);
}

void Vek12Debugger::views_changed() {
    // the PC arrow of the editor showing the current line
    for (ide::EditorDocument* doc : frame_.documents()) {
        // Editors for which the session names no line lose their arrow, so the one left from the
        // previous stop disappears.
        if (const std::optional<int> line = session_->pc_line(doc->path()))
            doc->on_command(ide::cmd::kShowPcLine, *line);
        else
            doc->clear_pc_marker();
    }
    update_editor_marks();
    // what the program printed is in sight at every stop, over the source the user clicked
    if (session_active() && !target_running())
        ide::simulator_link(frame_).device_windows().raise_all();
}

void Vek12Debugger::breakpoints_changed() {
    update_editor_marks();
    // the simulator's listing paints the target's breakpoints
    if (simui::SimulatorWindow* w = ide::simulator_link(frame_).window(); w && w->panel())
        w->panel()->update(w->listing_rect());
}

void Vek12Debugger::adopt_simulator_window() {
    simui::SimulatorWindow* w = ide::simulator_link(frame_).window();
    // The parent widget is the MDI subwindow around the simulator. If it is the one already known
    // there is nothing to do; a simulator window opened anew has another parent and gets its
    // filters and title here.
    if (w == nullptr || w->parentWidget() == sim_sub_.data()) return;
    sim_sub_ = w->parentWidget();
    sim_panel_ = w->panel();
    if (sim_sub_ != nullptr) {
        sim_sub_->installEventFilter(this);
        const std::string name = ide::simulator_link(frame_).simulated().sim.sim_derivative_name();
        sim_sub_->setWindowTitle(QString::asprintf(kSimTitle, name.c_str()));
    }
    if (sim_panel_ != nullptr) sim_panel_->installEventFilter(this);
    // Switch state from the previous window must not carry over to the new panel.
    sim_switch_init(switches_);
}

bool Vek12Debugger::eventFilter(QObject* watched, QEvent* event) {
    // The test of ending() keeps a close that arrives while the session is ending from calling
    // end() a second time. The result false lets the close event go on to the window.
    if (watched == sim_sub_.data() && event->type() == QEvent::Close && session_->active() &&
        !session_->ending()) {
        // closing the simulator ends the session before the window goes
        session_->end();
        return false;
    }
    if (watched == sim_panel_.data()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            const QPoint at = m->position().toPoint();
            sim::SimulatorController& c = ide::simulator_link(frame_).controller();
            // A left press that lands on a switch is swallowed here, so the panel does not see it.
            // Numbers that are not simulator commands are dropped by the inner test.
            if (m->button() == Qt::LeftButton &&
                sld::sim_switch_press(switches_, at.x(), at.y(), [&c](int id) {
                    if (sim::SimulatorController::sim_is_command(id)) c.on_command(id);
                }))
                return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The release is swallowed only when the switch code takes it; otherwise the panel
            // gets it as usual.
            if (sld::sim_switch_release(switches_)) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Vek12Debugger::hook_editors() {
    for (ide::EditorDocument* doc : frame_.documents()) {
        QsciScintilla* e = doc->editor();
        // The property marks editors already connected. Without it every window activation would
        // add another connection, and one click in the margin would be handled several times.
        if (e->property("sld_hooked").toBool()) continue;
        e->setProperty("sld_hooked", true);
        e->markerDefine(QsciScintilla::Circle, kMarkEnabled);
        e->setMarkerBackgroundColor(QColor(255, 0, 0), kMarkEnabled);
        e->markerDefine(QsciScintilla::Circle, kMarkDisabled);
        e->setMarkerBackgroundColor(QColor(0x5A, 0x5A, 0x5A), kMarkDisabled);
        // The guard turns null when the document is destroyed, so a late click does not reach a
        // dead document.
        QPointer<ide::EditorDocument> guard(doc);
        connect(e, &QsciScintilla::marginClicked, this,
                [this, guard](int margin, int line, Qt::KeyboardModifiers) {
                    // Clicks in other margins are ignored. The line is passed on as QScintilla
                    // counts it, from 0.
                    if (guard && margin == 1) editor_margin_click(guard->path(), line);
                });
    }
    update_editor_marks();
}

void Vek12Debugger::editor_margin_click(const std::string& path, int line) {
    // False means the click changed nothing to show, so neither the editors nor the debugger's
    // margin are redrawn.
    if (!session_->margin_click(path, line)) return;
    update_editor_marks();
    if (window_ != nullptr) window_->margin()->update();
}

void Vek12Debugger::update_editor_marks() {
    for (ide::EditorDocument* doc : frame_.documents()) {
        QsciScintilla* e = doc->editor();
        // Clearing both kinds before adding leaves no circle behind for a breakpoint that was
        // removed, moved or switched between enabled and disabled. m.line must count from 0, as
        // markerAdd does.
        e->markerDeleteAll(kMarkEnabled);
        e->markerDeleteAll(kMarkDisabled);
        for (const EditorMark& m : session_->editor_marks(doc->path()))
            e->markerAdd(m.line, m.enabled ? kMarkEnabled : kMarkDisabled);
    }
}

// Returns a line counted from 1. An editor counts only if it is the active child and its path
// equals a module's source path; otherwise the debugger window's cursor is asked, and without that
// window the result is 0.
int Vek12Debugger::cursor_line() {
    if (ide::EditorDocument* doc = frame_.edit_top_document();
        doc != nullptr && frame_.active_child() == doc) {
        for (const auto& mod : d_->modules())
            if (mod->source_path == doc->path()) {
                int l = 0, col = 0;
                doc->editor()->getCursorPosition(&l, &col);
                // Looking up the line also switches the debugger to this module, so the line
                // returned belongs to the module on display.
                d_->sld_set_display_module(mod.get());
                // QScintilla counts lines from 0: the cursor on the first line gives l = 0 and the
                // result 1.
                return l + 1;
            }
    }
    return window_ != nullptr ? window_->cursor_line() : 0;
}

void Vek12Debugger::run_to_cursor() {
    // the line is asked for only when the session takes it: asking shows its module
    if (session_->stopped()) session_->run_to_line(cursor_line());
}

void Vek12Debugger::toggle_break_at_cursor() {
    // Checked before cursor_line is called, because that call can change the displayed module even
    // if no breakpoint is set afterwards.
    if (!session_->stopped()) return;
    session_->toggle_break(cursor_line());
    update_editor_marks();
    if (window_ != nullptr) window_->margin()->update();
}

void Vek12Debugger::break_dialog() {
    if (!session_->active()) return;
    // The dialog works on the debugger's breakpoints directly, so the circles and the margin are
    // redrawn afterwards however it was closed.
    run_break_dialog(&frame_, *d_, frame_.dialog_runner);
    update_editor_marks();
    if (window_ != nullptr) window_->margin()->update();
}

}  // namespace cide
