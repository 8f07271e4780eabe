// The frame's Terminal menu: COM1..COM8 with the device each opens, greyed when the port cannot
// be opened now, and one terminal window per port; the COM port map that both IDEs share.
#pragma once

#include <QDialog>
#include <QObject>
#include <functional>

#include "ide/term_settings.h"

class QLabel;
class QLineEdit;

namespace ide {

class IdeFrame;
class TerminalHost;
class TerminalWindow;

class PortMapDialog : public QDialog {
    Q_OBJECT
  public:
    PortMapDialog(TerminalHost& host, QWidget* parent);
    QLineEdit* device(int port) const { return devices_[port]; }
    QLabel* state(int port) const { return states_[port]; }
    void accept() override;
    std::function<void()> show_help;  // the Help button

  private:
    void show_state(int port);
    TerminalHost& host_;
    QLineEdit* devices_[8];
    QLabel* states_[8];
};

class TerminalHost : public QObject {
    Q_OBJECT
  public:
    // Installs itself on `frame` (commands 42124..42132 and the Terminal menu). `port_store`
    // holds the port map (in the programs the store under kPortMapSettingsKey).
    TerminalHost(IdeFrame& frame, plat::SettingsStore& port_store);

    TerminalSettings& settings() { return settings_; }
    PortMap& ports() { return ports_; }
    // term_probe_port with the reason: what `device` allows for port index `port` now. OpenHere
    // when this frame's terminal of the port has it open, else what the device file says and,
    // when it could open, whether an open and close succeeds (Busy when another program holds
    // it). The Terminal menu and the port map both ask this.
    PortState port_state(int port, const std::string& device);
    // term_open_window: the window of the port (the open one when there is one), or nullptr.
    TerminalWindow* term_open_window(int port);
    void refresh_menu();
    // The COM port map: the device of each port and whether it opens; OK keeps the changes.
    void term_port_map();
    // Answers the port map dialog in tests (null: the dialog runs).
    std::function<void(class PortMapDialog&)> port_map_script;

  private:
    TerminalWindow* window_of(int port) const;
    IdeFrame& frame_;
    plat::SettingsStore& port_store_;
    TerminalSettings settings_;
    PortMap ports_;
};

}  // namespace ide
