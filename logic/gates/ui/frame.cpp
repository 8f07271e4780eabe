/*
 * Turns command numbers from menus and shortcuts into child windows, help pages and calls to the
 * views. on_command tries the commands that open a view first, then the frame's own, then help,
 * and hands the rest to the view in front. Each view carries its menu and command number as
 * properties, from which child_activated picks the menu bar and switches the shortcuts. A view
 * sits in its child window either directly or inside a scroller, so it has to be reached through
 * view_of. Closing passes through each child's close, where a view can ask about changes and
 * refuse.
 */
#include "logic/gates/ui/frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <vector>

#include "logic/gates/shell.h"
#include "platform/ui/help.h"
#include "util/data_dir.h"

namespace logic {

namespace {

// The about box: Escape does not close it, only OK.
class AboutBox final : public QDialog {
  public:
    explicit AboutBox(QWidget* parent) : QDialog(parent) {
        setObjectName("ABOUTDIALOG");
        setWindowTitle("Om Voltrix");
        // With CustomizeWindowHint only the title is asked for, so the box requests no close
        // button.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setModal(true);
        QFont f = font();
        f.setPointSize(8);
        setFont(f);
        // dialog units of an 8-point font: about 1.5 px across, 1.625 px down
        auto du = [](int x, int y) { return QPoint(x * 3 / 2, y * 13 / 8); };
        // Whole-number division rounds down: 252 by 95 units become 378 by 154 px.
        resize(du(252, 95).x(), du(252, 95).y());
        auto* icon = new QLabel(this);
        icon->setPixmap(lt_program_icon().pixmap(32, 32));
        icon->move(du(5, 6));
        auto* caption = new QLabel("Voltrix Version ", this);
        caption->move(du(49, 7));
        auto* version = new QLineEdit(this);
        version->setObjectName("1000");
        version->setReadOnly(true);
        version->setGeometry(QRect(du(104, 7), QSize(90, 20)));
        version->setText(kLtVersion);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("1");
        ok->setDefault(true);
        ok->setGeometry(QRect(du(194, 5), QSize(75, 23)));
        connect(ok, &QPushButton::clicked, this, [this] { done(1); });
        const std::pair<QPoint, const char*> credits[] = {
            {du(49, 24), "Övningsprogram i digitalteknik"},
            {du(47, 38), "Grindar, vippor, kopplingsbox och\nTUVA-datorn på registernivå"},
            {du(47, 68), "Byggd med Qt för Linux"},
            {du(46, 77), "Fri att använda i undervisning"}};
        for (auto [pos, text] : credits) {
            auto* l = new QLabel(text, this);
            l->move(pos);
        }
    }
    // QDialog sends both Escape and a close request here, so the empty body turns both away. The
    // OK button calls done, which does not pass through reject.
    void reject() override {}
};

}  // namespace

// The picture is laid out on a grid of 32 by 32 and scaled, so size 64 doubles every length and
// line width. A new pixmap has undefined contents and has to be filled before painting.
QPixmap lt_program_pixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawRect(9, 5, 14, 22);
    p.drawLine(2, 11, 9, 11);
    p.drawLine(2, 21, 9, 21);
    p.drawLine(23, 16, 27, 16);
    p.setBrush(QColor(255, 64, 64));
    p.drawEllipse(QPoint(28, 16), 3, 3);
    p.setFont(QFont("Monospace", 9, QFont::Bold));
    p.drawText(QRect(9, 5, 14, 22), Qt::AlignCenter, "&");
    // The painter must let go of the pixmap before it is handed out.
    p.end();
    return pm;
}

QIcon lt_program_icon() { return QIcon(lt_program_pixmap(32)); }

TrainerFrame::TrainerFrame(plat::HelpSystem& help, std::string start_dir)
    : help_(help), start_dir_(std::move(start_dir)) {
    setObjectName("MdiFrame");
    setWindowTitle(kLtCaption);
    setWindowIcon(lt_program_icon());
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("MdiClient");
    // a question names the window in front, which is the one asking
    lt_set_question_source([this]() -> std::string {
        QMdiSubWindow* w = mdi_->activeSubWindow();
        return w != nullptr ? w->windowTitle().toStdString() : std::string();
    });
    // a child larger than the client area is reached by scrolling, on small screens too
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &TrainerFrame::child_activated);
    // The shortcuts are actions of the frame, not of the menus, so they outlast each change of
    // menu. accel_ keeps them for child_activated to switch together.
    for (const Accelerator& a : lt_accelerators()) {
        auto* act = new QAction(this);
        act->setShortcut(QKeySequence(QString::fromUtf8(a.key.data(), a.key.size())));
        act->setShortcutContext(Qt::WindowShortcut);
        // The number is copied because the lambda runs long after the loop variable is gone.
        int cmd = a.command;
        connect(act, &QAction::triggered, this, [this, cmd] { on_command(cmd); });
        addAction(act);
        accel_.push_back(act);
    }
    // child_activated installs a menu only when it differs from menu_, so the first one has to be
    // put in here.
    install_menu(MenuId::Main);
}

