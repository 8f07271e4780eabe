// What tells one IDE program from another: titles, settings key, splash texts.
#pragma once

#include <string>
#include <vector>

namespace ide {

struct IdeProfile {
    std::string title;         // product title, "BRANT 6 for VU12"
    std::string settings_key;  // application key under "Valdor"
    std::string version;       // "VERSION %s, RELEASE DATE %s" filled
    std::vector<std::string> feature_lines;
    std::vector<std::string> notice_lines;
    std::vector<std::string> licence_lines;
    int splash_ms = 6000;

    static IdeProfile br6_vu12();
};

}  // namespace ide
