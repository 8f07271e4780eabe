/*
 * Tests the search history and the find and replace controller without a real editor. TextDoc
 * keeps a document as a string and does the searching, and Host supplies the open documents and
 * collects the messages. The controller reads its options from a FindReplaceState and works
 * through these two interfaces, so the tests judge it by selections, text, counters and messages
 * left behind. Host holds plain pointers to documents owned by each test.
 */
#include "ide/find_replace.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(FindHistory, NewestFirstOnceAtTheTopSixteenKept) {
    ide::FindHistory h;
    h.push("a");
    h.push("a");  // the same text twice: one entry
    h.push("b");
    EXPECT_EQ(h.entry(0), "b");
    EXPECT_EQ(h.entry(1), "a");
    EXPECT_EQ(h.entry(2), "");
    // Twenty pushes overflow the sixteen places, so a and b are gone as well: entry 15 is t(19 -
    // 15) = t4.
    for (int i = 0; i < 20; ++i) h.push("t" + std::to_string(i));
    EXPECT_EQ(h.entry(0), "t19");
    EXPECT_EQ(h.entry(15), "t4");  // the oldest dropped
    // a long text fills one entry with its first 31 characters
    std::string longer(100, 'x');
    h.push(longer);
    EXPECT_EQ(h.entry(0), std::string(31, 'x'));
    // The repeat is recognised by its shortened form; comparing the full 100 characters with the
    // stored 31 would add a second entry and push t19 down to 2.
    h.push(longer);
    EXPECT_EQ(h.entry(1), "t19");
}

}  // namespace

