// Windows of the simulated devices: each device of the library gets a small window while it is
// open (LED row, DIP switches, seven-segment digit, hex display, keyboard, drill, console). The
// windows show the device's state and drive its inputs; they repaint on a timer, so a running
// program is never held up by them.
#pragma once

#include <QTimer>
#include <QWidget>
#include <map>
#include <set>

#include "platform/wirebox/library.h"

namespace wboxui {

class DeviceWindow : public QWidget {
    Q_OBJECT
  public:
    DeviceWindow(wbox::Library& lib, int handle, QWidget* parent);
    int handle() const { return handle_; }
    wbox::Device* device() const { return lib_.device(handle_); }
    // Shows the device's state again.
    virtual void refresh() { update(); }

  protected:
    void changed() { lib_.notify_changed(handle_); }
    wbox::Library& lib_;
    int handle_;
};

// Makes the window that stands for one device (nullptr for a type without one).
DeviceWindow* make_device_window(wbox::Library& lib, int handle, QWidget* parent);

class DeviceWindowHost : public QObject, public wbox::Library::Observer {
    Q_OBJECT
  public:
    // The windows are tool windows of `owner`; the host observes `lib` until it goes (destroy
    // the host before the library).
    DeviceWindowHost(wbox::Library& lib, QWidget* owner);
    ~DeviceWindowHost() override;

    void device_opened(int handle) override;
    void device_changed(int handle) override { dirty_.insert(handle); }
    void device_closed(int handle) override;

    DeviceWindow* window_of(int handle) const;
    // Repaints what changed since the last call (the timer calls it every 50 ms).
    void flush();

  private:
    wbox::Library& lib_;
    QWidget* owner_;
    std::map<int, DeviceWindow*> windows_;
    std::set<int> dirty_;
    QTimer timer_;
};

}  // namespace wboxui
