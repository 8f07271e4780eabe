/*
 * Runs the IDE's main window: the MDI area with its documents and tool windows, the menus, keys,
 * status line, boxes and file dialogs. Menu items and most keys end in on_command, which carries
 * out the frame's own ids and passes the rest to the hooks, the simulator and the active child, in
 * that order. docs_ lists the open editors and actions_ finds a menu item by its id, which
 * ide_update_menus uses to enable or grey it. Closing takes two passes: all questions are asked
 * and their answers stored in the documents, then the windows close without asking again.
 */
#include "ide/ui/frame.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "ide/arrange.h"
#include "ide/assemble.h"
#include "ide/commands.h"
#include "ide/file_types.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/find_dialog.h"
#include "ide/ui/fonts.h"
#include "ide/ui/output_window.h"
#include "ide/ui/simulator_host.h"
#include "ide/ui/splash.h"
#include "platform/ui/help_viewer.h"
#include "util/data_dir.h"
#include "util/path.h"
#include "util/sink.h"
#include "util/txt.h"

namespace ide {

// The caller's dialogs are wrapped by save_guard_, and the frame's own dialogs go through
// dialogs_, which is bound to that guard. Members are set up in the order of their declaration, so
// save_guard_ must stand before dialogs_ and own_help_ before help_.
IdeFrame::IdeFrame(IdeProfile profile, plat::SettingsStore& settings, plat::Dialogs& dialogs,
                   QWidget* parent)
    : QMainWindow(parent),
      profile_(std::move(profile)),
      settings_(settings),
      save_guard_(dialogs, profile_.title),
      dialogs_(save_guard_),
      own_help_(std::make_unique<plat::QtHelp>()),
      help_(own_help_.get()) {
    setObjectName("VekFrame");
    setWindowTitle(QString::fromStdString(profile_.title));
    // the frame's icon, which the child windows show too (never the toolkit's own)
    setWindowIcon(ide_program_icon());
    // An icon the program has already set for the application is kept.
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(windowIcon());
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("MDIClient");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    status0_ = new QLabel("Ready", this);
    status1_ = new QLabel("", this);
    status1_->setMinimumWidth(160);
    statusBar()->addWidget(status0_, 1);
    statusBar()->addPermanentWidget(status1_);
    statusBar()->setSizeGripEnabled(true);

    // The guard gets a function rather than a list, so it sees the documents that are open when it
    // asks.
    save_guard_.set_open_files([this] {
        std::vector<std::string> paths;
        for (EditorDocument* d : docs_) paths.push_back(d->path());
        return paths;
    });
    runner_.output = &tool_output_;
    runner_.status = [this](std::string_view t) { ide_status_text(t); };
    runner_.error_box = [this](std::string_view t) { ide_error(std::string(t)); };
    // Handles waiting events for up to 50 ms, which keeps the window alive during a run. It also
    // means that commands and a close can arrive in the middle of one; assemble and closeEvent
    // test for that.
    runner_.pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };

    // The list is read before the menu that shows it is filled, and build_menus comes before
    // fill_recent_menu, which does nothing while recent_menu_ is null.
    recent_.ide_mru_load(settings_);
    build_menus();
    install_keys();
    fill_recent_menu();
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // the frame's Ctrl+F4 closes through the child's close question; the child's own
        // system-menu key would make the key ambiguous
        if (sub && sub->systemMenu())
            for (QAction* a : sub->systemMenu()->actions())
                if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4)) a->setShortcut({});
        // The signal also comes with null, when no window is active any more; the title has to
        // lose the document's name then too.
        if (sub)
            if (auto* doc = qobject_cast<EditorDocument*>(sub->widget())) {
                doc->activated();
                // the editor has the focus, not the document: show its caret here
                doc->edit_show_line_col();
            }
        ide_update_title();
    });
    ide_update_menus();
}

// The frame owns the host, and a host set earlier is destroyed here. The menus follow at once
// because the host has a say in their states.
void IdeFrame::set_simulator_host(std::unique_ptr<SimulatorHost> host) {
    simulator_ = std::move(host);
    ide_update_menus();
}

// destroying_ is set first because children on their way out may still ask for a menu update.
// subWindowList returns a copy, so deleting while walking it is fine.
IdeFrame::~IdeFrame() {
    destroying_ = true;
    help_->close_all();
    // children go first, while the frame's lists still exist
    for (QMdiSubWindow* sub : mdi_->subWindowList()) delete sub;
}

