// The state of the Find/Replace dialog: texts, flags, the two histories and the walk through
// all open documents.
#pragma once

#include <array>
#include <string>
#include <string_view>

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

}  // namespace ide
