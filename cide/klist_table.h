// The C IDE's table of 27 keyed lists, ids 1001..1027, each addressed only by its number.
//
//   1001       the active project's files (ProjectFileEntry, kept by the project model)
//   1002       unused
//   1003-1008  Debug option lists     1009-1014  Final     1015-1020 / 1021-1026  template halves
//   1027       the debugger's module records (opaque here)
// String rows: one heap string per node, compared byte for byte.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cide {

inline constexpr int kListFiles = 1001;
inline constexpr int kListUnused = 1002;
inline constexpr int kListDebugFirst = 1003;
inline constexpr int kListFinalFirst = 1009;
inline constexpr int kListTemplateDebugFirst = 1015;
inline constexpr int kListTemplateFinalFirst = 1021;
inline constexpr int kListModules = 1027;

// Row within one configuration's set of six option lists.
enum OptionKind : int {
    kOptInclude = 0,
    kOptLibrary = 1,
    kOptLibraryPath = 2,
    kOptDefine = 3,
    kOptAsmDefine = 4,
    kOptUndefine = 5,
};

class KeyedListTable {
public:
    static constexpr int kFirstId = 1001;
    static constexpr int kRows = 27;

    KeyedListTable();

    // Generic operations on one row; ids outside the table do nothing and give nullptr.
    void klist_rewind(int id);
    const std::string* klist_next(int id);
    // Appends a node holding a copy of text (no check for duplicates).
    const std::string* klist_append(int id, std::string_view text);
    void klist_free(int id);
    // Removes the node whose data is `data` (pointer identity); the cursor stays where it was.
    void klist_remove(int id, const std::string* data);
    // Ignores empty text and text already in the row.
    void klist_add_unique(int id, std::string_view text);
    void klist_free_all();
    size_t size(int id) const;
    bool has_row(int id) const { return row(id) != nullptr; }

    // The debugger's modules (row 1027): opaque records owned by the row.
    std::vector<std::shared_ptr<void>>& modules() { return modules_; }

private:
    struct Row {
        int id;
        std::vector<std::unique_ptr<std::string>> nodes;
        size_t cursor = 0;
    };
    Row* row(int id);
    const Row* row(int id) const;
    std::vector<Row> rows_;
    std::vector<std::shared_ptr<void>> modules_;
};

}  // namespace cide
