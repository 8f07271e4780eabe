// The IDE's fixed font: a clear monospace face (zero, one and ell told apart) chosen from the
// fonts fontconfig knows, the same for every document and the Output window.
#pragma once

#include <QFont>

namespace ide {

// Families tried in order; the system's fixed font when none is installed.
inline constexpr const char* kFixedFamilies[] = {"DejaVu Sans Mono", "Liberation Mono",
                                                 "Noto Sans Mono",   "Ubuntu Mono",
                                                 "Source Code Pro",  "Hack"};

QFont ide_fixed_font(int points = 10);

}  // namespace ide
