// The command entry every MDI child of the frame has.
#pragma once

#include <cstdint>

#include "ide/menu_state.h"

namespace ide {

class IdeChild {
  public:
    virtual ~IdeChild() = default;
    // Carries out a command number; false when the window does not know it.
    virtual bool on_command(int id, std::intptr_t arg = 0) = 0;
    virtual ChildKind kind() const = 0;
    // The child's part of the menu states when it is active.
    virtual void fill_menu_context(MenuContext&) const {}
    // The frame's Close and Close All ask here first; false keeps the window open.
    virtual bool query_close() { return true; }
};

}  // namespace ide
