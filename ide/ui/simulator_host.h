// The simulator a program brings to the frame: the frame's Simulator commands (42097, 42098,
// 42174, device windows) and what an open simulator window means for the menus. The base holds
// what every simulator host does alike: its window as an MDI child, opened, brought forward and
// closed the same way; PanelHost adds a panel window over its controller, whose dialogs are the
// frame's.
#pragma once

#include <QObject>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ide/commands.h"
#include "ide/menu_state.h"
#include "ide/ui/child.h"
#include "sim/panel_controller.h"

class QMdiSubWindow;
class QWidget;

namespace wbox {
class Library;
}
namespace wboxui {
class DeviceWindowHost;
}

namespace ide {

class IdeFrame;

class SimulatorHost {
  public:
    virtual ~SimulatorHost() = default;
    // The frame's simulator commands; false for any other number.
    virtual bool on_frame_command(int id, std::intptr_t arg) = 0;
    virtual void fill_menu_context(MenuContext& c) const = 0;
};

// A simulator window hosted in the frame: it tells the host when it goes, and leaves its
// controller when the host closes it.
class HostedWindow {
  public:
    virtual ~HostedWindow() {
        if (gone) gone(this);
    }
    virtual void leave_controller() = 0;
    std::function<void(HostedWindow*)> gone;
};

class SimulatorHostBase : public QObject, public SimulatorHost {
  public:
    explicit SimulatorHostBase(IdeFrame& frame);
    ~SimulatorHostBase() override;

    bool on_frame_command(int id, std::intptr_t arg) override;
    void fill_menu_context(MenuContext& c) const override;

    wbox::Library& library() { return *box_; }
    wboxui::DeviceWindowHost& device_windows() { return *device_windows_; }
    // The simulator's messages in the Output window: a message starts a row of its own, also
    // after a text that another printer left open (the assembler's summary has no line end).
    kit::MessageSink& machine_output() { return *machine_out_; }

  protected:
    struct NewWindow {
        QWidget* widget = nullptr;  // created; the host takes it
        HostedWindow* hosted = nullptr;
        const char* title = "";
        // the window's size for the frame that its subwindow adds around it
        std::function<QSize(QSize frame)> size;
        QSize panel;  // the window follows sim_window_fit for this panel
    };
    // A new window over the controller, or nothing when it cannot be created.
    virtual std::optional<NewWindow> make_window() = 0;
    // Debug > Simulator with a new load file, before the window opens.
    virtual void before_new_load() {}
    // A new window is about to be made.
    virtual void before_open() {}
    // The window is open and in front: the load file of the frame goes into the simulator.
    virtual void load(const std::string& path) = 0;
    // The window became the active child.
    virtual void activated() = 0;
    // Commands of this simulator only.
    virtual bool on_other_command(int, std::intptr_t) { return false; }

    // The simulator's dialogs on the frame.
    std::optional<std::string> frame_load_file();
    void frame_error(const std::string& text);
    bool frame_ask(const std::string& text);
    void frame_update_menus();
    std::string frame_start_dir() const;
    // The room a new window has in the frame's MDI area.
    QSize frame_room() const;

    // The derived host calls this in its own destructor, while the controller still exists.
    void close_window();
    QMdiSubWindow* subwindow() const { return sub_; }
    QWidget* hosted_widget() const { return widget_; }

    IdeFrame& frame_;

  private:
    bool command(int id, std::intptr_t arg);
    void open_window();

    std::unique_ptr<wbox::Library> box_;
    std::unique_ptr<wboxui::DeviceWindowHost> device_windows_;
    std::unique_ptr<kit::MessageSink> machine_out_;
    // Plain pointers, cleared when the window goes (a guarded pointer would cast an object that
    // is half destroyed).
    QMdiSubWindow* sub_ = nullptr;
    QWidget* widget_ = nullptr;
    HostedWindow* hosted_ = nullptr;
};

// A panel window (`Window`, a PanelWindow) as the frame's child: the numbers `IsCommand` names
// go to its controller.
template <class Window, bool (*IsCommand)(int)>
class HostedPanel final : public Window, public IdeChild, public HostedWindow {
  public:
    using Window::Window;
    void leave_controller() override { this->detach(); }
    bool on_command(int id, std::intptr_t) override {
        if (!IsCommand(id)) return false;
        this->controller().on_command(id);
        return true;
    }
    ChildKind kind() const override { return ChildKind::Simulator; }
};

// The host of one panel window (`Panel`, a HostedPanel) over a panel controller whose dialogs
// (`Dialogs`) and frame are the IDE's frame: its Load File dialog, error box and question, its
// menus, restart command and start folder. The window opens at window_size() for its panel;
// the frame's load file is loaded through the controller.
template <class Panel, class Controller, class Dialogs>
class PanelHost : public SimulatorHostBase, public Dialogs, public sim::SimulatorFrame {
  public:
    PanelHost(IdeFrame& frame, const char* title) : SimulatorHostBase(frame), title_(title) {}

    virtual Controller& controller() = 0;
    // The open window, or null.
    Panel* panel() const { return static_cast<Panel*>(hosted_widget()); }

    // Dialogs
    std::optional<std::string> choose_load_file() override { return frame_load_file(); }
    void error_box(const std::string& text) override { frame_error(text); }
    bool ask(const std::string& text) override { return frame_ask(text); }
    // SimulatorFrame
    void restart_simulator() override { on_frame_command(cmd::kSimulatorRestart, 0); }
    void update_menus() override { frame_update_menus(); }
    std::string start_dir() override { return frame_start_dir(); }

  protected:
    // The size of the subwindow of a new window `w` whose whole panel takes `panel`, when the
    // subwindow's frame and title bar take `frame`.
    virtual QSize window_size(const Panel& w, QSize panel, QSize frame) const = 0;

  private:
    std::optional<NewWindow> make_window() override {
        auto* w = new Panel(controller());
        if (!w->create()) {
            delete w;
            return std::nullopt;
        }
        const QSize most = w->full_size();
        return NewWindow{w, w, title_,
                         [this, w, most](QSize frame) { return window_size(*w, most, frame); },
                         most};
    }
    void load(const std::string& path) override { controller().load_file(path); }
    void activated() override { controller().activated(); }

    const char* title_;
};

}  // namespace ide
