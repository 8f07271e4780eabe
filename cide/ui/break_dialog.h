// The Breakpoints dialog of a debugging session: the list of user breakpoints with Enable,
// Remove, Remove All and Done over the debugger's dialog model.
#pragma once

#include "cide/ui/cide_dialogs.h"
#include "sld/sld.h"

class QWidget;

namespace cide {

void run_break_dialog(QWidget* owner, sld::Debugger& d, const DialogRunner& run);

}  // namespace cide
