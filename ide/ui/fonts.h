// The IDE's fixed font: a clear monospace face (zero, one and ell told apart) chosen from the
// fonts fontconfig knows, the same for every document and the Output window; and how the views
// show the bytes of messages and paths.
#pragma once

#include <QFont>
#include <QString>
#include <string_view>

namespace ide {

// Families tried in order; the system's fixed font when none is installed.
inline constexpr const char* kFixedFamilies[] = {"DejaVu Sans Mono", "Liberation Mono",
                                                 "Noto Sans Mono",   "Ubuntu Mono",
                                                 "Source Code Pro",  "Hack"};

QFont ide_fixed_font(int points = 10);

// Bytes as shown: UTF-8 where the whole text decodes (file names), else each byte a Latin-1
// character (source lines in the Windows code page).
QString ide_display_text(std::string_view bytes);

}  // namespace ide