// Both calls cut ways back into a frame that is being destroyed. The question source captures
// this, and the area, which is deleted later by the base class, could still report an activation
// while its children go.
TrainerFrame::~TrainerFrame() {
    lt_set_question_source(nullptr);
    disconnect(mdi_, nullptr, this, nullptr);
}

// Calls itself for a popup inside a popup. If a command occurs twice in a menu, actions_ keeps the
// later item.
void TrainerFrame::add_menu_items(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& it : items) {
        switch (it.kind) {
            case MenuItem::Separator:
                menu->addSeparator();
                break;
            case MenuItem::Popup:
                add_menu_items(menu->addMenu(QString::fromStdString(it.text)), it.items);
                break;
            case MenuItem::Item: {
                QAction* a = menu->addAction(QString::fromStdString(it.text));
                a->setData(it.command);
                int cmd = it.command;
                connect(a, &QAction::triggered, this, [this, cmd] { on_command(cmd); });
                actions_[cmd] = a;
                break;
            }
        }
    }
}

// actions_ is emptied first so that menu_action finds only items of the menu now shown. An action
// got from it should be looked up again after a change of menu.
void TrainerFrame::install_menu(MenuId id) {
    menu_ = id;
    actions_.clear();
    QMenuBar* bar = menuBar();
    bar->clear();
    bool first = true;
    for (const MenuItem& top : lt_menu(id)) {
        QMenu* m = bar->addMenu(QString::fromStdString(top.text));
        add_menu_items(m, top.items);
        if (first) {
            // the window list follows the items of the first popup
            m->addSeparator()->setObjectName("windowlist");
            // Runs at each opening of the first popup. The circuit view gets its turn even when
            // another window is in front, and the window list is rebuilt from the windows open at
            // that moment.
            connect(m, &QMenu::aboutToShow, this, [this, m] {
                if (QWidget* c = circuit_view())
                    if (auto* t = dynamic_cast<CommandTarget*>(c)) t->on_menu_popup();
                fill_window_list(m);
            });
        }
        first = false;
    }
}

