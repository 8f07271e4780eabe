// The frame's Terminal menu: COM1..COM8 with the device each opens, greyed when the port cannot
// be opened now, and one terminal window per port.
#pragma once

#include <QDialog>
#include <QObject>
#include <functional>

#include "ide/term_settings.h"

class QLabel;
class QLineEdit;

namespace ide {

class IdeFrame;
class TerminalWindow;

class PortMapDialog : public QDialog {
    Q_OBJECT
  public:
    PortMapDialog(PortMap& ports, QWidget* parent);
    QLineEdit* device(int port) const { return devices_[port]; }
    QLabel* state(int port) const { return states_[port]; }
    void accept() override;
    std::function<void()> show_help;  // the Help button

  private:
    void show_state(int port);
    PortMap& ports_;
    QLineEdit* devices_[8];
    QLabel* states_[8];
};

class TerminalHost : public QObject {
    Q_OBJECT
  public:
    // Installs itself on `frame` (commands 42124..42132 and the Terminal menu).
    explicit TerminalHost(IdeFrame& frame);

    TerminalSettings& settings() { return settings_; }
    PortMap& ports() { return ports_; }
    // term_probe_port: the port's device can be opened and closed again.
    bool term_probe_port(int port);
    // term_open_window: the window of the port (the open one when there is one), or nullptr.
    TerminalWindow* term_open_window(int port);
    void refresh_menu();
    // The COM port map: the device of each port and whether it opens; OK keeps the changes.
    void term_port_map();
    // Answers the port map dialog in tests (null: the dialog runs).
    std::function<void(class PortMapDialog&)> port_map_script;

  private:
    IdeFrame& frame_;
    TerminalSettings settings_;
    PortMap ports_;
};

}  // namespace ide
