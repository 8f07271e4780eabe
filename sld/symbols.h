// Records of the symbol tables: modules with their functions, execution points, source lines
// and locals; globals and file statics.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sld {

struct SldModule;
struct SldFunction;

struct SldExecPoint {
    int line = 0;
    int column = 0;
    uint32_t address = 0;
    int index = 0;  // position in its module's list
};

struct SldSourceLine {
    int number = 0;
    const SldExecPoint* point = nullptr;
    std::string text;
};

struct SldLocal {
    const SldFunction* function = nullptr;
    std::string name;
    int frame_offset = 0;
    int type_id = 0;
    int scope_first = 0, scope_last = 0;  // lines of its inner block; 0: the whole function
};

struct SldFunction {
    std::string label;
    std::string cname;
    bool has_cname = false;
    int start_line = 0, end_line = 0, exit_line = 0;
    const SldExecPoint* first = nullptr;
    const SldExecPoint* exit = nullptr;
    uint32_t exit_address = 0;
    uint32_t start_address = 0;
    uint32_t end_address = 0;
    std::vector<SldLocal> locals;
    bool has_scopes = false;  // some local belongs to an inner block
    // The lists of locals visible at some line, by which of `locals` they hold.
    mutable std::map<std::vector<bool>, std::vector<SldLocal>> scope_sets;
};

struct SldModule {
    std::string name;
    char language = 'C';
    bool source_loaded = false;
    std::string source_path;
    std::string file_name;
    std::vector<SldSourceLine> lines;
    std::vector<std::unique_ptr<SldFunction>> functions;
    int line_count = 0;
    int entry_line = 0;
    std::vector<std::unique_ptr<SldExecPoint>> points;

    // The point after `p` in list order, or null.
    const SldExecPoint* next_point(const SldExecPoint* p) const {
        return p != nullptr && p->index + 1 < static_cast<int>(points.size())
                   ? points[static_cast<size_t>(p->index) + 1].get()
                   : nullptr;
    }
};

struct SldGlobal {
    std::string name;
    std::string module_name;
    int global_flag = 1;
    uint32_t address = 0;
    int combo_index = 0;
    int type_id = 0;
    bool watched = false;

    // "%s" for an external, "%s:%s" (module, name) for a file static.
    std::string shown_name() const { return global_flag ? name : module_name + ":" + name; }
};

}  // namespace sld
