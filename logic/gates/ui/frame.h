// The trainer's MDI frame: menus and accelerators, the exercise windows it opens on menu
// commands, the frame commands, the about box and the help pages.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <map>
#include <string>

#include "logic/gates/commands.h"
#include "logic/gates/ui/draw.h"

class QMdiArea;
class QMdiSubWindow;
class QAction;

class QIcon;
class QMenu;

namespace plat {
class HelpSystem;
}

namespace logic {

class TrainerFrame final : public QMainWindow, public CommandTarget {
    Q_OBJECT
  public:
    // help: where the help pages are shown; start_dir: the program's folder.
    TrainerFrame(plat::HelpSystem& help, std::string start_dir);
    ~TrainerFrame() override;

    // Windows of the menu commands that this library does not build (datapath, TUVA computer).
    using ViewFactory = std::function<QWidget*(int command_id, QWidget* parent)>;
    void set_extra_view_factory(ViewFactory f) { factory_ = std::move(f); }

    bool on_command(int id) override;
    void lt_show_help(int command);

    QMdiArea* mdi() const { return mdi_; }
    // The widget of the active child, or null.
    QWidget* active_view() const;
    // The open child windows, oldest first.
    std::vector<QWidget*> views() const;
    // The item of a command in the current menu bar, or null.
    QAction* menu_action(int command) const;
    MenuId current_menu() const { return menu_; }
    bool accelerators_enabled() const { return accelerators_enabled_; }
    // The circuit box's widget while it is open.
    QWidget* circuit_view() const;
    // The about box while it is shown (tests).
    QDialog* about_box() const { return about_; }
    const std::string& start_dir() const { return start_dir_; }
    // The room a view has inside the frame when the frame fills `available` (the screen's work
    // area): without the window manager's title, the menu bar and a child's own frame.
    QSize view_area_for(const QRect& available) const;
    // The view a child window shows (inside the scroller of a view too large for the area).
    static QWidget* view_of(const QMdiSubWindow* w);

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void install_menu(MenuId id);
    void add_menu_items(QMenu* menu, const std::vector<MenuItem>& items);
    void fill_window_list(QMenu* menu);
    QMdiSubWindow* add_view(QWidget* w, const ViewEntry& e);
    void child_activated(QMdiSubWindow* w);
    bool close_all();
    void show_about();

    plat::HelpSystem& help_;
    std::string start_dir_;
    QMdiArea* mdi_ = nullptr;
    ViewFactory factory_;
    MenuId menu_ = MenuId::Main;
    std::map<int, QAction*> actions_;
    std::vector<QAction*> accel_;
    bool accelerators_enabled_ = true;
    QPointer<QMdiSubWindow> circuit_, microprog_;
    QPointer<QDialog> about_;
};

// The program icon, drawn in code.
QIcon lt_program_icon();
// The program icon drawn at `size` pixels square (the installed icons come from here).
QPixmap lt_program_pixmap(int size);

// The widget of one exercise window, or null for a command that is not one of this library's.
QWidget* lt_make_gate_view(int command, QWidget* parent);

}  // namespace logic
