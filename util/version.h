// The kit's version and release date: listing banners, splash screens and About boxes show them.
#pragma once

namespace kit {

inline constexpr const char* kKitVersion = "2.0";
inline constexpr const char* kKitReleaseDate = "19 December, 2026";

}  // namespace kit
