/*
 * Builds the table of keyed lists, giving each row but the module row its free function, and
 * copies a row's contents into vectors in list order.
 */
#include "cide/klist_table.h"

#include "cide/project.h"

namespace cide {

kit::KeyedListTable klist_make_table() {
    kit::KeyedListTable t;
    t.add_row(kListFiles, kit::klist_free_object<ProjectFileEntry>);
    for (int id = kListUnused; id < kListModules; ++id) t.add_row(id, kit::klist_free_string);
    t.add_row(kListModules, nullptr);
    return t;
}

std::vector<void*> klist_items(kit::KeyedListTable& table, int id) {
    std::vector<void*> v;
    kit::KeyedListNode** head = kit::klist_head_slot(table, id);
    // A null head slot gives an empty vector, as an empty row does.
    for (kit::KeyedListNode* n = head ? *head : nullptr; n; n = n->next) v.push_back(n->data);
    return v;
}

std::vector<std::string> klist_strings(kit::KeyedListTable& table, int id) {
    std::vector<std::string> v;
    for (void* d : klist_items(table, id))
        if (d) v.emplace_back(static_cast<const char*>(d));
    return v;
}

}  // namespace cide