// Everything behind the "windowlist" separator is removed and made anew, so no fixed item may be
// placed after it. actions() returns a copy of the list, which is why items can be removed inside
// the loop.
void TrainerFrame::fill_window_list(QMenu* menu) {
    bool after = false;
    for (QAction* a : menu->actions()) {
        if (after) {
            menu->removeAction(a);
            // Deleted later rather than at once, in case Qt is still handling an event of this
            // action.
            a->deleteLater();
        } else if (a->objectName() == "windowlist") {
            after = true;
        }
    }
    const auto list = mdi_->subWindowList();
    int n = 1;
    for (QMdiSubWindow* w : list) {
        // The digit is the access key, as in "&1 Title"; from the tenth window on, the key is the
        // first digit again, so 10 shares 1.
        QAction* a = menu->addAction(QString("&%1 %2").arg(n++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
    }
    // With no window open the separator would end the menu with a bare line, so it is hidden.
    for (QAction* a : menu->actions())
        if (a->objectName() == "windowlist") a->setVisible(!list.isEmpty());
}

// Null when the present menu has no such item, so the result needs a test.
QAction* TrainerFrame::menu_action(int command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

QWidget* TrainerFrame::active_view() const {
    QMdiSubWindow* w = mdi_->activeSubWindow();
    return w ? view_of(w) : nullptr;
}

std::vector<QWidget*> TrainerFrame::views() const {
    std::vector<QWidget*> out;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder)) out.push_back(view_of(w));
    return out;
}

// circuit_ is a QPointer and turns null by itself once the window is deleted.
QWidget* TrainerFrame::circuit_view() const { return circuit_ ? view_of(circuit_) : nullptr; }

namespace {

// A view whose picture is larger than the frame's area, in a scrolled child of the area's size.
// Closing it closes the view, which may ask about its changes and refuse.
class ViewScroller final : public QScrollArea {
  public:
    explicit ViewScroller(QWidget* view) {
        setObjectName("voltrixScroller");
        setFrameShape(QFrame::NoFrame);
        // The view keeps its own size and is scrolled; resizing it would defeat the purpose, as
        // its picture cannot shrink.
        setWidgetResizable(false);
        // The scroll area becomes the owner of the view, so the view goes with it.
        setWidget(view);
        setWindowTitle(view->windowTitle());
        setAttribute(Qt::WA_DeleteOnClose);
    }

  protected:
    void closeEvent(QCloseEvent* e) override {
        // The view is asked first: if it refuses, the scroller and the child window around it stay
        // open.
        if (widget() != nullptr && !widget()->close()) {
            e->ignore();
            return;
        }
        e->accept();
    }
};

}  // namespace

// The object name is checked too, so a view that is itself a scroll area is returned whole.
QWidget* TrainerFrame::view_of(const QMdiSubWindow* w) {
    if (w == nullptr) return nullptr;
    if (auto* s = qobject_cast<QScrollArea*>(w->widget());
        s != nullptr && s->objectName() == "voltrixScroller")
        return s->widget();
    return w->widget();
}

// Takes the frame's decoration, the menu bar and a child's own title and borders off the available
// rectangle. With a menu bar of 22, a title of 20, borders of 4 and no area frame, a hidden frame
// in 1366 by 768 gives 1354 by 688.
QSize TrainerFrame::view_area_for(const QRect& available) const {
    const QStyle* st = mdi_->style();
    const int border = st->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = st->pixelMetric(QStyle::PM_TitleBarHeight);
    // the window manager's own frame is unknown until the frame is shown
    const int frame_title = isVisible() ? frameGeometry().height() - geometry().height() : 30;
    const int frame_sides = isVisible() ? frameGeometry().width() - geometry().width() : 4;
    const int h = available.height() - frame_title - menuBar()->sizeHint().height() - title -
                  2 * border - 2 * mdi_->frameWidth();
    const int w = available.width() - frame_sides - 2 * border - 2 * mdi_->frameWidth();
    // A negative size would make the QSize invalid, and lt_create_gdi_objects does not shrink its
    // font for an invalid area.
    return {std::max(w, 1), std::max(h, 1)};
}

QMdiSubWindow* TrainerFrame::add_view(QWidget* w, const ViewEntry& e) {
    w->setWindowTitle(QString::fromUtf8(e.title.data(), e.title.size()));
    // The properties must be set before the view is added: adding and showing it can activate the
    // child, and child_activated reads them then.
    w->setProperty("voltrixMenu", static_cast<int>(e.menu));
    w->setProperty("voltrixCommand", e.command);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Taken before the area gets the view, because the child window resizes it.
    const QSize size = w->size();
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    sub->setObjectName(QString::fromUtf8(e.window_class.data(), e.window_class.size()));
    sub->setWindowIcon(lt_program_icon());
    sub->move(0, 0);
    sub->show();
    // the area cuts a new child to its own size: the child takes the view's full size with its
    // own frame, or, for a picture that cannot shrink to the area, the area's size with the view
    // scrolling inside
    const QSize frame = sub->size() - w->size();
    const QSize room = mdi_->viewport()->size();
    QSize full = frame + size;
    // Until the area is visible its viewport has no final size to compare with, so the view is
    // then placed without a scroller.
    if (mdi_->isVisible() && (full.width() > room.width() || full.height() > room.height())) {
        mdi_->removeSubWindow(w);  // the child stays, empty
        auto* scroller = new ViewScroller(w);
        sub->setWidget(scroller);
        // Gives the view back the size that the child window had cut.
        w->resize(size);
        const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // One scroll bar takes room from the other direction, so its width is added to both: 900
        // by 760 with a bar of 16 in a room of 1000 by 700 becomes 916 by 700, and the full width
        // stays in sight.
        full = (full + QSize(bar, bar)).boundedTo(room);
    }
    sub->resize(full);
    mdi_->setActiveSubWindow(sub);
    if (auto* scroller = qobject_cast<QScrollArea*>(sub->widget())) {
        // the picture starts at its top left, whatever took the focus
        scroller->horizontalScrollBar()->setValue(0);
        scroller->verticalScrollBar()->setValue(0);
    }
    return sub;
}

// w is null when no child is active; the main menu and working shortcuts then come back.
void TrainerFrame::child_activated(QMdiSubWindow* w) {
    MenuId id = MenuId::Main;
    bool hw = false;
    if (QWidget* v = view_of(w)) {
        id = static_cast<MenuId>(v->property("voltrixMenu").toInt());
        hw = v->property("voltrixCommand").toInt() == kCmdHardwired;
    }
    if (id != menu_) install_menu(id);
    // The shortcuts are off while the view opened by kCmdHardwired is in front, so its key presses
    // are not taken by the frame.
    accelerators_enabled_ = !hw;
    for (QAction* a : accel_) a->setEnabled(accelerators_enabled_);
    // Every open view that is a CommandTarget is told, including those that were inactive before,
    // so on_activated(false) can come repeatedly.
    for (QMdiSubWindow* s : mdi_->subWindowList())
        if (auto* t = dynamic_cast<CommandTarget*>(view_of(s))) t->on_activated(s == w);
}

// Each window in turn comes to the front and closes, asking about its changes; Cancel ends
// the closing there.
bool TrainerFrame::close_all() {
    // Closing one window can delete others, so the list holds QPointers and skips those that have
    // become null.
    std::vector<QPointer<QMdiSubWindow>> all;
    for (QMdiSubWindow* w : mdi_->subWindowList()) all.emplace_back(w);
    for (const QPointer<QMdiSubWindow>& w : all) {
        if (w.isNull()) continue;
        // The caption of a question names the active window, so the one about to ask has to be in
        // front.
        mdi_->setActiveSubWindow(w);
        // Windows closed before the refusal stay closed.
        if (!w->close()) return false;
    }
    return true;
}

void TrainerFrame::closeEvent(QCloseEvent* e) {
    if (close_all()) {
        // Help goes only after every child has agreed, so a cancelled exit leaves its pages open.
        help_.close_all();
        e->accept();
    } else {
        e->ignore();
    }
}

void TrainerFrame::show_about() {
    auto* box = new AboutBox(this);
    // exec deletes the box when it returns, so it has to be on the heap and must not be used after
    // that call.
    box->setAttribute(Qt::WA_DeleteOnClose);
    about_ = box;
    QRect f = geometry();
    // Centred on the frame: at x = 100 with a width of 1000, a box 378 wide starts at 100 + 500 -
    // 189 = 411.
    box->move(f.x() + f.width() / 2 - box->width() / 2, f.y() + f.height() / 2 - box->height() / 2);
    box->exec();
}

void TrainerFrame::lt_show_help(int command) {
    std::string_view file = lt_help_file(command);
    if (file.empty()) return;
    // The ending is replaced by .html. A name without a dot is kept whole, since rfind then gives
    // npos and substr takes everything.
    std::string page(file.substr(0, file.rfind('.')));
    help_.show(kit::kit_help_dir(start_dir_) + "/Voltrix/" + page + ".html");
}

// Returns true when the command was taken, even if there was nothing for it to act on.
bool TrainerFrame::on_command(int id) {
    if (const ViewEntry* e = lt_view_for_command(id)) {
        // These two views exist at most once: while the window is open, its command brings it
        // forward instead of making another. The other views open anew each time.
        QPointer<QMdiSubWindow>* single = id == kCmdCircuitBox        ? &circuit_
                                          : id == kCmdMicroprogrammed ? &microprog_
                                                                      : nullptr;
        if (single && *single) {
            mdi_->setActiveSubWindow(*single);
            view_of(*single)->setFocus();
            return true;
        }
        QWidget* w = lt_make_gate_view(id, mdi_);
        // factory_ is asked only for views that lt_make_gate_view does not make.
        if (!w && factory_) w = factory_(id, mdi_);
        if (!w) return false;
        QMdiSubWindow* sub = add_view(w, *e);
        if (single) *single = sub;
        return true;
    }
    switch (id) {
        case kCmdCloseActive:
            if (QMdiSubWindow* w = mdi_->activeSubWindow()) w->close();
            return true;
        case kCmdExit:
            // Goes through closeEvent, so open views can still stop the exit.
            close();
            return true;
        case kCmdAbout:
            show_about();
            return true;
        case kCmdCircuitClose:
            if (circuit_) circuit_->close();
            return true;
        case kCmdCircuitLoad:
        case kCmdCircuitSave:
        case kCmdCircuitClear:
            // Sent to the circuit box whichever window is in front. Without one the cast gives
            // null and nothing happens.
            if (auto* t = dynamic_cast<CommandTarget*>(circuit_view())) t->on_command(id);
            return true;
        case kCmdTile:
            mdi_->tileSubWindows();
            return true;
        case kCmdCascade:
            mdi_->cascadeSubWindows();
            return true;
        case kCmdArrangeIcons:
            return true;
        case kCmdCloseAll:
            close_all();
            return true;
        default:
            break;
    }
    if (!lt_help_file(id).empty()) {
        lt_show_help(id);
        return true;
    }
    QWidget* w = active_view();
    if (!w) return false;
    if (auto* t = dynamic_cast<CommandTarget*>(w)) return t->on_command(id);
    bool handled = false;
    // A view that is not a CommandTarget can still offer an invokable on_command(int). It is
    // looked up first, so that invokeMethod is not tried on a view without it.
    if (w->metaObject()->indexOfMethod("on_command(int)") < 0) return false;
    // The call has to be direct, because a queued one could not bring back the result.
    QMetaObject::invokeMethod(w, "on_command", Qt::DirectConnection, Q_RETURN_ARG(bool, handled),
                              Q_ARG(int, id));
    return handled;
}

}  // namespace logic
