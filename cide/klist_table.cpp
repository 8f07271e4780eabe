#include "cide/klist_table.h"

namespace cide {

KeyedListTable::KeyedListTable() {
    rows_.reserve(kRows);
    for (int i = 0; i < kRows; ++i) rows_.push_back(Row{kFirstId + i, {}, 0});
}

KeyedListTable::Row* KeyedListTable::row(int id) {
    for (auto& r : rows_)
        if (r.id == id) return &r;
    return nullptr;
}

const KeyedListTable::Row* KeyedListTable::row(int id) const {
    for (const auto& r : rows_)
        if (r.id == id) return &r;
    return nullptr;
}

void KeyedListTable::klist_rewind(int id) {
    if (Row* r = row(id)) r->cursor = 0;
}

const std::string* KeyedListTable::klist_next(int id) {
    Row* r = row(id);
    if (!r || r->cursor >= r->nodes.size()) return nullptr;
    return r->nodes[r->cursor++].get();
}

const std::string* KeyedListTable::klist_append(int id, std::string_view text) {
    Row* r = row(id);
    if (!r) return nullptr;
    r->nodes.push_back(std::make_unique<std::string>(text));
    return r->nodes.back().get();
}

void KeyedListTable::klist_free(int id) {
    if (id == kListModules) modules_.clear();
    if (Row* r = row(id)) {
        r->nodes.clear();
        r->cursor = 0;
    }
}

void KeyedListTable::klist_remove(int id, const std::string* data) {
    Row* r = row(id);
    if (!r || !data) return;
    for (size_t i = 0; i < r->nodes.size(); ++i)
        if (r->nodes[i].get() == data) {
            r->nodes.erase(r->nodes.begin() + static_cast<long>(i));
            // the cursor keeps pointing at the node it pointed at
            if (r->cursor > i) --r->cursor;
            return;
        }
}

void KeyedListTable::klist_add_unique(int id, std::string_view text) {
    Row* r = row(id);
    if (!r || text.empty()) return;
    for (const auto& n : r->nodes)
        if (*n == text) return;
    r->nodes.push_back(std::make_unique<std::string>(text));
}

void KeyedListTable::klist_free_all() {
    for (auto& r : rows_) {
        r.nodes.clear();
        r.cursor = 0;
    }
    modules_.clear();
}

size_t KeyedListTable::size(int id) const {
    const Row* r = row(id);
    return r ? r->nodes.size() : 0;
}

}  // namespace cide
