/*
 * Implements lists that callers address by table and id. Each operation looks up the row first,
 * then works on that row's head, tail and cursor, which must stay consistent with the node links.
 * Nodes are raw allocations that the row does not free by itself, so the table's destructor and
 * move assignment go through klist_free_all. Removing and freeing apply the row's free function to
 * the data before deleting the node.
 */
#include "util/klist.h"

#include <cstring>
#include <utility>

namespace kit {

void klist_free_string(void* data) { delete[] static_cast<char*>(data); }

char* klist_strdup(const char* text) {
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

KeyedListTable::KeyedListTable(std::initializer_list<KeyedListRow> rows) {
    rows_.reserve(rows.size());
    for (const KeyedListRow& r : rows) add_row(r.id, r.free_data);
}

// A count of zero or less gives a table without rows.
KeyedListTable::KeyedListTable(int first_id, int count, KeyedListFree free_data) {
    rows_.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) add_row(first_id + i, free_data);
}

KeyedListTable::~KeyedListTable() { klist_free_all(*this); }

KeyedListTable::KeyedListTable(KeyedListTable&& other) noexcept : rows_(std::move(other.rows_)) {
    // The source must end up without rows, or its destructor would free the nodes that now belong
    // to this table.
    other.rows_.clear();
}

KeyedListTable& KeyedListTable::operator=(KeyedListTable&& other) noexcept {
    if (this != &other) {
        // Replacing the vector would drop the node pointers without freeing the nodes, so the old
        // lists go first.
        klist_free_all(*this);
        rows_ = std::move(other.rows_);
        other.rows_.clear();
    }
    return *this;
}

// Growing the vector can move the rows, so pointers from row(), klist_head_slot or
// klist_cursor_slot must not be kept across this call.
void KeyedListTable::add_row(int id, KeyedListFree free_data) {
    KeyedList row;
    row.id = id;
    row.free_data = free_data;
    rows_.push_back(row);
}

KeyedList* KeyedListTable::row(int id) {
    for (KeyedList& r : rows_)
        if (r.id == id) return &r;
    return nullptr;
}

const KeyedList* KeyedListTable::row(int id) const {
    for (const KeyedList& r : rows_)
        if (r.id == id) return &r;
    return nullptr;
}

KeyedListNode** klist_head_slot(KeyedListTable& table, int id) {
    KeyedList* r = table.row(id);
    return r ? &r->head : nullptr;
}

KeyedListNode** klist_cursor_slot(KeyedListTable& table, int id) {
    KeyedList* r = table.row(id);
    return r ? &r->cursor : nullptr;
}

void klist_rewind(KeyedListTable& table, int id) {
    if (KeyedList* r = table.row(id)) r->cursor = r->head;
}

void* klist_next(KeyedListTable& table, int id) {
    KeyedList* r = table.row(id);
    if (!r || !r->cursor) return nullptr;
    KeyedListNode* n = r->cursor;
    // The cursor moves on before the data is handed out, so the caller may remove the node just
    // returned and continue the walk. A node with NULL data looks like the end of the list.
    r->cursor = n->next;
    return n->data;
}

KeyedListNode* klist_append(KeyedListTable& table, int id) {
    KeyedList* r = table.row(id);
    if (!r) return nullptr;
    auto* node = new KeyedListNode;
    // The cursor is left alone: after the first append, klist_next still gives NULL until
    // klist_rewind.
    if (!r->head) {
        r->head = r->tail = node;
        return node;
    }
    // The head can be set through klist_head_slot without the tail, so a missing or outdated tail
    // is made good by walking to the real end.
    KeyedListNode* last = r->tail != nullptr ? r->tail : r->head;
    while (last->next) last = last->next;
    last->next = node;
    node->prev = last;
    r->tail = node;
    return node;
}

static void free_nodes(KeyedList& r) {
    KeyedListNode* n = r.head;
    while (n) {
        // Read before the delete, since the node's link is gone afterwards.
        KeyedListNode* next = n->next;
        if (n->data && r.free_data) r.free_data(n->data);
        delete n;
        n = next;
    }
    r.head = r.tail = nullptr;
    r.cursor = nullptr;
}

void klist_free(KeyedListTable& table, int id) {
    if (KeyedList* r = table.row(id)) free_nodes(*r);
}

void klist_free_all(KeyedListTable& table) {
    for (size_t i = 0; i < table.rows(); ++i) free_nodes(table.row_at(i));
}

void klist_remove(KeyedListTable& table, int id, void* data) {
    KeyedList* r = table.row(id);
    if (!r || !data) return;
    KeyedListNode* n = r->head;
    while (n && n->data != data) n = n->next;
    if (!n) return;
    if (n->prev)
        n->prev->next = n->next;
    else
        r->head = n->next;
    if (n->next) n->next->prev = n->prev;
    // Removing C from A, B, C makes B the tail; removing a sole node leaves head and tail NULL.
    if (r->tail == n) r->tail = n->prev;
    if (r->cursor == n) r->cursor = n->next;
    // If the row has a free function, the caller's pointer is invalid from here on.
    if (r->free_data) r->free_data(n->data);
    delete n;
}

int klist_add_unique(KeyedListTable& table, int id, const char* text) {
    KeyedList* r = table.row(id);
    if (!r || !text || !*text) return 0;
    for (KeyedListNode* n = r->head; n; n = n->next)
        if (n->data && std::strcmp(static_cast<const char*>(n->data), text) == 0) return 0;
    KeyedListNode* node = klist_append(table, id);
    // The copy comes from new char[], so a row used here needs klist_free_string as its free
    // function.
    node->data = klist_strdup(text);
    return 1;
}

size_t klist_count(const KeyedListTable& table, int id) {
    const KeyedList* r = table.row(id);
    size_t n = 0;
    for (const KeyedListNode* p = r ? r->head : nullptr; p; p = p->next) ++n;
    return n;
}

}  // namespace kit
