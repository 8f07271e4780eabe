#include "ide/doc_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& p) { return kit::testing::read_file(p); }
void put(const std::string& p, std::string_view bytes) { kit::testing::write_file(p, bytes); }

class DocFile : public ::testing::Test {
  protected:
    kit::testing::TempDir tmp{"doc_file_"};
    std::string dir = tmp.str(), file;
    ide::DocumentFile doc;
    void SetUp() override {
        file = dir + "/a.s12";
        put(file, std::string("one\0two\r\n", 9));
        ASSERT_EQ(ide::edit_prepare_document(doc, file, true), ide::OpenProblem::None);
        doc.backup_path = ide::backup_path_for(doc.path);
    }
};

TEST_F(DocFile, BytesSurviveLoadAndSave) {
    std::string bytes;
    ASSERT_TRUE(ide::edit_load_file(doc, bytes));
    EXPECT_EQ(bytes, std::string("one\0two\r\n", 9));
    ASSERT_TRUE(ide::edit_save_file(doc, bytes + std::string("\0x", 2)));
    EXPECT_EQ(slurp(file), std::string("one\0two\r\n\0x", 11));
    EXPECT_EQ(doc.backup_path, dir + "/~a.s12~");
    EXPECT_EQ(doc.type, ide::kDocAsm);
}

TEST_F(DocFile, BackupProtocol) {
    std::string bytes;
    ide::edit_load_file(doc, bytes);
    EXPECT_FALSE(ide::edit_backup_collides(doc));
    ide::edit_make_backup(doc);
    // a leftover backup collides only when it holds something the file does not
    EXPECT_FALSE(ide::edit_backup_collides(doc));
    put(doc.backup_path, "older");
    EXPECT_TRUE(ide::edit_backup_collides(doc));
    ide::edit_make_backup(doc);
    EXPECT_EQ(slurp(doc.backup_path), bytes);
    EXPECT_EQ(ide::edit_needs_save_prompt(doc, false), 0);
    EXPECT_EQ(ide::edit_needs_save_prompt(doc, true), 1);

    // a build writes the file without refreshing the backup, at once
    ASSERT_TRUE(ide::edit_save_file(doc, "built"));
    EXPECT_EQ(ide::edit_needs_save_prompt(doc, false), 1);
    EXPECT_EQ(ide::edit_restore_backup(doc), 1);
    EXPECT_EQ(slurp(file), bytes);

    // Save refreshes the backup: nothing to ask
    ASSERT_TRUE(ide::edit_save_file(doc, "saved"));
    ide::edit_make_backup(doc);
    EXPECT_EQ(ide::edit_needs_save_prompt(doc, false), 0);
    ide::edit_remove_backup(doc);
    EXPECT_FALSE(fs::exists(doc.backup_path));
    EXPECT_EQ(ide::edit_restore_backup(doc), 0);
}

TEST_F(DocFile, ChangedOutside) {
    std::string bytes;
    ide::edit_load_file(doc, bytes);
    ide::edit_make_backup(doc);
    EXPECT_EQ(ide::edit_changed_outside(doc), 0);
    put(file, "other");
    fs::last_write_time(file, *doc.seen_time + std::chrono::seconds(2));
    EXPECT_EQ(ide::edit_changed_outside(doc), 1);
    ide::FileTime t;
    ASSERT_TRUE(ide::edit_file_write_time(file, t));
    doc.seen_time = t;  // the user said No
    EXPECT_EQ(ide::edit_changed_outside(doc), 0);
}

TEST_F(DocFile, OpenProblemsAndReadOnly) {
    ide::DocumentFile d;
    EXPECT_EQ(ide::edit_prepare_document(d, dir + "/none.s12", true), ide::OpenProblem::Missing);
    EXPECT_EQ(ide::edit_prepare_document(d, dir + "/none.s12", false), ide::OpenProblem::None);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(ide::edit_prepare_document(d, file, true), ide::OpenProblem::None);
    EXPECT_TRUE(d.read_only);
    // read-only documents have no backup and never ask
    EXPECT_EQ(ide::edit_needs_save_prompt(d, true), 0);
    fs::permissions(file, fs::perms::owner_all);
    // a writable document without a backup still asks about changes
    ide::DocumentFile w;
    ide::edit_prepare_document(w, file, true);
    EXPECT_EQ(ide::edit_needs_save_prompt(w, true), 1);
    EXPECT_EQ(ide::edit_needs_save_prompt(w, false), 0);
}

}  // namespace

