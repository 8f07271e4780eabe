// Frame of the fixed-size MDI children (simulator, device and debugger windows): title bar,
// system menu, minimise and close, no maximise.
#pragma once

#include <Qt>

namespace plat {

inline constexpr Qt::WindowFlags kFixedSubWindowFlags =
    Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
    Qt::WindowCloseButtonHint;

}  // namespace plat
