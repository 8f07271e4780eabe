// The views of the register-transfer exercises and the TUVA computer, by the command of the
// trainer's menu that opens them:
//   40006 "Dataöverföring mellan register"   40028 "Enkel Dataväg"
//   40027 "Läs- och skrivbart minne (RWM)"   40004 "Dataväg med RWM"
//   40007 "Dataväg med manuell styrenhet"    40065 "TUVA med fast styrenhet"
//   40049 "TUVA med mikroprogrammerad styrenhet" (one window: while it is open the command
//         gives it back, shown and raised)
#pragma once

class QWidget;

namespace logic {

// The new view for a menu command, or nullptr for a command that opens none of these.
QWidget* make_datapath_view(int command_id, QWidget* parent);

}  // namespace logic
