// Line parsers of the dependency scanner: `#include` in C (with the open-comment state carried
// from line to line) and `use` in assembly. Each gives the named file (quotes or angle brackets
// removed) or nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cide {

std::optional<std::string> prj_depscan_c_include(std::string_view line, int& comment_open);
std::optional<std::string> prj_depscan_asm_use(std::string_view line);

}  // namespace cide
