// Keyed lists: doubly linked lists of opaque data pointers, named by a number instead of a pointer.
//
// Every program (or run) owns one KeyedListTable whose rows are the lists it uses: the assembler
// one row 1001 (its sections), the linker rows 1001-1006, the C IDE rows 1001-1027. Callers pass
// the table and the list's number. A node owns its data once the caller has stored it: freeing the
// list (or removing the node) frees the data with the row's free function.
//
// Walking a list is klist_rewind, then klist_next until NULL; the cursor lives in the row, so two
// walks of one list must not interleave. Ids that no row has do nothing and give NULL.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace kit {

// Frees one node's data; NULL means the data is not freed by the list.
using KeyedListFree = void (*)(void* data);

struct KeyedListNode {
    void* data = nullptr;           // owned by the list once set
    KeyedListNode* next = nullptr;  // towards the tail
    KeyedListNode* prev = nullptr;  // towards the head
};

// One row of a program's table of lists.
struct KeyedList {
    int id = 0;                         // the list's number; numbers start at 1001
    KeyedListNode* cursor = nullptr;    // the node klist_next returns next
    KeyedListNode* head = nullptr;      // first node, NULL when empty
    KeyedListNode* tail = nullptr;      // last node, so that appending takes no walk
    KeyedListFree free_data = nullptr;  // how the row frees its nodes' data
};

// Describes one row of a table: its id and its data's free function.
struct KeyedListRow {
    int id;
    KeyedListFree free_data;
};

// Free functions for the common kinds of node data.
void klist_free_string(void* data);  // data made by klist_strdup (new char[])
template <typename T>
void klist_free_object(void* data) {
    delete static_cast<T*>(data);
}

// A heap copy of a NUL-terminated string, freed by klist_free_string.
char* klist_strdup(const char* text);

class KeyedListTable {
  public:
    KeyedListTable() = default;
    // The rows in order; ids should be distinct (lookup takes the first row with the id).
    KeyedListTable(std::initializer_list<KeyedListRow> rows);
    // `count` rows with ids first_id, first_id + 1, ..., all with the same free function.
    KeyedListTable(int first_id, int count, KeyedListFree free_data);
    ~KeyedListTable();
    KeyedListTable(const KeyedListTable&) = delete;
    KeyedListTable& operator=(const KeyedListTable&) = delete;
    KeyedListTable(KeyedListTable&& other) noexcept;
    KeyedListTable& operator=(KeyedListTable&& other) noexcept;

    // Adds a row (empty) at the end of the table; a program extends its table this way.
    void add_row(int id, KeyedListFree free_data);
    // The row with this id, NULL for none (linear search, as the lists are few).
    KeyedList* row(int id);
    const KeyedList* row(int id) const;
    size_t rows() const { return rows_.size(); }
    KeyedList& row_at(size_t i) { return rows_[i]; }

  private:
    std::vector<KeyedList> rows_;
};

// Address of the row's head or cursor; NULL for an id that no row has.
KeyedListNode** klist_head_slot(KeyedListTable& table, int id);
KeyedListNode** klist_cursor_slot(KeyedListTable& table, int id);

// cursor := head.
void klist_rewind(KeyedListTable& table, int id);
// The data of the node at the cursor, moving the cursor on; NULL when the cursor is NULL.
void* klist_next(KeyedListTable& table, int id);
// Appends a node with NULL data after the last node and returns it; the caller stores the data.
KeyedListNode* klist_append(KeyedListTable& table, int id);
// Frees every node and the data it holds; the list is then empty (head and cursor NULL).
void klist_free(KeyedListTable& table, int id);
// Frees every list of the table.
void klist_free_all(KeyedListTable& table);
// Unlinks and frees the node whose data pointer is `data` (identity), and its data; nothing when
// `data` is NULL or no node holds it. The cursor is not moved, unless it stood on that node, in
// which case it moves to the following node.
void klist_remove(KeyedListTable& table, int id, void* data);
// For rows of strings: appends a klist_strdup copy of `text` unless an equal string (byte for
// byte) is there; NULL and empty texts are ignored. Returns 1 when a node was appended.
int klist_add_unique(KeyedListTable& table, int id, const char* text);
// Number of nodes in the list (0 for an unknown id).
size_t klist_count(const KeyedListTable& table, int id);

}  // namespace kit