namespace {

// A document as a string; whole-word and case flags as the editor component reads them.
class TextDoc final : public ide::FindEditor {
  public:
    explicit TextDoc(std::string t) : text(std::move(t)) {}
    std::string text;
    bool fixed = false;  // read-only
    bool read_only() const override { return fixed; }
    long sel_a = 0, sel_b = 0;
    // Counts the groups begun and, below, the replace calls, so a test can tell one big edit from
    // many small ones.
    int undo_groups = 0;
    int edits = 0;
    long length() const override { return static_cast<long>(text.size()); }
    long selection_start() const override { return sel_a; }
    long selection_end() const override { return sel_b; }
    void set_selection(long a, long b) override { sel_a = a, sel_b = b; }
    // The direction follows from the order of from and to. Backwards, the first candidate starts
    // at from - n, so a match ends at or before from; forwards, it must end by to. Without a match
    // ms and me stay as they were.
    bool search(std::string_view t, int flags, long from, long to, long& ms, long& me) override {
        auto low = [&](char c) {
            return (flags & ide::kFindMatchCase)
                       ? c
                       : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        };
        // Positions outside the text count as no word character, so a match at either end of the
        // document can still be a whole word.
        auto word = [&](long i) {
            return i >= 0 && i < length() &&
                   std::isalnum(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
        };
        const long n = static_cast<long>(t.size());
        const bool back = from > to;
        for (long i = back ? from - n : from; back ? i >= to : i + n <= to; back ? --i : ++i) {
            bool ok = i >= 0;
            for (long k = 0; ok && k < n; ++k)
                ok = low(text[static_cast<std::size_t>(i + k)]) ==
                     low(t[static_cast<std::size_t>(k)]);
            if (ok && (flags & ide::kFindWholeWord)) ok = !word(i - 1) && !word(i + n);
            if (ok) {
                ms = i, me = i + n;
                return true;
            }
        }
        return false;
    }
    std::string text_range(long a, long b) const override { return text.substr(a, b - a); }
    long replace(long a, long b, std::string_view t) override {
        ++edits;
        text.replace(a, b - a, t);
        // Returns the length of the inserted text, not the change in length.
        return static_cast<long>(t.size());
    }
    void begin_undo_action() override { ++undo_groups; }
    void end_undo_action() override {}
    void go_to(long p) override { sel_a = sel_b = p; }
};

class Host final : public ide::FindHost {
  public:
    std::vector<ide::FindEditor*> docs;
    ide::FindEditor* active = nullptr;
    std::vector<std::string> said;
    ide::FindEditor* active_editor() override { return active; }
    std::vector<ide::FindEditor*> documents() override { return docs; }
    void activate(ide::FindEditor* d) override { active = d; }
    // Status lines and warnings go into one list in the order they come, so back() is the latest
    // message of either kind.
    void status(std::string_view t) override { said.emplace_back(t); }
    void warning(std::string_view t) override { said.emplace_back(t); }
};

// The active document is the last in the list, so the walk has to wrap round to a. After b it
// reaches c again, where it began, and ends there instead of finding c's match a second time.
// Ending also empties walk_text, so a later search starts a new walk. With no active editor the
// search fails with its own message.
TEST(FindController, WalkSkipsTheStartAndEndsWithTheMessage) {
    TextDoc a("no"), b("key here"), c("a key");
    Host h;
    h.docs = {&a, &b, &c};
    h.active = &c;
    ide::FindReplaceState s;
    s.find_text = "key";
    s.all_documents = true;
    ide::FindController f(s, h);
    ASSERT_TRUE(f.edit_find_next());  // c has it after the caret
    EXPECT_EQ(c.sel_a, 2);
    ASSERT_TRUE(f.edit_find_next());  // then a (none), then b
    EXPECT_EQ(h.active, &b);
    EXPECT_EQ(b.sel_a, 0);
    EXPECT_FALSE(f.edit_find_next());
    EXPECT_EQ(h.said.back(), "Passed end of document");
    EXPECT_TRUE(s.walk_text.empty());
    h.active = nullptr;
    EXPECT_FALSE(f.edit_find_next());
    EXPECT_EQ(h.said.back(), "Find text failed");
}

// Every case is one edit of the document: a file with many matches is not edited match by match.
TEST(FindController, ReplaceAllCountsOnceInOneEditAndShrinkingTextsEndInTheRange) {
    // In the first case the replacement contains the search text, so a search that went over
    // inserted text again would not stop at 3. The shrinking case checks that the range follows
    // the shorter text.
    struct Case {
        const char* text;
        const char* find;
        const char* with;
        int flags;
        const char* after;
        int count;
    } cases[] = {
        {"xxx", "x", "xx", 0, "xxxxxx", 3},
        {"a.a.a", "a", "", 0, "..", 3},
        {"Ab ab aB", "ab", "c", ide::kFindMatchCase, "Ab c aB", 1},
        {"ab abc ab", "ab", "z", ide::kFindWholeWord, "z abc z", 2},
        {"none", "x", "y", 0, "none", 0},
        {"say xx then X!", "x", "yz", 0, "say yzyz then yz!", 3},
    };
    for (const Case& c : cases) {
        TextDoc d(c.text);
        Host h;
        h.active = &d;
        ide::FindReplaceState s;
        s.find_text = c.find;
        s.replace_text = c.with;
        s.match_case = c.flags & ide::kFindMatchCase;
        s.whole_word = c.flags & ide::kFindWholeWord;
        EXPECT_EQ(ide::FindController(s, h).edit_replace_all(), c.count) << c.text;
        EXPECT_EQ(d.text, c.after) << c.text;
        EXPECT_EQ(d.undo_groups, c.count > 0 ? 1 : 0) << c.text;
        EXPECT_EQ(d.edits, c.count > 0 ? 1 : 0) << c.text;
        if (c.count > 0) {
            // the caret after the last replacement
            const std::size_t last = d.text.rfind(c.with) + std::string_view(c.with).size();
            EXPECT_EQ(d.sel_b, static_cast<long>(last)) << c.text;
        }
    }
}

// With the all-documents flag every writable document gets its replacements, none a warning.
TEST(FindController, ReplaceAllInAllDocumentsSkipsTheReadOnlyOnes) {
    TextDoc a("x"), b("none"), c("xx"), r("x");
    r.fixed = true;
    Host h;
    h.docs = {&a, &b, &r, &c};
    // The active document has no match, so the replacing must go on past it. The count is 1 from a
    // plus 2 from c.
    h.active = &b;
    ide::FindReplaceState s;
    s.find_text = "x";
    s.replace_text = "y";
    s.all_documents = true;
    EXPECT_EQ(ide::FindController(s, h).edit_replace_all(), 3);
    EXPECT_EQ(a.text, "y");
    EXPECT_EQ(c.text, "yy");
    EXPECT_EQ(r.text, "x");
    EXPECT_TRUE(s.all_documents);
    EXPECT_EQ(h.said.back(), "Replaced 3 times in 2 of the open documents");
}

}  // namespace
