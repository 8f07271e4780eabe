// The C IDE's table of 27 keyed lists (util/klist.h), ids 1001..1027, each addressed only by its
// number:
//
//   1001       the active project's files (ProjectFileEntry records)
//   1002       unused
//   1003-1008  Debug option lists     1009-1014  Final     1015-1020 / 1021-1026  template halves
//   1027       the debugger's module records (opaque here; whoever fills the row sets its
//              free function)
// Option rows hold klist_strdup strings, compared byte for byte.
#pragma once

#include <string>
#include <vector>

#include "util/klist.h"

namespace cide {

inline constexpr int kListFiles = 1001;
inline constexpr int kListUnused = 1002;
inline constexpr int kListDebugFirst = 1003;
inline constexpr int kListFinalFirst = 1009;
inline constexpr int kListTemplateDebugFirst = 1015;
inline constexpr int kListTemplateFinalFirst = 1021;
inline constexpr int kListModules = 1027;
inline constexpr int kListRows = 27;

// Row within one configuration's set of six option lists.
enum OptionKind : int {
    kOptInclude = 0,
    kOptLibrary = 1,
    kOptLibraryPath = 2,
    kOptDefine = 3,
    kOptAsmDefine = 4,
    kOptUndefine = 5,
};

// A fresh table with the 27 rows, all empty.
kit::KeyedListTable klist_make_table();

// The data pointers of a list in order, read without moving the row's cursor (so a caller may
// look at a list while another walk of it is under way).
std::vector<void*> klist_items(kit::KeyedListTable& table, int id);
template <typename T>
std::vector<T*> klist_items_as(kit::KeyedListTable& table, int id) {
    std::vector<T*> v;
    for (void* d : klist_items(table, id)) v.push_back(static_cast<T*>(d));
    return v;
}
// Copies of the strings of a string row, in order; the cursor does not move.
std::vector<std::string> klist_strings(kit::KeyedListTable& table, int id);

}  // namespace cide