// An id without a key gives an empty sequence, which add() takes as nothing to show. A key entered
// here is only displayed; it still needs install_keys, the editor or the window system to act on
// it.
QKeySequence ide_menu_key(int id) {
    using namespace cmd;
    // the keys the frame's table or the editor carries out; the menus only show them
    struct Key {
        int id;
        QKeySequence key;
    };
    static const Key keys[] = {
        {kOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {kClose, QKeySequence(Qt::CTRL | Qt::Key_F4)},
        {kSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {kExit, QKeySequence(Qt::ALT | Qt::Key_F4)},
        {kUndo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {kRedo, QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {kCut, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {kCopy, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {kPaste, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {kDelete, QKeySequence(Qt::Key_Delete)},
        {kSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {kFindReplace, QKeySequence(Qt::CTRL | Qt::Key_F)},
    };
    for (const Key& k : keys)
        if (k.id == id) return k.key;
    return {};
}

// Ctrl+S, for example, is on the Save item and also on an action from install_keys. Were both live
// in the window, Qt would call the key ambiguous and trigger neither.
void ide_show_menu_key(QAction* item, const QKeySequence& key) {
    item->setShortcut(key);
    // the menu item itself never takes the key
    item->setShortcutContext(Qt::WidgetShortcut);
}

QAction* IdeFrame::add(QMenu* menu, const char* text, int id) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setData(id);
    // the key itself goes to the editor or the frame's table
    if (QKeySequence key = ide_menu_key(id); !key.isEmpty()) ide_show_menu_key(a, key);
    connect(a, &QAction::triggered, this, [this, id] { on_command(id); });
    // A later item with the same id takes over the entry. Menus that are refilled depend on this,
    // since clear() deletes their old actions and would leave the map pointing at them.
    actions_[id] = a;
    return a;
}

// Null for an id that is in no menu, such as the COM ports when the profile has no terminal menu;
// callers have to test for it.
QAction* IdeFrame::action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void IdeFrame::build_menus() {
    using namespace cmd;
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu("&File");
    add(file, "&New", kNew);
    add(file, "&Open", kOpen);
    add(file, "&Close", kClose);
    file->addSeparator();
    add(file, "&Save", kSave);
    add(file, "Save &As", kSaveAs);
    add(file, "Save A&ll", kSaveAll);
    file->addSeparator();
    add(file, "&Print", kPrint);
    file->addSeparator();
    recent_menu_ = file->addMenu("&Recent files");
    file->addSeparator();
    add(file, "&Exit", kExit);

    QMenu* edit = bar->addMenu("&Edit");
    add(edit, "&Undo", kUndo);
    add(edit, "&Redo", kRedo);
    edit->addSeparator();
    add(edit, "Cu&t", kCut);
    add(edit, "&Copy", kCopy);
    add(edit, "&Paste", kPaste);
    add(edit, "&Delete", kDelete);
    edit->addSeparator();
    add(edit, "Select &All", kSelectAll);
    edit->addSeparator();
    add(edit, "&Find/Replace", kFindReplace);

    QMenu* debug = bar->addMenu("&Debug");
    // Null when the profile has no terminal menu. The loop below and the list at the end of the
    // method both allow for that.
    QMenu* term = profile_.terminal_menu ? debug->addMenu("&Terminal") : nullptr;
    for (int i = 0; term && i < 8; ++i) {
        // The ids must run on without a gap: i = 0 gives COM1 with kCom1, i = 7 gives COM8 with
        // kCom1 + 7.
        std::string t = kit::format("COM&%d", i + 1);
        add(term, t.c_str(), kCom1 + i);
    }
    if (term) {
        term->addSeparator();
        add(term, "COM Port &Map...", kPortMap);
    }
    add(debug, "&Simulator", kSimulator);
    add(debug, "&Device Windows", kDeviceWindows);
    add(debug, "&Assemble", kAssemble);

    windows_menu_ = bar->addMenu("&Windows");
    install_windows_menu(windows_menu_);
    QMenu* help = bar->addMenu("&Help");
    add(help, "&Help on BRANT 6", kHelp);
    help->addSeparator();
    add(help, "&About", kAbout);

    // States are worked out when a menu opens, as much may have changed since the last time. The
    // Windows menu is not in the list because install_windows_menu connects its own handler.
    for (QMenu* m : {file, edit, debug, term, help, recent_menu_})
        if (m) connect(m, &QMenu::aboutToShow, this, [this] { ide_update_menus(); });
}

// Clearing the bar removes its entries but not the QMenu objects, which are its children and are
// deleted here. Only direct children are taken, because a submenu goes with its parent menu and
// would be deleted twice. The map and the two pointers are reset before building, as they refer to
// deleted objects. The new items start enabled until the next ide_update_menus.
void IdeFrame::rebuild_menus() {
    menuBar()->clear();
    for (QMenu* m : menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete m;
    actions_.clear();
    recent_menu_ = windows_menu_ = nullptr;
    build_menus();
    fill_recent_menu();
}

void IdeFrame::install_windows_menu(QMenu* menu) {
    windows_menu_ = menu;
    // The window list is made anew at every opening, so the raw window pointers held by its items
    // belong to windows that exist when the menu is shown.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        ide_update_menus();
        menu->clear();
        add(menu, "&Cascade", cmd::kCascade);
        add(menu, "&Tile", cmd::kTile);
        add(menu, "Close &All", cmd::kCloseAll);
        auto subs = mdi_->subWindowList();
        if (!subs.isEmpty()) menu->addSeparator();
        int n = 1;
        for (QMdiSubWindow* s : subs) {
            // The digit is the access key: the first window becomes "&1" and its title. From the
            // tenth on, "&10" repeats the key 1.
            QAction* a = menu->addAction(QString("&%1 %2").arg(n++).arg(s->windowTitle()));
            a->setCheckable(true);
            a->setChecked(s == mdi_->currentSubWindow());
            connect(a, &QAction::triggered, this, [this, s] { mdi_->setActiveSubWindow(s); });
        }
    });
    // Filled once now as well, so that actions_ knows the three ids before the menu is first
    // opened.
    add(menu, "&Cascade", cmd::kCascade);
    add(menu, "&Tile", cmd::kTile);
    add(menu, "Close &All", cmd::kCloseAll);
}

// kKeyOpen shares a case with kOpen in on_command. The arrows, kKeyFind and kKeySave have no case
// in its switch and are passed on, so what they do depends on who takes them.
void IdeFrame::install_keys() {
    using namespace cmd;
    // the accelerator table: keys that reach the frame as commands
    struct Key {
        QKeySequence seq;
        int id;
    };
    const Key keys[] = {{QKeySequence(Qt::Key_Down), kKeyDown},
                        {QKeySequence(Qt::Key_Left), kKeyLeft},
                        {QKeySequence(Qt::Key_Right), kKeyRight},
                        {QKeySequence(Qt::Key_Up), kKeyUp},
                        {QKeySequence(Qt::CTRL | Qt::Key_F), kKeyFind},
                        {QKeySequence(Qt::CTRL | Qt::Key_O), kKeyOpen},
                        {QKeySequence(Qt::CTRL | Qt::Key_S), kKeySave}};
    // the MDI keys: Ctrl+F4 closes the active child, Ctrl+F6 activates the next
    auto* close_key = new QAction(this);
    close_key->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(close_key, &QAction::triggered, this, [this] {
        // Goes through close_child, so the child can still refuse.
        if (QWidget* w = active_child()) close_child(w);
    });
    addAction(close_key);
    auto* next_key = new QAction(this);
    next_key->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
    connect(next_key, &QAction::triggered, mdi_, &QMdiArea::activateNextSubWindow);
    addAction(next_key);
    for (const auto& k : keys) {
        auto* a = new QAction(this);
        a->setShortcut(k.seq);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setData(k.id);
        // Copied for the lambda, which outlives the local table.
        int id = k.id;
        connect(a, &QAction::triggered, this, [this, id] { on_command(id); });
        addAction(a);
    }
}

// Makes the items anew each time, through add(), so picking one arrives in on_command as its
// recent-file id. During rebuild_menus there is no such menu for a while, hence the test.
void IdeFrame::fill_recent_menu() {
    if (!recent_menu_) return;
    recent_menu_->clear();
    for (const auto& item : recent_.menu_items()) {
        QAction* a = add(recent_menu_, item.text.c_str(), item.command);
        a->setEnabled(item.enabled);
    }
}

// A child's QWidget and IdeChild sides are separate base classes, so only a dynamic_cast leads
// from one to the other. The result is null for a plain widget.
IdeChild* IdeFrame::child_of(QWidget* w) const { return w ? dynamic_cast<IdeChild*>(w) : nullptr; }

QMdiSubWindow* IdeFrame::sub_of(QWidget* w) const {
    for (QMdiSubWindow* s : mdi_->subWindowList())
        if (s->widget() == w) return s;
    return nullptr;
}

// While another top-level window such as the Find dialog is active, activeSubWindow gives null,
// but currentSubWindow still names the child last worked in. Commands from that dialog need the
// latter.
QWidget* IdeFrame::active_child() const {
    QMdiSubWindow* s = mdi_->currentSubWindow();
    if (!s) s = mdi_->activeSubWindow();
    return s ? s->widget() : nullptr;
}

// Does nothing for a widget that is not in the MDI area.
void IdeFrame::activate_child(QWidget* child) {
    if (QMdiSubWindow* s = sub_of(child)) {
        mdi_->setActiveSubWindow(s);
        child->setFocus();
    }
}

// True means the child is gone or was not in the MDI area; false means that it refused and nothing
// changed.
bool IdeFrame::close_child(QWidget* child) {
    QMdiSubWindow* s = sub_of(child);
    if (!s) return true;
    if (IdeChild* c = child_of(child); c && !c->query_close()) return false;
    // The window is taken out and deleted by hand instead of through close(), which would send the
    // child a close event after query_close has already settled the matter. removeSubWindow gives
    // up ownership, so the delete is ours; the child goes with its window.
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    mdi_->removeSubWindow(s);
    delete s;
    ide_update_title();
    return true;
}

void IdeFrame::close_all() {
    // every question first: a Cancel leaves every window as it was
    if (!ide_prepare_close_all()) return;
    // close_child calls query_close on each child again. Editors then act on their stored answer;
    // other children have already been asked once in ide_prepare_close_all, so they must be able
    // to answer twice.
    for (QMdiSubWindow* s : mdi_->subWindowList()) close_child(s->widget());
}

// Takes the visible windows that are not minimised, from the bottom of the stack to the top, so
// the last one is the topmost. The rectangles are matched to them by index.
void IdeFrame::arrange(bool tile) {
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : mdi_->subWindowList(QMdiArea::StackingOrder))
        if (s->isVisible() && !s->isMinimized()) subs.push_back(s);
    if (subs.isEmpty()) return;
    // A maximised window is restored first, as it would otherwise not take its share of the area.
    for (QMdiSubWindow* s : subs)
        if (s->isMaximized()) s->showNormal();
    QRect a = mdi_->viewport()->rect();
    WinRect area{a.x(), a.y(), a.width(), a.height()};
    const int n = static_cast<int>(subs.size());
    // one title bar: the frame of a window less its client
    QMdiSubWindow* top = subs.back();
    // With a window 430 high and a client of 400 the step is 30; a difference of 12 is raised to
    // 20, so that the title bars stay apart.
    const int step = std::max(20, top->height() - top->contentsRect().height());
    auto rects = tile ? ide_tile_horizontal(area, n) : ide_cascade(area, n, step);
    for (int i = 0; i < n; ++i) {
        const WinRect& r = rects[static_cast<std::size_t>(i)];
        subs[i]->setGeometry(r.x, r.y, r.w, r.h);
    }
    // the active window stays active, Cascade keeps it on top
    if (!tile) top->raise();
}

void IdeFrame::arrange_icons() {
    QList<QMdiSubWindow*> icons;
    // Creation order keeps each icon's place the same whichever window was used last. The size of
    // the first icon stands for them all.
    for (QMdiSubWindow* s : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (s->isVisible() && s->isMinimized()) icons.push_back(s);
    if (icons.isEmpty()) return;
    const QRect a = mdi_->viewport()->rect();
    const QSize size = icons.front()->size();
    const auto rects =
        ide_arrange_icons({a.x(), a.y(), a.width(), a.height()}, static_cast<int>(icons.size()),
                          size.width(), size.height());
    for (int i = 0; i < icons.size(); ++i)
        icons[i]->move(rects[static_cast<std::size_t>(i)].x, rects[static_cast<std::size_t>(i)].y);
}

void IdeFrame::ide_status_text(std::string_view text) {
    status0_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // Painted at once, because the caller may go on working for a while before events are handled
    // again.
    status0_->repaint();
}

void IdeFrame::ide_show_line_col(const std::string& text) {
    status1_->setText(QString::fromStdString(text));
}
QString IdeFrame::status_text() const { return status0_->text(); }
QString IdeFrame::line_col_text() const { return status1_->text(); }

void IdeFrame::ide_update_menus() {
    // a child that goes with the frame finds no menus to update
    if (destroying_) return;
    MenuContext c;
    c.any_document = !docs_.empty();
    QWidget* w = active_child();
    // All three fill the same context, one after the other: simulator, frame, active child. Where
    // two set the same field, the later one wins, so the order matters.
    if (simulator_) simulator_->fill_menu_context(c);
    fill_menu_context(c);
    if (IdeChild* ch = child_of(w)) {
        c.active = ch->kind();
        ch->fill_menu_context(c);
    }
    for (auto [id, on] : ide_menu_states(c))
        if (QAction* a = action(id)) a->setEnabled(on);
    // Set after the loop, so that a running tool greys Assemble whatever the table of states says.
    if (QAction* a = action(cmd::kAssemble)) a->setEnabled(!busy_ && !runner_.busy());
    fill_recent_menu();
    ide_update_title();
}

void IdeFrame::ide_update_title() {
    std::string name;
    if (EditorDocument* d = edit_top_document()) {
        const std::string& full = d->file().file_name;
        // The name is shortened before the star is added, so a long name can't push the star out.
        // The cut is made at a character boundary, as half a UTF-8 character would spoil the
        // display. For main.asm with unsaved text the title ends in "[main.asm *]".
        name = full.substr(0, kit::txt_char_boundary(full, 120));
        if (!name.empty() && d->differs_from_save()) name += " *";
    }
    std::string t = name.empty()
                        ? kit::format("Valdor %s", profile_.title.c_str())
                        : kit::format("Valdor %s - [%s]", profile_.title.c_str(), name.c_str());
    set_frame_title(t);
}

void IdeFrame::set_frame_title(const std::string& t) {
    // title_ is stored before the window's title is set, because setting it raises the event in
    // which changeEvent compares the two.
    title_ = ide_display_text(t);
    setWindowTitle(title_);
}

// Putting the title back raises the same event again; it stops there because both titles are then
// equal. Until set_frame_title has run, title_ is empty and no title is touched.
void IdeFrame::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // a maximised MDI child appends its own title; the frame's title stays ours
    if (e->type() == QEvent::WindowTitleChange && !title_.isEmpty() && windowTitle() != title_)
        setWindowTitle(title_);
}

// Each call makes a new dialog, and one still open is deleted first. The search settings live in
// find_state_ and carry over; only the walk is ended and started from the given document.
FindDialog* IdeFrame::ide_find_replace(EditorDocument* from) {
    if (before_dialog) before_dialog();
    delete find_dialog_.data();
    find_state_.end_walk();
    find_state_.walk_start = from;
    find_dialog_ = new FindDialog(*this, find_state_);
    // centred over the frame
    find_dialog_->adjustSize();
    // The size must be final by now. With the frame's centre at (800, 500), a dialog of 400 by 200
    // goes to (600, 400).
    QPoint c = mapToGlobal(rect().center());
    find_dialog_->move(c.x() - find_dialog_->width() / 2, c.y() - find_dialog_->height() / 2);
    find_dialog_->show();
    return find_dialog_;
}

void IdeFrame::ide_show_over_work_area() {
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(area);
    show();
    // the window manager adds its decorations after the window is mapped: wait for them, then
    // fit the whole frame, title bar included, into the work area
    QElapsedTimer t;
    t.start();
    // Gives up after a second: a window system that adds no decorations leaves both rectangles
    // equal for good.
    while (frameGeometry() == geometry() && t.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QRect f = frameGeometry(), g = geometry();
    // What the decorations add on each side. With a title bar of 30 and borders of 4, a work area
    // of 1024 by 768 leaves 1016 by 734 for the window itself. Without decorations the margins are
    // 0 and the full area is kept.
    const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                     f.bottom() - g.bottom());
    setGeometry(area.marginsRemoved(m));
}

// Brings the Output window forward without activating it, so the user's focus stays where it is.
// It stays put when it is already active, when the active window is maximised, or when it would
// cover keep_clear, which is in global coordinates.
void IdeFrame::keep_output_visible(const QRect& keep_clear) {
    if (!output_) return;
    QMdiSubWindow* s = sub_of(output_);
    QMdiSubWindow* active = mdi_->activeSubWindow();
    if (!s || s == active || (active && active->isMaximized())) return;
    if (!keep_clear.isEmpty() &&
        QRect(s->mapToGlobal(QPoint(0, 0)), s->size()).intersects(keep_clear))
        return;
    s->raise();
}

// --- output ---

void IdeFrame::ide_output_clear() {
    // Made through the command, so there is one place that creates the window. The test after it
    // is still needed before the pointer is used.
    if (!output_) on_command(cmd::kCreateOutput);
    if (output_) {
        output_->ide_output_reset();
        keep_output_visible();
    }
    for (EditorDocument* d : docs_) d->clear_goto_marker();
}

void IdeFrame::ide_output_activate() {
    if (output_) activate_child(output_);
}

// Only the current window clears the pointer; a null pointer makes the next ide_output_clear
// create a new window.
void IdeFrame::output_window_gone(OutputWindow* w) {
    if (output_ == w) output_ = nullptr;
}

EditorDocument* IdeFrame::ide_output_jump_to_source(const std::string& file, int number) {
    // A file already open is returned as it is, neither activated nor moved to the line; that is
    // left to the caller.
    if (EditorDocument* d = edit_find_by_path(file)) return d;
    edit_open_document(false, file, number - 1);
    return edit_find_by_path(file);
}

// --- documents ---

EditorDocument* IdeFrame::edit_find_by_path(const std::string& path) const {
    for (EditorDocument* d : docs_)
        if (same_path(d->path(), path)) return d;
    return nullptr;
}

EditorDocument* IdeFrame::edit_top_document() const {
    return qobject_cast<EditorDocument*>(active_child());
}

void IdeFrame::edit_doclist_remove(EditorDocument* doc) {
    // Only forgets the pointer; the document itself is not deleted here. A document that is not in
    // the list does no harm.
    docs_.erase(std::remove(docs_.begin(), docs_.end(), doc), docs_.end());
}

// Lines count from 0, and a negative one means none was asked for. The result is null when the
// user cancels the dialog or the file can't be used.
EditorDocument* IdeFrame::edit_open_document(bool is_new, const std::string& path_in, int line) {
    if (!is_new) {
        // A file gets one window only. Two editors on one path would each write over the other's
        // text.
        for (EditorDocument* d : docs_) {
            if (same_path(d->path(), path_in)) {
                activate_child(d);
                if (line >= 0) d->on_command(cmd::kGotoLineMark, line);
                return d;
            }
        }
    }
    std::string path = path_in;
    if (path.empty()) {
        auto chosen = ide_open_file_dialog("", false);
        if (!chosen) return nullptr;
        path = *chosen;
    }
    DocumentFile f;
    const OpenProblem problem = edit_prepare_document(f, path, !is_new);
    // The profile has the last word on what counts as assembler source, so this comes after the
    // record is filled in.
    if (profile_.is_asm_source(f.file_name)) f.type = kDocAsm;
    switch (problem) {
        case OpenProblem::Missing:
            ide_error_box("File '%s' can't be accessed", f.path);
            return nullptr;
        case OpenProblem::NoRead:
            ide_error_box("File '%s', no Read permission", f.path);
            return nullptr;
        case OpenProblem::None:
            break;
    }
    // A read-only file gets no backup path. Where the user wants an old backup left alone, the
    // path is emptied again and the document opens without a backup.
    if (!f.read_only) {
        f.backup_path = backup_path_for(f.path);
        // a file of that name that this IDE did not make is the user's: ask before replacing it
        if (edit_backup_collides(f) && !ask_replace_leftover_backup(f)) f.backup_path.clear();
    }
    auto* doc = new EditorDocument(*this, std::move(f));
    QMdiSubWindow* sub = mdi_->addSubWindow(doc);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Starting at 200 and moving on by 20, five windows open at 200, 220, 240, 260 and 280; the
    // next would be at 300 and starts again at 200.
    if (cascade_ == 0 || cascade_ > 280) cascade_ = 200;
    // the usual size and place, as far as the work area (a small screen, the Project Manager
    // beside it) leaves room, so the window's buttons stay in sight
    const QSize room = mdi_->viewport()->size();
    // In an area of 700 by 300 the window shrinks to that size and its position comes out as 0, 0.
    // The outer max guards against a negative position.
    const QSize size = QSize(800, 400).boundedTo(room);
    sub->resize(size);
    sub->move(std::max(0, std::min(cascade_, room.width() - size.width())),
              std::max(0, std::min(cascade_, room.height() - size.height())));
    cascade_ += 20;
    docs_.push_back(doc);
    doc->load();
    // A new document is saved at once, so that its file exists on disk. An opened one gets its
    // backup here, while the file is still as the user left it.
    if (is_new) {
        doc->on_command(cmd::kSave);
        // the empty file made here is no version of the user's to go back to
        doc->file().backup_holds = DocumentFile::Holds::Opened;
    } else
        edit_make_backup(doc->file());
    sub->show();
    activate_child(doc);
    doc->clear_goto_marker();
    // Without a line the caret goes to the top and the marker this leaves is removed. With a line
    // the marker stays, to show the place.
    if (line < 0) {
        doc->on_command(cmd::kGotoLineMark, 0);
        doc->clear_goto_marker();
    } else {
        doc->on_command(cmd::kGotoLineMark, line);
    }
    if (profile_.recent_documents) recent_.ide_mru_add(doc->path());
    ide_update_title();
    return doc;
}

// True means that the old backup is out of the way and its name may be used again; false means
// that the document must do without a backup.
bool IdeFrame::ask_replace_leftover_backup(const DocumentFile& f) {
    const std::string backup = kit::path_file_name(f.backup_path);
    const std::string aside = kit::path_file_name(edit_free_aside_name(f));
    const char* name = f.file_name.c_str();
    std::string text = kit::format(
        "The backup file '%s' of '%s' is still there.\n"
        "It holds the newer text dropped when the file was closed by going back to its saved "
        "version, or it is left over from a session that did not close the file (perhaps the "
        "program was ended).\n\n"
        "Yes: keep that text as '%s' and make a new backup of '%s' as it is now; closing "
        "without saving then brings the file back to this state.\n\n"
        "No: keep the old backup untouched. This document then has no backup: save changes "
        "with File - Save.",
        backup.c_str(), name, aside.c_str(), name);
    // The text goes in as the argument without a format, so a percent sign in a file name stays as
    // it is.
    if (ide_message_box(nullptr, &text, plat::BoxIcon::Question, plat::BoxButtons::YesNo) !=
        plat::kAnswerYes)
        return false;
    // the old backup's text may exist nowhere else: it moves aside before a new backup is made
    const std::string kept = edit_set_backup_aside(f);
    // The name in the question was found before the user answered, and another file may have taken
    // it since. If the text ended up under another name, or could not be moved, the user is told.
    if (!kept.empty() && kit::path_file_name(kept) == aside) return true;
    std::string said =
        kept.empty() ? kit::format(
                           "Can't move the backup '%s' aside; it stays as it is, and '%s' has no "
                           "backup",
                           f.backup_path.c_str(), f.path.c_str())
                     : kit::format("The old backup of '%s' is kept as '%s'", name,
                                   kit::path_file_name(kept).c_str());
    ide_message_box(nullptr, &said, kept.empty() ? plat::BoxIcon::Error : plat::BoxIcon::Info,
                    plat::BoxButtons::Ok);
    return !kept.empty();
}

// Activates once more after the search, as the document may already be open in the background; if
// it can't be opened nothing happens.
void IdeFrame::ide_show_document(const std::string& path) {
    EditorDocument* d = edit_find_by_path(path);
    if (!d) d = edit_open_document(false, path);
    if (d) activate_child(d);
}

void IdeFrame::edit_clear_pc_markers() {
    for (EditorDocument* d : docs_) d->clear_pc_marker();
}

void IdeFrame::ide_open_command_line_file(std::string_view text) {
    // Checked in order: no path is silently ignored, an unknown type gets a warning, a folder that
    // can't be entered an error. Only then is the file opened.
    std::string path = ide_command_line_path(text);
    if (path.empty()) return;
    std::string name = kit::path_file_name(path);
    if (!profile_.is_asm_source(name)) {
        ide_warning_box("File '%s', Don't recognise the file type...", name);
        return;
    }
    std::string dir = kit::path_dir_name(path);
    if (!dir.empty() && ::access(dir.c_str(), X_OK) != 0) {
        ide_error_box("File '%s' can't be accessed", path);
        return;
    }
    edit_open_document(false, path);
    // A bare file name has no folder part and stands for the current folder.
    remember_dialog_dir(dir.empty() ? canonical_path(".") : canonical_path(dir));
}

void IdeFrame::remember_dialog_dir(const std::string& dir) {
    paths_.dialog_dir = dir;
    // An empty folder is not written, so the settings keep the last real one.
    if (!dir.empty()) settings_.write(kLastFolderSetting, dir);
}

void IdeFrame::ide_start_folders() {
    if (paths_.start_dir.empty()) ide_error("Can't retrieve start directory");
    // the dialogs and the terminal's log start among the user's files, never in the program's
    // folder: the folder used last, else home
    std::error_code ec;
    // The folder may have been deleted since the last session. With ec, is_directory reports
    // trouble as false instead of throwing, and home is tried next. Neither folder is written to
    // the settings here.
    if (auto last = settings_.read(kLastFolderSetting);
        last && !last->empty() && std::filesystem::is_directory(*last, ec)) {
        paths_.dialog_dir = *last;
        return;
    }
    const char* home = std::getenv("HOME");
    if (home && *home && std::filesystem::is_directory(home, ec)) paths_.dialog_dir = home;
}

// Never empty: without a dialog folder it is home, and without HOME the current folder.
std::string IdeFrame::user_folder() const {
    if (!paths_.dialog_dir.empty()) return paths_.dialog_dir;
    const char* home = std::getenv("HOME");
    return home && *home ? home : ".";
}

// Load files have their own folder, apart from that of the sources. On Cancel, or when the path is
// too long, the previous file and folder stay.
bool IdeFrame::ide_choose_load_file() {
    plat::FileDialogRequest r;
    r.kind = plat::FileDialogRequest::Open;
    r.title = "Load File";
    r.initial_dir = paths_.load_dir;
    r.initial_path = paths_.load_file;
    r.filters = {{"Motorola S-format (.s19)", "*.s19"},
                 {"Intel HEX-format (.ihx) ", "*.ihx"},
                 {"Any File (*.*)", "*"}};
    r.must_exist = true;
    auto chosen = dialogs_.file_dialog(r);
    if (!chosen || !kit::path_fits(chosen->size())) return false;
    paths_.load_file = *chosen;
    paths_.load_dir = kit::path_dir_name(*chosen);
    return true;
}

void IdeFrame::edit_reload_changed_all() {
    int all = 0;  // 2: yes to all, -1: no to all
    // Walks a copy, as events handled during a question may change docs_. The answers are 1 for
    // this file, 2 for this and all later ones, -1 for none from here on; anything else declines
    // this file. If the first of three changed files gets a 2, the other two are reloaded without
    // a question.
    for (EditorDocument* d : std::vector<EditorDocument*>(docs_)) {
        if (!edit_changed_outside(d->file())) continue;
        int answer =
            all ? all
                : dialogs_.custom_dialog("ASKABOUTRELOADALL", "'" + d->file().file_name + "'");
        if (answer == 2 || answer == -1) all = answer;
        if (answer == 1 || answer == 2) {
            d->edit_reload();
        } else {
            FileTime t;
            // After a no, the file's present time counts as seen, so the same change is not asked
            // about again but a later one is.
            if (edit_file_write_time(d->path(), t)) d->file().seen_time = t;
        }
    }
}

namespace {

// A close question: its own answers (going back only where it is offered), then `more`.
plat::ChoiceRequest close_request(const char* name, std::string title, const CloseQuestion& q,
                                  std::vector<plat::ChoiceRequest::Choice> more) {
    plat::ChoiceRequest r;
    r.name = name;
    r.title = std::move(title);
    r.text = q.text;
    r.choices.push_back({q.keep_label, kCloseKeepNewer});
    // The label is empty when there is no saved version to go back to, and the choice is then left
    // out.
    if (!q.back_label.empty()) r.choices.push_back({q.back_label, kCloseGoBack});
    for (plat::ChoiceRequest::Choice& c : more) r.choices.push_back(std::move(c));
    // Enter keeps the newer text and Escape cancels, so neither key by itself throws text away.
    r.default_answer = kCloseKeepNewer;
    r.escape_answer = kCloseCancel;
    return r;
}

}  // namespace

// Closes the editors only; the other windows stay. False means the user cancelled and no document
// was closed. The loop needs a copy because documents leave docs_ as they close.
bool IdeFrame::edit_close_all_ask_save() {
    if (!ide_ask_close_questions(docs_)) return false;
    for (EditorDocument* d : std::vector<EditorDocument*>(docs_)) close_child(d);
    return true;
}

bool IdeFrame::ide_ask_close_questions(const std::vector<EditorDocument*>& docs) {
    // 2: keep the newer version of every file, 3: go back to every saved version
    constexpr int kKeepAll = 2, kGoBackAll = 3;
    std::vector<EditorDocument*> asking;
    for (EditorDocument* d : docs)
        if (!d->has_close_answer() && d->needs_close_question()) asking.push_back(d);
    // Each question brings its document to the front, so the window active before is noted, to be
    // put back after a Cancel.
    QWidget* was_active = active_child();
    int all = 0;
    for (EditorDocument* d : asking) {
        const CloseQuestion q = d->close_question();
        // An answer for all spares the later questions, with one exception: after going back was
        // chosen for all, a document without a saved version is still asked about, as there is
        // nothing to go back to.
        int answer = all == kKeepAll                              ? kCloseKeepNewer
                     : all == kGoBackAll && !q.back_label.empty() ? kCloseGoBack
                                                                  : kNoAnswer;
        if (answer == kNoAnswer) {
            // the student sees the document a question is about
            if (QMdiSubWindow* s = sub_of(d); s && s->isMinimized()) s->showNormal();
            activate_child(d);
            if (asking.size() == 1) {
                answer = ask_about_save(*d);
            } else {
                answer = dialogs_.choice_dialog(
                    close_request("ASKABOUTSAVEALL", "Close File(s)", q,
                                  {{"Keep the newer version of every file", kKeepAll},
                                   {"Go back to the saved version of every file that has one "
                                    "(the newer texts go to their backup files)",
                                    kGoBackAll},
                                   {"Cancel (every file stays open as it is)", kCloseCancel}}));
            }
        }
        if (answer == kKeepAll || answer == kGoBackAll) {
            all = answer;
            // From here on the answer concerns this one document: an answer for all becomes one of
            // the two close answers, and keeping is taken where there is no saved version.
            answer = answer == kKeepAll || q.back_label.empty() ? kCloseKeepNewer : kCloseGoBack;
        }
        // Anything that is not one of the two answers counts as Cancel. The answers given in this
        // round are taken back, or a later close would act on them without asking. Documents that
        // had an answer before the round keep theirs.
        if (answer != kCloseKeepNewer && answer != kCloseGoBack) {
            // Cancel: nothing was changed, and nothing will be
            for (EditorDocument* x : asking) x->set_close_answer(std::nullopt);
            if (was_active) activate_child(was_active);
            return false;
        }
        d->set_close_answer(answer);
    }
    return true;
}

// Asks the editors first, then the other children, and closes nothing itself. If a tool window
// refuses, the editors' stored answers are withdrawn as well. After true, the caller is expected
// to close the windows at once.
bool IdeFrame::ide_prepare_close_all() {
    QWidget* was_active = active_child();
    if (!ide_ask_close_questions(docs_)) return false;
    for (QMdiSubWindow* s : mdi_->subWindowList()) {
        if (qobject_cast<EditorDocument*>(s->widget())) continue;
        if (IdeChild* c = child_of(s->widget()); c && !c->query_close()) {
            for (EditorDocument* d : docs_) d->set_close_answer(std::nullopt);
            if (was_active) activate_child(was_active);
            return false;
        }
    }
    return true;
}

void IdeFrame::ide_mru_save() { recent_.ide_mru_save(settings_); }

// --- boxes and dialogs ---

int IdeFrame::ide_message_box(const char* format, const std::string* arg, plat::BoxIcon icon,
                              plat::BoxButtons buttons) {
    // With a format alone or an argument alone, that text is shown unchanged. With neither, no box
    // appears and the result is 0.
    std::string text;
    if (format && arg) {
        // the argument fills the format's one %s; nothing else of the format is interpreted
        text = format;
        std::size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, *arg);
    } else if (format) {
        text = format;
    } else if (arg) {
        text = *arg;
    } else {
        return 0;
    }
    // Longer texts are cut to at most 515 bytes, at a character boundary so that no UTF-8
    // character is split.
    if (text.size() > 515) text.resize(kit::txt_char_boundary(text, 515));
    return dialogs_.message_box(profile_.title, text, icon, buttons);
}

void IdeFrame::ide_error_box(const char* format, const std::string& arg) {
    ide_message_box(format, &arg, plat::BoxIcon::Error, plat::BoxButtons::Ok);
}

void IdeFrame::ide_warning_box(const char* format, const std::string& arg) {
    ide_message_box(format, &arg, plat::BoxIcon::Warning, plat::BoxButtons::Ok);
}

bool IdeFrame::ide_ask_yes_no(const char* format, const std::string& arg) {
    return ide_message_box(format, &arg, plat::BoxIcon::Question, plat::BoxButtons::YesNo) ==
           plat::kAnswerYes;
}

// Leaving goes through the ordinary close, so the user is still asked about unsaved files and may
// cancel. A caller must expect this method to return.
void IdeFrame::ide_fatal_error(const std::string& text) {
    std::string t =
        kit::format("FATAL ERROR: %s, Closing %s", text.c_str(), profile_.title.c_str());
    ide_error(t);
    on_command(cmd::kExit);
}

void IdeFrame::ide_error(const std::string& text) {
    ide_message_box(nullptr, &text, plat::BoxIcon::Error, plat::BoxButtons::Ok);
}

int IdeFrame::ask_about_save(EditorDocument& doc) {
    return dialogs_.choice_dialog(close_request("ASKABOUTSAVE", "Close " + doc.file().file_name,
                                                doc.close_question(),
                                                {{"Cancel (the file stays open)", kCloseCancel}}));
}

std::optional<std::string> IdeFrame::ide_open_file_dialog(const std::string& initial,
                                                          bool may_not_exist) {
    plat::FileDialogRequest r;
    r.kind = plat::FileDialogRequest::Open;
    r.initial_dir = paths_.dialog_dir;
    r.initial_path = initial;
    r.filters = profile_.source_filters;
    r.must_exist = !may_not_exist;
    r.default_ext = profile_.source_ext;
    auto chosen = dialogs_.file_dialog(r);
    // The folder is remembered for the next dialog and for the next session; a cancelled dialog
    // changes neither.
    if (chosen) remember_dialog_dir(kit::path_dir_name(*chosen));
    return chosen;
}

std::optional<std::string> IdeFrame::ide_save_file_dialog(const std::string& initial,
                                                          bool overwrite_prompt) {
    plat::FileDialogRequest r;
    r.kind = plat::FileDialogRequest::Save;
    r.initial_dir = paths_.dialog_dir;
    r.initial_path = initial;
    r.filters = profile_.source_filters;
    r.overwrite_prompt = overwrite_prompt;
    r.default_ext = profile_.source_ext;
    auto chosen = dialogs_.file_dialog(r);
    if (chosen) remember_dialog_dir(kit::path_dir_name(*chosen));
    return chosen;
}

// --- commands ---

void IdeFrame::open_document_command(int id) {
    // Only the plain Open moves the dialogs' folder for good. For the other ids of the range, and
    // after a Cancel, the earlier folder is put back.
    std::string saved = paths_.dialog_dir;
    // A name that does not exist is let through; edit_open_document then reports it with its own
    // box.
    auto chosen = ide_open_file_dialog("", true);
    if (chosen) {
        edit_open_document(false, *chosen);
        if (id == cmd::kOpen) return;
    }
    paths_.dialog_dir = saved;
}

void IdeFrame::new_document_command(int id) {
    std::string saved = paths_.dialog_dir;
    // Asks before an existing file is chosen, because the new document is saved, empty, as soon as
    // it opens.
    auto chosen = ide_save_file_dialog("", true);
    if (chosen) {
        edit_open_document(true, *chosen);
        if (id == cmd::kNew) return;
    }
    paths_.dialog_dir = saved;
}

namespace {

// Gives the assemble command what it needs of the frame, so that the command itself need not know
// about windows.
class FrameAssembleHost final : public AssembleHost {
  public:
    explicit FrameAssembleHost(IdeFrame& f) : f_(f) {}
    void clear_goto_markers() override {
        for (EditorDocument* d : f_.documents()) d->clear_goto_marker();
    }
    void save_sources_before_build() override {
        // Saving for a build is a command of its own because it does not count as the user's Save:
        // the title keeps its star and the close question still comes. Plain text files take no
        // part in a build and are left alone.
        for (EditorDocument* d : std::vector<EditorDocument*>(f_.documents()))
            if (d->modified() && d->file().type != kDocText) d->on_command(cmd::kSaveForBuild);
    }
    void output_clear() override { f_.ide_output_clear(); }
    std::optional<std::string> choose_source(const std::string& start) override {
        return f_.ide_open_file_dialog(start, false);
    }
    void error_box(const std::string& text) override { f_.ide_error(text); }
    bool ask_yes_no(const std::string& text) override {
        return f_.ide_message_box(nullptr, &text, plat::BoxIcon::Question,
                                  plat::BoxButtons::YesNo) == plat::kAnswerYes;
    }
    void status(std::string_view text) override { f_.ide_status_text(text); }
    bool is_asm_source(std::string_view path) const override {
        return f_.profile().is_asm_source(path);
    }
    void run_assembler(const std::string& line, const std::string& work_dir) override {
        if (f_.assembler)
            f_.assembler(line, work_dir, f_.output_sink());
        else
            f_.output_sink().print("No assembler is built into this program\n");
    }

  private:
    IdeFrame& f_;
};

}  // namespace

void IdeFrame::assemble() {
    // Events are handled during a run, so the command can arrive a second time before the first
    // has ended; that one is dropped.
    if (busy_ || runner_.busy()) return;
    busy_ = true;
    FrameAssembleHost host(*this);
    std::string path;
    EditorDocument* top = edit_top_document();
    // A copy, so the path stays good even if the document closes during the run. Without an active
    // editor the command is given null.
    if (top) path = top->path();
    try {
        ide_assemble_command(host, paths_, top ? &path : nullptr);
    } catch (const kit::FatalError& e) {
        // a fatal condition ends the run, not the program
        output_sink_.print(kit::format("%s\n", e.what()));
        ide_status_ready();
    }
    busy_ = false;
}

// True means the command was dealt with, even if the user then cancelled a dialog. The order of
// the tests matters: fixed ids first, then the ranges, then hooks, simulator and active child.
bool IdeFrame::on_command(int id, std::intptr_t arg) {
    using namespace cmd;
    switch (id) {
        case kKeyOpen:
        case kOpen:
            open_document_command(kOpen);
            return true;
        case kCreateOutput: {
            if (!output_) {
                output_ = new OutputWindow(*this);
                QMdiSubWindow* sub = mdi_->addSubWindow(output_);
                sub->setAttribute(Qt::WA_DeleteOnClose);
                QSize area = mdi_->viewport()->size();
                // Across the top, a quarter of the height but at least 80: an area 600 high gives
                // 150, one 200 high gives 80.
                sub->setGeometry(0, 0, area.width(), std::max(80, area.height() / 4));
                sub->show();
            }
            return true;
        }
        case kClose:
            if (QWidget* w = active_child()) close_child(w);
            ide_update_title();
            return true;
        case kSaveAll:
            for (EditorDocument* d : std::vector<EditorDocument*>(docs_))
                if (d->modified()) d->on_command(kSave);
            ide_update_title();
            return true;
        case kExit:
            // Only a request: closeEvent may refuse it.
            close();
            return true;
        case kAbout:
            dialogs_.custom_dialog("IDD_ABOUT", profile_.version);
            return true;
        case kHelp: {
            // the page of the window the student is in, where we have one
            std::string page = "index.html";
            if (IdeChild* c = child_of(active_child())) {
                const char* own = c->kind() == ChildKind::Simulator  ? "simulator.html"
                                  : c->kind() == ChildKind::Terminal ? "terminal.html"
                                                                     : nullptr;
                std::error_code ec;
                // The page of the child's kind is used only if it is installed; otherwise the
                // index stays chosen.
                if (own && std::filesystem::is_regular_file(ide_help_page(own), ec)) page = own;
            }
            ide_show_help(page);
            return true;
        }
        case kCascade:
            arrange(false);
            return true;
        case kTile:
            arrange(true);
            return true;
        case kArrangeIcons:
            arrange_icons();
            return true;
        case kCloseAll:
            close_all();
            ide_update_title();
            return true;
        case kGotoLine: {
            int n = dialogs_.custom_dialog("GOTOLINE", "1");
            // The user counts from 1 and the editor from 0, so 12 is sent as 11. A result of 0 or
            // less does nothing.
            if (n > 0) on_command(kGotoLineMark, n - 1);
            return true;
        }
        case kAssemble:
            assemble();
            return true;
        default:
            break;
    }
    if (id >= kNew && id <= kNewLast) {
        new_document_command(id);
        return true;
    }
    // kOpen itself was handled in the switch, so the range starts after it.
    if (id > kOpen && id <= kOpenLast) {
        open_document_command(id);
        return true;
    }
    if (id >= kRecent0 && id <= kRecentLast) {
        if (const std::string* p = recent_.ide_mru_get(id - kRecent0)) {
            // Copied because opening the file may reorder the recent list that p points into.
            std::string path = *p;
            edit_open_document(false, path);
        }
        return true;
    }
    // Reload and Load of a terminal: the chosen load file goes to the active child
    if (id == kTerminalReload || id == kTerminalLoad) {
        if (id == kTerminalLoad && !ide_choose_load_file()) return true;
        if (IdeChild* c = child_of(active_child()))
            c->on_command(kTerminalLoad, reinterpret_cast<std::intptr_t>(paths_.load_file.c_str()));
        return true;
    }
    // The first hook that returns true ends the search, so hooks come before the simulator and the
    // child and can take a command from them.
    for (auto& hook : command_hooks)
        if (hook(id, arg)) return true;
    if (simulator_ && simulator_->on_frame_command(id, arg)) return true;
    // Terminal ids that no hook or simulator took are reported as not handled and don't go to the
    // active child.
    if (id >= kTerminalOpen && id <= kCom8) return false;
    if (IdeChild* c = child_of(active_child())) return c->on_command(id, arg);
    return false;
}

// The help file of the profile is our folder of HTML pages in the start directory.
std::string IdeFrame::ide_help_page(const std::string& name) const {
    // Empty when the start directory is unknown or the profile has no help; callers treat that
    // like a missing file.
    if (paths_.start_dir.empty() || profile_.help_folder.empty()) return {};
    return kit::kit_help_dir(paths_.start_dir) + "/" + profile_.help_folder + "/" + name;
}

void IdeFrame::ide_show_help(const std::string& name) {
    std::string page = ide_help_page(name);
    std::error_code ec;
    if (page.empty() || !std::filesystem::is_regular_file(page, ec)) {
        std::string shown = page.empty() ? "help/" + profile_.help_folder + "/" + name : page;
        ide_message_box("Help file '%s' is not installed", &shown, plat::BoxIcon::Info,
                        plat::BoxButtons::Ok);
        return;
    }
    help_->show(page);
}

void IdeFrame::closeEvent(QCloseEvent* e) {
    help_->close_all();
    // During a run the close is refused in any case. A yes only asks the tool to stop, so the user
    // has to close again once it has ended.
    if (busy_ || runner_.busy()) {
        // no exit while a tool runs; the user may stop it instead
        if (runner_.busy() &&
            ide_message_box("A tool is still running. Stop it?", nullptr, plat::BoxIcon::Question,
                            plat::BoxButtons::YesNo) == plat::kAnswerYes)
            runner_.request_stop();
        e->ignore();
        return;
    }
    close_all();
    // close_all reports no result, so windows that are still there show that a question was
    // cancelled or a child refused, and the frame stays open.
    if (!mdi_->subWindowList().isEmpty()) {
        e->ignore();
        return;
    }
    e->accept();
}

}  // namespace ide
