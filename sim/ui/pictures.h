// The panel pictures and the toolbar strip, drawn in code at the panel's metrics.
#pragma once

#include <QPixmap>

#include "sim/panel.h"

namespace simui {

// The panel picture for a layout: "B_HC12" (narrow) or "B_HC12X" (wide), at least the sizes
// 500 x 466 and 559 x 462 and large enough for every control at lh and cw.
QPixmap sim_panel_picture(const sim::PanelLayout& layout, int lh, int cw);
// Image i (0-8) of the toolbar strip, 16 x 16.
QPixmap sim_toolbar_image(int index);

}  // namespace simui
