// Windows of the simulated devices: each device of the library gets a small window while it is
// open (LED row, DIP switches, seven-segment digit, hex display, keyboard, drill, console). The
// windows show the device's state and drive its inputs; they repaint on a timer, so a running
// program is never held up by them.
#pragma once

#include <QTimer>
#include <QWidget>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QMdiArea;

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

// Makes the window that stands for one device (nullptr for a type without one). With a parent
// it is a tool window of it; without one a plain widget for an MDI area.
DeviceWindow* make_device_window(wbox::Library& lib, int handle, QWidget* parent);

// Where a new window of `size` goes in an area of `area`: down the right side below the
// windows already there (`taken`), then in the next column to the left; nothing when no free
// place is left.
std::optional<QPoint> device_window_free_place(QSize area, QSize size,
                                               const std::vector<QRect>& taken);
// The free place, else the top right corner: always inside the area when it fits at all.
QPoint device_window_place(QSize area, QSize size, const std::vector<QRect>& taken);

// A subwindow of the area with this property set to true is never covered by a device window
// (the simulator's panel); of the others a new device window leaves at least the title bar,
// with its buttons, in sight.
inline constexpr const char* kKeepClearProperty = "wbox_keep_clear";

class DeviceWindowHost : public QObject, public wbox::Library::Observer {
    Q_OBJECT
  public:
    // The windows are subwindows of `area` when one is given (ordinary windows of the IDE),
    // else tool windows of `owner`; the host observes `lib` until it goes (destroy the host
    // before the library).
    DeviceWindowHost(wbox::Library& lib, QWidget* owner, QMdiArea* area = nullptr);
    ~DeviceWindowHost() override;

    void device_opened(int handle) override;
    void device_changed(int handle) override { dirty_.insert(handle); }
    void device_closed(int handle) override;

    DeviceWindow* window_of(int handle) const;
    // The window as the user moves it: its MDI subwindow, or itself.
    QWidget* frame_of(int handle) const;
    // The frames of the device windows now shown, in handle order.
    std::vector<QWidget*> shown_frames() const;
    // Shows every device's window again, those closed with their close button too.
    void show_all();
    int count() const { return static_cast<int>(windows_.size()); }
    // Repaints what changed since the last call (the timer calls it every 50 ms).
    void flush();
    // Moves every device window that covers a kept-clear subwindow (one that opened after it)
    // to a place of its own.
    void make_room();
    // Moves every shown device window into the lower right corner of `corner`, one above the
    // other, no larger than a quarter of it, and raises it: windows that a layout over the whole
    // area would hide stay in sight.
    void stack_in_corner(const QRect& corner);
    // Raises every shown device window over the other windows of the area.
    void raise_all();
    // The width a column of the open device windows takes at the area's edge (0: none).
    int column_width() const;

  private:
    void place(QWidget* frame);
    // What a new window in the area may cover, the least first: nothing; the bodies of the
    // other windows (not their title bars, nor a kept-clear window or a device window); device
    // windows too; kept-clear windows too (never a title bar).
    enum class Cover { kNothing, kBodies, kDevicesAndBodies, kAllButTitles };
    // The places a new window in the area must keep off.
    std::vector<QRect> taken_in_area(const QWidget* frame, Cover cover) const;
    wbox::Library& lib_;
    QWidget* owner_;
    QMdiArea* area_;
    std::map<int, DeviceWindow*> windows_;
    std::set<int> dirty_;
    QTimer timer_;
};

}  // namespace wboxui
