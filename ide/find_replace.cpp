/*
 * Finds and replaces text in the active editor or across all open documents, and keeps a history
 * of entered texts. Each search starts from the current selection, so selecting a match is also
 * what moves the next search past it. The walk through several documents is remembered in state_
 * between calls, and ends when no document is left or the search text changes.
 */
#include "ide/find_replace.h"

#include <algorithm>

#include "util/sink.h"

namespace ide {

void FindHistory::push(std::string_view text) {
    std::string_view cut = text.substr(0, kEntryChars);
    // Cut before comparing, so a long text entered twice still equals its stored form. Only the
    // newest entry is compared; the same text further down stays.
    if (entries_[0] == cut) return;
    // Shifts from the end, so each entry is moved on before it is overwritten; the oldest drops
    // out.
    for (int i = kEntries - 1; i > 0; --i)
        entries_[static_cast<std::size_t>(i)] =
            std::move(entries_[static_cast<std::size_t>(i - 1)]);
    entries_[0].assign(cut);
}

bool FindController::search_once(FindEditor& e) {
    // With 10 to 13 selected, a downward search starts at 13 and an upward one at 9, so the
    // selected match is not found again.
    const long from = state_.search_up ? std::max(0L, e.selection_start() - 1) : e.selection_end();
    const long to = state_.search_up ? 0 : e.length();
    long a = 0, b = 0;
    const bool found =
        !state_.find_text.empty() && e.search(state_.find_text, state_.flags(), from, to, a, b);
    host_.status("Ready");
    if (found) e.set_selection(a, b);
    return found;
}

bool FindController::edit_find_next() {
    FindEditor* doc = host_.active_editor();
    if (!doc) {
        host_.status("Find text failed");
        return false;
    }
    for (;;) {
        if (search_once(*doc)) return true;
        if (!state_.all_documents) break;
        if (state_.find_text != state_.walk_text) {
            // a new walk, started in this document
            state_.walk_text = state_.find_text;
            state_.walk_start = doc;
            state_.walk_current = nullptr;
        }
        const std::vector<FindEditor*> docs = host_.documents();
        auto it = docs.begin();
        // With documents A, B, C and a walk begun in B, the order is A, then C, then the end. The
        // stored pointer is only compared with the open documents, so one closed meanwhile ends
        // the walk.
        if (state_.walk_current) {
            it = std::find(docs.begin(), docs.end(), state_.walk_current);
            if (it != docs.end()) ++it;
        }
        while (it != docs.end() && *it == state_.walk_start) ++it;
        if (it == docs.end()) break;
        doc = *it;
        state_.walk_current = doc;
        host_.activate(doc);
        doc->set_selection(0, 0);
    }
    host_.status(state_.search_up ? "At beginning of document" : "Passed end of document");
    state_.end_walk();
    return false;
}

bool FindController::edit_replace_once() {
    FindEditor* doc = host_.active_editor();
    if (!doc) {
        host_.status("Replace Once failed");
        return false;
    }
    const long start = doc->selection_start(), end = doc->selection_end();
    if (start == end) return false;
    const long n = doc->replace(start, end, state_.replace_text);
    // Selecting the inserted text makes the next downward search start behind it, so a replacement
    // containing the search text is not matched again. The result tells of the replacement, not of
    // a further match.
    doc->set_selection(start, start + n);
    edit_find_next();
    return true;
}

int FindController::edit_replace_all() {
    FindEditor* doc = host_.active_editor();
    if (!doc) {
        host_.status("Replace All failed");
        return 0;
    }
    if (state_.find_text.empty()) {
        host_.status("No text to match");
        return 0;
    }
    if (!state_.all_documents) return replace_all_in(*doc);
    int count = 0, in_docs = 0;
    for (FindEditor* d : host_.documents()) {
        if (d->read_only()) continue;
        const int n = replace_all_in(*d);
        count += n;
        in_docs += n > 0;
    }
    host_.status(kit::format("Replaced %d times in %d of the open documents", count, in_docs));
    return count;
}

// Builds the new text aside and replaces one span at the end, so the positions found stay valid
// throughout. Replacing "ab" by "x" in "ab-ab" appends "x", then "-" and "x", and swaps 0 to 5 for
// "x-x" with a count of 2. Text before the first match and after the last is left alone.
int FindController::replace_all_in(FindEditor& doc) {
    const long end = doc.length();
    long a = 0, b = 0;
    if (!doc.search(state_.find_text, state_.flags(), 0, end, a, b)) return 0;
    const long first = a;
    const std::string old = doc.text_range(first, end);
    std::string text;
    text.reserve(old.size());
    int count = 0;
    long copied = first;  // old text up to here is in text
    for (;;) {
        text.append(old, static_cast<std::size_t>(copied - first),
                    static_cast<std::size_t>(a - copied));
        text += state_.replace_text;
        copied = b;
        ++count;
        // a match never starts inside the previous one, and an empty match would not move on
        if (b <= a || b >= end || !doc.search(state_.find_text, state_.flags(), b, end, a, b))
            break;
    }
    doc.begin_undo_action();
    const long inserted = doc.replace(first, copied, text);
    doc.go_to(first + inserted);
    doc.end_undo_action();
    return count;
}

}  // namespace ide
