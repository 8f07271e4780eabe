// The views of the register-transfer exercises and the TUVA computer, by the command of the
// trainer's menu that opens them:
//   40006 "Dataöverföring mellan register"   40028 "Enkel Dataväg"
//   40027 "Läs- och skrivbart minne (RWM)"   40004 "Dataväg med RWM"
//   40007 "Dataväg med manuell styrenhet"    40065 "TUVA med fast styrenhet"
//   40049 "TUVA med mikroprogrammerad styrenhet" (one window: while it is open the command
//         gives the open one back)
//
// Map of the library:
//   look.h            units, fonts, colours and drawing helpers (signal marks, dots, bit lines,
//                     bus arrows, view modules, fields)
//   prompts.h         the trainer's message boxes and file dialogs for the views
//   view_base.h       DatapathView, StateFileView (load/save commands, save question)
//   datapath_panel.h  DatapathPanel: the TUVA datapath's controls, picture and invalidation
//   simple_views.h    BusTransferView, RwmView
//   table_view.h      TableView (simple datapath and datapath with memory)
//   manual_view.h     ManualView
//   hardwired_view.h  HardwiredView
//   micro_view.h      MicroView, MicroMemoryDialog (MMDIALOG), lt_micro_memory
#pragma once

class QWidget;

namespace logic {

// The new view for a menu command, or nullptr for a command that opens none of these.
QWidget* make_datapath_view(int command_id, QWidget* parent);

}  // namespace logic
