// Screen rules of the trainer shell that do not need a window.
#pragma once

namespace logic {

// Base font size in points for a screen of this height: 12 from 768 pixels, 10 from 600, 0 when
// the screen is too small for the trainer.
constexpr int lt_base_size_for_height(int height) {
    if (height >= 768) return 12;
    if (height >= 600) return 10;
    return 0;
}

inline constexpr const char* kLtCaption = "Voltrix";
inline constexpr const char* kLtVersion = "7.6";
inline constexpr const char* kLtTooLow = "Resolution to low, need at least 800*600 to run Voltrix";
inline constexpr const char* kLtNoStartDir = "Can't retrieve start directory";

}  // namespace logic
