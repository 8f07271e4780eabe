// Seed ranges of the random-input checks: KIT_<NAME>_SEEDS=n runs n seeds (a few by default, for
// CI), KIT_<NAME>_START=s starts at seed s, so a long local run or one failing seed is one
// environment setting away.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kit::testing {

struct SeedRange {
    uint32_t first;
    uint32_t count;
};

inline SeedRange seed_range(const std::string& name, uint32_t count, uint32_t first = 1) {
    auto number = [](const std::string& var, uint32_t otherwise) {
        const char* v = std::getenv(var.c_str());
        return v != nullptr && *v != '\0' ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10))
                                          : otherwise;
    };
    return {number("KIT_" + name + "_START", first), number("KIT_" + name + "_SEEDS", count)};
}

}  // namespace kit::testing
