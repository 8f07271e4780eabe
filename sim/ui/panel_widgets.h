// Pieces shared by the simulator windows: the toolbar, the context-menu popup, the grid's arrow
// keys and quiet field updates.
#pragma once

#include <QPoint>
#include <functional>
#include <string>
#include <vector>

#include "sim/panel.h"

class QLineEdit;
class QToolBar;
class QWidget;

namespace simui {

// The nine toolbar buttons with their images and tips; a press sends its command number.
QToolBar* sim_make_toolbar(QWidget* parent, const std::function<void(int)>& send);
// Pops up the items at a global point; the chosen command, 0 for none.
int sim_popup_menu(QWidget* parent, const std::vector<sim::MenuItem>& items, const QPoint& global);
// The grid focus command (40030-40033) of an arrow key, else 0.
int sim_grid_key_command(int key);
// Shows a text in a field without a change notice (nothing when it shows it already).
void sim_set_field_text(QLineEdit* field, const std::string& text);

}  // namespace simui
