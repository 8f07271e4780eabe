// The simulator a program brings to the frame: the frame's Simulator commands (42097, 42098,
// 42174, device windows) and what an open simulator window means for the menus. The base holds
// what every simulator host does alike: its window as an MDI child, opened, brought forward and
// closed the same way.
#pragma once

#include <QObject>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ide/menu_state.h"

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

  protected:
    struct NewWindow {
        QWidget* widget = nullptr;  // created; the host takes it
        HostedWindow* hosted = nullptr;
        const char* title = "";
        QSize size;
        QSize panel;  // the window follows sim_window_fit for this panel
    };
    // A new window over the controller, or nothing when it cannot be created.
    virtual std::optional<NewWindow> make_window() = 0;
    // Debug > Simulator with a new load file, before the window opens.
    virtual void before_new_load() {}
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
    // Plain pointers, cleared when the window goes (a guarded pointer would cast an object that
    // is half destroyed).
    QMdiSubWindow* sub_ = nullptr;
    QWidget* widget_ = nullptr;
    HostedWindow* hosted_ = nullptr;
};

}  // namespace ide
