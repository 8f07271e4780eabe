// The text a target descriptor writes for the current setup.
#pragma once

#include <cstdio>
#include <string>

#include "sim/descriptor.h"

namespace simtest {

inline std::string descriptor_text(sim::TargetDescriptor& desc) {
    std::FILE* f = std::tmpfile();
    desc.sim_descriptor_write(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

}  // namespace simtest