namespace {

// What the close question says for each state of editor and file; the bytes a build wrote
// again unchanged are no difference.
TEST_F(DocFile, CloseQuestionSaysWhatEachAnswerKeeps) {
    std::string bytes;
    ide::edit_load_file(doc, bytes);
    ide::edit_make_backup(doc);
    const auto now = fs::file_time_type::clock::now();
    const fs::file_time_type at_save = fs::last_write_time(doc.backup_path);
    const std::string saved = ide::edit_clock_text(at_save, now);
    struct Case {
        const char* name;
        const char* built;  // bytes a build wrote, null: none
        bool modified;
        const char* text;
        const char* keep;
        const char* back;  // "@" stands for the time of the Save, "#" of the build
    } cases[] = {
        {"edited", nullptr, true, "'a.s12' has changes that are not saved.",
         "Save the text you see into 'a.s12'",
         "Don't save: keep the file as you opened it; your changes go to '~a.s12~'"},
        {"assembled", "new", false,
         "'a.s12' was written by Assemble at # and is not the file as you opened it.",
         "Keep it as Assemble wrote it (the text you see)",
         "Go back to the file as you opened it; the newer text goes to '~a.s12~'"},
        {"assembled, edited", "new", true,
         "'a.s12' has changes that are not saved since Assemble wrote it at #.",
         "Save the text you see into 'a.s12'",
         "Go back to the file as you opened it; the newer text goes to '~a.s12~'"},
    };
    for (const Case& c : cases) {
        if (c.built) {
            ASSERT_TRUE(ide::edit_save_file(doc, c.built));
            fs::last_write_time(doc.path, at_save + std::chrono::minutes(11));
        }
        const std::string built = ide::edit_clock_text(fs::last_write_time(doc.path), now);
        auto expand = [&](std::string t) {
            for (auto [mark, with] : {std::pair{'@', saved}, std::pair{'#', built}})
                for (std::size_t at; (at = t.find(mark)) != std::string::npos;)
                    t.replace(at, 1, with);
            return t;
        };
        const ide::CloseQuestion q = ide::edit_close_question(doc, c.modified, now);
        EXPECT_EQ(q.text, expand(c.text)) << c.name;
        EXPECT_EQ(q.keep_label, expand(c.keep)) << c.name;
        EXPECT_EQ(q.back_label, expand(c.back)) << c.name;
        EXPECT_EQ(ide::edit_file_differs_from_backup(doc), c.built != nullptr) << c.name;
    }
    // a build that wrote the saved bytes again is no difference, and no question
    ASSERT_TRUE(ide::edit_save_file(doc, bytes));
    fs::last_write_time(doc.path, at_save + std::chrono::minutes(12));
    EXPECT_FALSE(ide::edit_file_differs_from_backup(doc));
    EXPECT_EQ(ide::edit_needs_save_prompt(doc, false), 0);
}

TEST(DocFileClock, SameDayShowsTheTimeOtherDaysTheDate) {
    const auto now = fs::file_time_type::clock::now();
    const std::string today = ide::edit_clock_text(now, now);
    ASSERT_EQ(today.size(), 5u);
    EXPECT_EQ(today[2], ':');
    const std::string older = ide::edit_clock_text(now - std::chrono::hours(24 * 40), now);
    ASSERT_EQ(older.size(), 16u);
    EXPECT_EQ(older[4], '-');
    EXPECT_EQ(older[10], ' ');
    EXPECT_EQ(older[13], ':');
}

}  // namespace

namespace {

// Going back swaps: the file gets the backup's version, the backup the newer text, and stays.
// A document whose backup is the empty file it was made as has nothing to go back to.
TEST_F(DocFile, GoingBackKeepsTheNewerTextAndNeverGoesBackToNothing) {
    std::string bytes;
    ide::edit_load_file(doc, bytes);
    ide::edit_make_backup(doc);
    ASSERT_TRUE(ide::edit_save_file(doc, "built\n"));
    ASSERT_TRUE(ide::edit_go_back(doc, "typed\n"));
    EXPECT_EQ(slurp(file), bytes);
    EXPECT_EQ(slurp(doc.backup_path), "typed\n");
    EXPECT_TRUE(doc.keep_backup);

    const auto now = fs::file_time_type::clock::now();
    put(file, "");
    ide::edit_make_backup(doc);
    ASSERT_TRUE(ide::edit_save_file(doc, "new text\n"));
    EXPECT_TRUE(ide::edit_close_question(doc, false, now).back_label.empty());
    // once the user saved it, even an empty version is one to go back to
    doc.backup_holds = ide::DocumentFile::Holds::Saved;
    const std::string saved = ide::edit_clock_text(fs::last_write_time(doc.backup_path), now);
    EXPECT_EQ(
        ide::edit_close_question(doc, false, now, "the build").back_label,
        "Go back to the version you saved at " + saved + "; the newer text goes to '~a.s12~'");
    EXPECT_EQ(ide::edit_close_question(doc, false, now, "the build").keep_label,
              "Keep it as the build wrote it (the text you see)");
    // without a backup there is nowhere to keep the newer text
    doc.backup_path.clear();
    EXPECT_TRUE(ide::edit_close_question(doc, true, now).back_label.empty());
    EXPECT_FALSE(ide::edit_go_back(doc, "x"));
}

}  // namespace
