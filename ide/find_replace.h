// The state of the Find/Replace dialog: texts, flags, the two histories and the walk through
// all open documents.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ide {

// Search flags of the editor component.
inline constexpr int kFindWholeWord = 2;
inline constexpr int kFindMatchCase = 4;

// 16 entries, entry 0 the newest; an entry holds at most 31 characters of its text.
class FindHistory {
  public:
    static constexpr int kEntries = 16;
    static constexpr std::size_t kEntryChars = 31;
    // Nothing when the text's entry equals entry 0; otherwise the entries move down one and the
    // text (cut to an entry) becomes entry 0.
    void push(std::string_view text);
    const std::string& entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }

  private:
    std::array<std::string, kEntries> entries_;
};

struct FindReplaceState {
    static constexpr std::size_t kMaxText = 127;  // longest find or replace text
    std::string find_text;                        // searched whole
    std::string replace_text;
    FindHistory find_history, replace_history;
    bool match_case = false, whole_word = false, search_up = false, all_documents = false;
    bool replace_enabled = false;
    // the walk through all open documents
    std::string walk_text;
    const void* walk_start = nullptr;
    const void* walk_current = nullptr;

    int flags() const {
        return (whole_word ? kFindWholeWord : 0) | (match_case ? kFindMatchCase : 0);
    }
    void end_walk() {
        walk_text.clear();
        walk_current = nullptr;
    }
};

// One editor document as the search sees it; positions are byte offsets.
class FindEditor {
  public:
    virtual ~FindEditor() = default;
    virtual long length() const = 0;
    virtual long selection_start() const = 0;
    virtual long selection_end() const = 0;
    virtual void set_selection(long start, long end) = 0;
    // The first match of text between from and to (backwards when from > to).
    virtual bool search(std::string_view text, int flags, long from, long to, long& match_start,
                        long& match_end) = 0;
    // The bytes start..end.
    virtual std::string text_range(long start, long end) const = 0;
    // Replaces start..end by text; returns the inserted length.
    virtual long replace(long start, long end, std::string_view text) = 0;
    virtual void begin_undo_action() = 0;
    virtual void end_undo_action() = 0;
    virtual void go_to(long pos) = 0;
    virtual bool read_only() const { return false; }
};

// What the search needs of the IDE around it.
class FindHost {
  public:
    virtual ~FindHost() = default;
    virtual FindEditor* active_editor() = 0;           // null when the active window is no document
    virtual std::vector<FindEditor*> documents() = 0;  // open documents in opening order
    virtual void activate(FindEditor* doc) = 0;
    virtual void status(std::string_view text) = 0;
    virtual void warning(std::string_view text) = 0;
};

// edit_find_next, edit_replace_once and edit_replace_all on the state as the dialog left it.
class FindController {
  public:
    FindController(FindReplaceState& state, FindHost& host) : state_(state), host_(host) {}
    // False when nothing was found or the active window is no document.
    bool edit_find_next();
    // False with an empty selection (nothing happens then).
    bool edit_replace_once();
    // The number of replacements, in the active document or, with the all-documents flag, in
    // every open document that can be written. In each document the matches are found in the
    // text as it was; the new text of the span from the first to the last match is built once
    // and set in one edit (one undo step).
    int edit_replace_all();

  private:
    int replace_all_in(FindEditor& doc);
    bool search_once(FindEditor& e);
    FindReplaceState& state_;
    FindHost& host_;
};

}  // namespace ide
