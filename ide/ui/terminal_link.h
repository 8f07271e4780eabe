// The frame's Terminal menu: COM1..COM8 with the device each opens, greyed when the port cannot
// be opened now, and one terminal window per port.
#pragma once

#include <QObject>

#include "ide/term_settings.h"

namespace ide {

class IdeFrame;
class TerminalWindow;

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

  private:
    IdeFrame& frame_;
    TerminalSettings settings_;
    PortMap ports_;
};

}  // namespace ide
