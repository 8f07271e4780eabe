/*
 * Drives editor documents through the real window with scripted dialogs and checks that no text is
 * lost between the file, the backup beside it and the editor. Opening a writable file makes the
 * backup "~name~"; Assemble writes the file but leaves the backup, while Save brings both
 * together, so closing can offer the way back. Answers are queued before the command that asks,
 * and the questions asked are counted afterwards. Leftover answers would go to the next question,
 * so loops clear them. Later tests cover indentation, colouring, folding, dialog folders and menu
 * states.
 */
#include <Qsci/qsciscintilla.h>

#include <QMdiArea>
#include <chrono>

#include "gui_fixture.h"

namespace {

using namespace ide::cmd;
namespace fs = std::filesystem;

using Documents = GuiTest;

TEST_F(Documents, BackupScenarios) {
    // The steps run in the order edit, save, edit again, assemble, close, whatever the order of
    // the words in a case's name.
    struct Case {
        const char* name;
        bool edit, assemble, save, edit_again;
        int answer;           // ASKABOUTSAVE: 1 keep the newer, 0 go back, -1 cancel; 9: not asked
        const char* on_disk;  // the file after closing (after Cancel: while still open)
        const char* kept;     // the backup after closing (the dropped text); null: removed
    } cases[] = {
        {"untouched", false, false, false, false, 9, "orig\n", nullptr},
        {"edit yes", true, false, false, false, 1, "orig\nedit", nullptr},
        {"edit no", true, false, false, false, 0, "orig\n", "orig\nedit"},
        {"edit assemble no", true, true, false, false, 0, "orig\n", "orig\nedit"},
        {"edit assemble keep", true, true, false, false, 1, "orig\nedit", nullptr},
        {"edit assemble cancel", true, true, false, false, -1, "orig\nedit", nullptr},
        {"edit cancel", true, false, false, false, -1, "orig\n", nullptr},
        {"save then assemble", true, false, true, false, 9, "orig\nedit", nullptr},
        {"save, edit, assemble, no", true, true, true, true, 0, "orig\nedit", "orig\neditmore"},
        {"assemble unmodified", false, true, false, false, 9, "orig\n", nullptr},
    };
    for (const auto& c : cases) {
        std::string path = make("b.s12", "orig\n");
        std::string backup = dir + "/~b.s12~";
        fs::remove(backup);
        auto* doc = open(path);
        ASSERT_NE(doc, nullptr);
        // The backup is a copy of the file as opened, made before anything is typed.
        EXPECT_EQ(read_file(backup), "orig\n") << c.name;
        if (c.edit) doc->editor()->append("edit");
        if (c.save) doc->on_command(kSave);
        if (c.edit_again) doc->editor()->append("more");
        // Assemble writes the editor's text to the file. That is why "edit assemble cancel" leaves
        // "orig\nedit" on disk and "edit cancel" leaves "orig\n".
        if (c.assemble) frame->on_command(kAssemble);
        // This is how "save then assemble" gets its Assemble: the case has assemble off, so the
        // line above did not run it.
        if (c.save && !c.edit_again) frame->on_command(kAssemble);
        // Only the questions of the close below are to be counted.
        dialogs.asked.clear();
        if (c.answer != 9) dialogs.custom_answers.push_back(c.answer);
        // Assemble may have brought the output window to the front, and Close acts on the active
        // window.
        frame->activate_child(doc);
        frame->on_command(kClose);
        EXPECT_EQ(dialogs.asked.size(), c.answer == 9 ? 0u : 1u) << c.name;
        // With "save, edit, assemble, no" the save makes "orig\nedit" the version to go back to.
        // Assemble then writes "orig\neditmore", and the answer 0 puts the saved text into the
        // file and the newer one into the backup.
        EXPECT_EQ(read_file(path), c.on_disk) << c.name;
        if (c.answer == -1) {
            // nothing is dropped: the document and its backup stay
            ASSERT_EQ(frame->documents().size(), 1u) << c.name;
            EXPECT_EQ(read_file(backup), "orig\n") << c.name;
            // The cancelled document is closed by a second Close that keeps the newer text, so the
            // next case starts without it.
            dialogs.custom_answers.push_back(1);
            frame->on_command(kClose);
        }
        EXPECT_TRUE(frame->documents().empty()) << c.name;
        // The backup outlives the close only where the user went back, since it then holds the one
        // copy of the dropped text.
        EXPECT_EQ(fs::exists(backup), c.kept != nullptr) << c.name;
        if (c.kept) {
            EXPECT_EQ(read_file(backup), c.kept) << c.name;
        }
        dialogs.custom_answers.clear();
        frame->on_command(kCloseAll);
    }
}

// Every way out of a document (Close, Close All, Exit, a reload) with every answer: the student's
// last text is in the file or in the backup afterwards, and Cancel changes nothing at all.
TEST_F(Documents, NoCloseOrReloadPathLosesTheLastText) {
    // Reload and Removed are no commands of their own: they change the file outside first and then
    // leave by an ordinary Close.
    enum Path { Close, CloseAll, Exit, Reload, Removed };
    enum After { Nothing, ReloadAgain, Save };  // after a reload
    struct Case {
        const char* name;
        bool is_new;    // File > New instead of an existing file
        bool assemble;  // Assemble after typing
        Path path;
        std::vector<int> answers;  // choices given, in order (-1 Cancel)
        // Three buttons where there is an older version to go back to, two for a new file and for
        // one removed outside. With 0 no question is expected and the check is skipped.
        std::size_t offered;       // buttons of the first question
        bool stays_open;
        After after = Nothing;
    } cases[] = {
        {"new, assemble, close", true, true, Close, {1}, 2, false},
        {"new, typed, close", true, false, Close, {1}, 2, false},
        {"new, typed, cancel", true, false, Close, {-1}, 2, true},
        {"new, assemble, exit cancelled", true, true, Exit, {-1}, 2, true},
        {"opened, assemble, go back", false, true, Close, {0}, 3, false},
        {"opened, typed, go back", false, false, CloseAll, {0}, 3, false},
        {"opened, typed, exit go back", false, false, Exit, {0}, 3, false},
        {"opened, typed, reload, go back", false, false, Reload, {0}, 3, false},
        {"opened, typed, reload, keep", false, false, Reload, {1}, 3, false},
        {"opened, typed, reload twice", false, false, Reload, {}, 0, false, ReloadAgain},
        {"opened, typed, reload, save", false, false, Reload, {}, 0, false, Save},
        {"opened, saved, removed outside, close", false, false, Removed, {1}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/p.s12", backup = dir + "/~p.s12~";
        fs::remove(path);
        fs::remove(backup);
        // Numbered backups of an earlier case would otherwise be found at the end and pass for
        // this case's text.
        for (int n = 1; n < 4; ++n) fs::remove(backup + std::to_string(n));
        ide::EditorDocument* doc = nullptr;
        if (c.is_new) {
            // New asks for the file's name at once, so the answer must be queued before the
            // command.
            dialogs.file_answers.push_back(path);
            frame->on_command(kNew);
            doc = frame->edit_top_document();
        } else {
            doc = open(make("p.s12", "orig\n"));
        }
        ASSERT_NE(doc, nullptr);
        frame->ide_output_clear();
        doc->editor()->append(" ldaa #1\n");
        if (c.assemble) frame->on_command(kAssemble);
        // Taken from the editor after Assemble, so it is the text the student sees when leaving.
        std::string last = doc->text_bytes();
        // the text typed before any reload: it must survive every path too
        const std::string typed = last;
        // Plays another program that rewrites the file. The time is moved on because the write
        // could fall into the same clock tick as the last one seen; the queued Yes then makes
        // activated load the new text.
        auto change_outside = [&](const char* text, int later) {
            write_file(path, text);
            fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(later));
            dialogs.box_answers.push_back(plat::kAnswerYes);
            doc->activated();
            EXPECT_EQ(doc->text_bytes(), text);
        };
        if (c.path == Reload) {
            change_outside("other\n", 5);
            // The reload replaces the editor's text, so the typed text must by then be in the
            // backup.
            EXPECT_EQ(read_file(backup), last);
            if (c.after == ReloadAgain) {
                // Ten seconds instead of five, so that the time differs from the one the first
                // reload saw. This second reload must not push the typed text out of its backup.
                change_outside("third\n", 10);
                last = "third\n";
            }
            if (c.after == Save) doc->on_command(kSave);
        }
        if (c.path == Removed) {
            // Saved first, so the text is on disk once and is then lost there; closing must offer
            // to write it again.
            doc->on_command(kSave);
            fs::remove(path);
        }
        // Snapshots just before leaving, since Cancel is judged against this state and not against
        // the state at opening.
        const std::string file_before = read_file(path), backup_before = read_file(backup);
        const auto windows_before = frame->mdi()->subWindowList().size();
        // Questions of the reloads above are dropped, so choices[0] below is the first question of
        // the close.
        dialogs.choices.clear();
        for (int a : c.answers) dialogs.custom_answers.push_back(a);
        switch (c.path) {
            case Close:
            case Reload:
            case Removed:
                frame->activate_child(doc);
                frame->on_command(kClose);
                break;
            case CloseAll:
                frame->on_command(kCloseAll);
                break;
            case Exit:
                frame->on_command(kExit);
                break;
        }
        if (c.offered > 0) {
            ASSERT_FALSE(dialogs.choices.empty());
            EXPECT_EQ(dialogs.choices[0].choices.size(), c.offered);
        }
        if (c.stays_open) {
            // Cancel: every window, the file and its backup as they were
            EXPECT_EQ(frame->mdi()->subWindowList().size(), windows_before);
            EXPECT_EQ(frame->documents().size(), 1u);
            EXPECT_EQ(read_file(path), file_before);
            EXPECT_EQ(read_file(backup), backup_before);
            EXPECT_TRUE(frame->output_window() != nullptr);
            // The case stayed open on purpose; the answer 1 keeps the newer text and lets Close
            // All finish, so the checks below see a closed document here too.
            dialogs.custom_answers.push_back(1);
            frame->on_command(kCloseAll);
        }
        // Keeping the file after a reload leaves "other\n" as the last text. Going back leaves
        // last as the typed text from before the reload.
        if (c.path == Reload && c.after == Nothing && !c.answers.empty())
            last = c.answers[0] == 1 ? "other\n" : last;
        // Without a question the file holds the text the editor showed last, for example "third\n"
        // after two reloads. The check of typed is then the one that can fail.
        if (c.path == Reload && (c.after == Save || c.answers.empty())) last = read_file(path);
        EXPECT_TRUE(frame->documents().empty());
        // where a text may be afterwards: the file, the backup, or a file set aside beside it
        auto kept = [&](const std::string& text) {
            if (read_file(path) == text) return true;
            for (const std::string& b : {backup, backup + "1", backup + "2"})
                if (fs::exists(b) && read_file(b) == text) return true;
            return false;
        };
        EXPECT_TRUE(kept(last)) << "file: " << read_file(path);
        // Separate from last: after a reload they differ, and neither may disappear.
        EXPECT_TRUE(kept(typed)) << "file: " << read_file(path);
        if (c.is_new) {
            // A new file has no older version, so its text must be in the file itself and not just
            // in a backup.
            EXPECT_EQ(read_file(path), last);
        }
        dialogs.custom_answers.clear();
        dialogs.box_answers.clear();
        // Exit has been sent to this frame, so the next case gets a new one.
        if (c.path == Exit)
            use_frame(
                std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_vu12(), settings, dialogs));
    }
}

// After Assemble the file is not its last Save: the title keeps the mark, and the close question
// names both versions with their times, the newer one the default.
TEST_F(Documents, AssembledFileKeepsTheMarkAndTheQuestionNamesBothVersions) {
    std::string path = make("t.s12", "orig\n");
    // Puts the opened file well into the past, so that its time and the one of Assemble are not
    // the same.
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::minutes(11));
    auto* doc = open(path);
    const std::string saved = ide::edit_clock_text(fs::last_write_time(dir + "/~t.s12~"),
                                                   fs::file_time_type::clock::now());
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12 - [t.s12]");
    doc->editor()->append("edit");
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12 - [t.s12 *]");
    frame->on_command(kAssemble);
    frame->activate_child(doc);
    // The editor counts the text as unmodified once Assemble has written it, so the mark in the
    // title must come from the difference to the last Save.
    EXPECT_FALSE(doc->modified());
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12 - [t.s12 *]");
    // Read back from the file, because the question gives the time of the file and not the time at
    // which it is asked.
    const std::string assembled =
        ide::edit_clock_text(fs::last_write_time(path), fs::file_time_type::clock::now());
    dialogs.asked.clear();
    frame->on_command(kClose);  // Escape: stays open
    ASSERT_EQ(dialogs.choices.size(), 1u);
    const plat::ChoiceRequest& q = dialogs.choices[0];
    EXPECT_EQ(q.name, "ASKABOUTSAVE");
    EXPECT_EQ(q.text, "'t.s12' was written by Assemble at " + assembled +
                          " and is not the file as you opened it.");
    ASSERT_EQ(q.choices.size(), 3u);
    EXPECT_EQ(q.choices[0].label, "Keep it as Assemble wrote it (the text you see)");
    // Return must keep the newer text, and Escape, below, must change nothing.
    EXPECT_EQ(q.choices[0].answer, q.default_answer);
    EXPECT_EQ(q.choices[1].label,
              "Go back to the file as you opened it; the newer text goes to '~t.s12~'");
    EXPECT_EQ(q.choices[2].answer, q.escape_answer);
    ASSERT_EQ(frame->documents().size(), 1u);
    // saving makes the file its last Save: no mark, no question
    doc->on_command(kSave);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Valdor BRANT 6 for VU12 - [t.s12]");
    frame->on_command(kClose);
    EXPECT_TRUE(frame->documents().empty());
    // Still the one question from before: the close after Save asked nothing.
    EXPECT_EQ(dialogs.choices.size(), 1u);
    EXPECT_EQ(read_file(path), "orig\nedit");
}

TEST_F(Documents, OpenSamePathActivates) {
    std::string p = make("s.s12", "x\n");
    auto* a = open(p);
    // The path is compared after it has been simplified, and the document already open comes back
    // instead of a second one.
    EXPECT_EQ(open(dir + "/./s.s12"), a);
    EXPECT_EQ(frame->documents().size(), 1u);
    // Linux paths are case-sensitive: another spelling is another file
    EXPECT_EQ(open(dir + "/S.s12"), nullptr);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().text, "File '" + dir + "/S.s12' can't be accessed");
}

TEST_F(Documents, BytesAfterNulAreKept) {
    // The length is given because the literal alone would end at the NUL. The six bytes also hold
    // a CR LF, which must not be turned into another line end.
    std::string p = make("n.s12", std::string("a\0b\r\nc", 6));
    auto* doc = open(p);
    EXPECT_EQ(doc->text_bytes(), std::string("a\0b\r\nc", 6));
    doc->editor()->append("d");
    doc->on_command(kSave);
    EXPECT_EQ(read_file(p), std::string("a\0b\r\ncd", 7));
}

TEST_F(Documents, ChangedOutsideAsksOnceUntilNextChange) {
    std::string p = make("o.s12", "old\n");
    auto* doc = open(p);
    write_file(p, "new\n");
    // Sets the time apart from the one seen at opening, even if both writes fall into the same
    // clock tick.
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(5));
    dialogs.box_answers.push_back(plat::kAnswerNo);
    doc->activated();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text,
              "File 'o.s12' has been changed outside the editor, reload it?");
    EXPECT_EQ(doc->text_bytes(), "old\n");
    // The refusal is remembered for this file time, so coming back to the window does not ask
    // again.
    doc->activated();
    EXPECT_EQ(dialogs.asked.size(), 1u);
    // The contents are the same as before; a new time alone is enough for a new question.
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(5));
    dialogs.box_answers.push_back(plat::kAnswerYes);
    doc->activated();
    EXPECT_EQ(doc->text_bytes(), "new\n");
    // The backup follows the reload, so going back later would lead to the text just loaded and
    // not to "old\n".
    EXPECT_EQ(read_file(dir + "/~o.s12~"), "new\n");
}

TEST_F(Documents, ReadOnlyFile) {
    std::string p = make("r.s12", "r\n");
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto* doc = open(p);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->windowTitle().toStdString(), "r.s12 (Read Only)");
    // There can be no change to take back, so no backup is made.
    EXPECT_FALSE(fs::exists(dir + "/~r.s12~"));
    EXPECT_TRUE(doc->editor()->isReadOnly());
    frame->on_command(kClose);
    EXPECT_TRUE(dialogs.asked.empty());
    fs::permissions(p, fs::perms::owner_all);
}

TEST_F(Documents, FailedSaveOnCloseKeepsDocumentAndBackup) {
    std::string p = make("f.s12", "keep\n");
    auto* doc = open(p);
    doc->editor()->append("x");
    // the file's place is taken by a folder: every write fails, also for root
    fs::remove(p);
    fs::create_directory(p);
    dialogs.custom_answers.push_back(1);
    frame->on_command(kClose);
    EXPECT_EQ(frame->documents().size(), 1u);
    // The failed write must not cost the backup, which is the last copy of the original now that
    // the file is gone.
    EXPECT_EQ(read_file(dir + "/~f.s12~"), "keep\n");
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().text,
              "Can't write to file '" + p + "', is file write protected?");
    // With the place free again the same close succeeds, which shows that the first failure left
    // the document usable.
    fs::remove(p);
    dialogs.custom_answers.push_back(1);
    frame->on_command(kClose);
    EXPECT_TRUE(frame->documents().empty());
    EXPECT_EQ(read_file(p), "keep\nx");
}

TEST_F(Documents, UsersFileWithTheBackupNameIsKept) {
    // The user's own file already has the name the backup needs. No leaves it there and works
    // without a backup; Yes moves it to "~u.s12~1" and takes the name.
    struct Case {
        int answer;
        const char* after_close;  // "" = gone
    } cases[] = {{plat::kAnswerNo, "mine"}, {plat::kAnswerYes, ""}};
    for (const auto& c : cases) {
        std::string p = make("u.s12", "src\n");
        std::string b = make("~u.s12~", "mine");
        dialogs.box_answers.push_back(c.answer);
        auto* doc = open(p);
        // Yes: the user's file moves to the name of its own that the question gives
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(read_file(b), c.answer == plat::kAnswerYes ? "src\n" : "mine");
        if (c.answer == plat::kAnswerYes) {
            EXPECT_EQ(read_file(b + "1"), "mine");
        }
        doc->editor()->append("e");
        dialogs.custom_answers.push_back(1);
        frame->on_command(kClose);
        // Holds after No as well: the question at closing does not depend on having a backup.
        EXPECT_EQ(read_file(p), "src\ne");  // changes are still asked about
        // After Yes the name belonged to the editor's backup, which the close removes. After No it
        // is still the user's file and must be untouched.
        if (*c.after_close)
            EXPECT_EQ(read_file(b), c.after_close);
        else
            EXPECT_FALSE(fs::exists(b));
        dialogs.asked.clear();
    }
}

TEST_F(Documents, SaveAsKeepsTheFirstBackupName) {
    std::string a = make("a.asm", "a\n");
    std::string b = dir + "/sub/b.asm";
    fs::create_directories(dir + "/sub");
    auto* doc = open(a);
    dialogs.file_answers.push_back(b);
    doc->on_command(kSaveAs);
    EXPECT_EQ(doc->windowTitle().toStdString(), "b.asm");
    EXPECT_EQ(read_file(b), "a\n");
    // The backup stays in the folder of the first name and is not made again beside b.asm; the
    // close has to remember that place to remove it.
    EXPECT_TRUE(fs::exists(dir + "/~a.asm~"));
    frame->on_command(kClose);
    EXPECT_FALSE(fs::exists(dir + "/~a.asm~"));
}

// A file open in one document is never written by another: Save As and New refuse its name,
// however it is spelled, and the dialog comes back; opening it again by another name shows the
// document that holds it.
TEST_F(Documents, AFileOpenInAnotherDocumentIsNeverWrittenOver) {
    std::string a = make("a.asm", "a\n");
    std::string b = make("b.asm", "b\n");
    fs::create_directories(dir + "/sub");
    // The link and the hard link have names that no tidying of the path makes equal to b.asm, so
    // the files themselves must be compared.
    fs::create_symlink(b, dir + "/link.asm");
    fs::create_hard_link(b, dir + "/hard.asm");
    auto* doc_b = open(b);
    auto* doc_a = open(a);
    ASSERT_NE(doc_a, doc_b);
    for (const std::string& name :
         {b, dir + "/sub/../b.asm", dir + "/./b.asm", dir + "/link.asm", dir + "/hard.asm"}) {
        for (int command : {kSaveAs, kNew}) {
            dialogs.asked.clear();
            // The first answer is the refused name, the second cancels the dialog that comes back.
            dialogs.file_answers = {name, std::nullopt};
            if (command == kSaveAs)
                doc_a->on_command(kSaveAs);
            else
                frame->on_command(kNew);
            EXPECT_EQ(read_file(b), "b\n") << name;
            // The refused Save As must not have renamed the document either.
            EXPECT_EQ(doc_a->path(), a) << name;
            EXPECT_EQ(frame->documents().size(), 2u) << name;
            ASSERT_EQ(dialogs.asked.size(), 3u) << name;  // dialog, box, dialog again
            EXPECT_EQ(dialogs.asked[1].kind, "box");
            EXPECT_NE(dialogs.asked[1].text.find("is open in another window"), std::string::npos)
                << dialogs.asked[1].text;
        }
    }
    // the refused name chosen again gives the save up
    dialogs.asked.clear();
    // The same refused name twice ends the command, so the third answer is never used: dialog,
    // box, dialog make three, and the document keeps its path.
    dialogs.file_answers = {b, b, dir + "/never.asm"};
    doc_a->on_command(kSaveAs);
    EXPECT_EQ(doc_a->path(), a);
    EXPECT_EQ(dialogs.asked.size(), 3u);
    // Drops the unused third answer, which the next dialog would otherwise take.
    dialogs.file_answers.clear();
    // a document keeps its own name, by any spelling
    dialogs.file_answers = {dir + "/sub/../a.asm"};
    doc_a->on_command(kSaveAs);
    EXPECT_EQ(frame->documents().size(), 2u);
    EXPECT_EQ(read_file(a), "a\n");
    // the link and the hard link open the document that holds the file
    for (const char* other : {"/link.asm", "/hard.asm"}) {
        frame->edit_open_document(false, dir + other);
        EXPECT_EQ(frame->documents().size(), 2u) << other;
        EXPECT_EQ(frame->edit_top_document(), doc_b) << other;
    }
}

TEST_F(Documents, NewWritesTheFileAtOnce) {
    std::string n = dir + "/new.s12";
    dialogs.file_answers.push_back(n);
    frame->on_command(kNew);
    ASSERT_EQ(frame->documents().size(), 1u);
    // The file exists before anything is typed, and so does its backup, just as for a file that
    // was opened.
    EXPECT_TRUE(fs::exists(n));
    EXPECT_TRUE(fs::exists(dir + "/~new.s12~"));
    // with a name that exists already, its text is opened and written back unchanged
    std::string old = make("old.s12", "kept\n");
    dialogs.file_answers.push_back(old);
    frame->on_command(kNew);
    EXPECT_EQ(frame->edit_top_document()->text_bytes(), "kept\n");
    EXPECT_EQ(read_file(old), "kept\n");
}

TEST_F(Documents, AssemblyColouringInTheEditor) {
    auto* doc = open(make("c.s12", "loop ldaa #$10 ; load\n"));
    auto* e = doc->editor();
    // Scintilla colours text when it is needed for drawing. This colours the whole text now (the
    // end -1 means up to the last character), so the styles can be read.
    e->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    auto style_at = [&](long pos) {
        return e->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos);
    };
    // The positions fall on the label at 0, the mnemonic at 5, the '#' of the operand at 10 and
    // the blank inside the comment at 16.
    EXPECT_EQ(style_at(0), 5);
    EXPECT_EQ(style_at(5), 6);
    EXPECT_EQ(style_at(10), 2);
    EXPECT_EQ(style_at(16), 1);
    // the C-like lexer with our lists, and the Ada lexer
    struct Case {
        const char* name;
        const char* text;
        long pos;
        long style;
    } cases[] = {{"k.c", "int x; __far y;", 0, 5},
                 {"k.c", "int x; __far y;", 8, 16},
                 {"k.lsc", "memory text", 0, 5},
                 {"k.lsc", "memory text", 8, 16},
                 {"k.adb", "begin null; end", 0, 1}};
    for (const auto& c : cases) {
        auto* d = open(make(c.name, c.text));
        d->editor()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        EXPECT_EQ(d->editor()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, c.pos), c.style)
            << c.name << " " << c.pos;
    }
}

TEST_F(Documents, PcLineComesToTheMiddle) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += " nop\n";
    auto* doc = open(make("pc.s12", text));
    auto* e = doc->editor();
    // Starts far above the line wanted, so the view has to scroll.
    e->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 10UL);
    long v = e->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    // With very few lines on screen the middle would say little.
    ASSERT_GT(v, 4);
    doc->on_command(kShowPcLine, 100);
    long f = e->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    EXPECT_EQ(f, 99 - v + v / 2);  // line 99 in the middle of the view
    // Markers come as a bit mask, so marker 4 is bit 4; others on the line are ignored.
    EXPECT_EQ(e->markersAtLine(99) & (1 << 4), 1 << 4);
    std::string same = dir + "/./pc.s12";
    EXPECT_TRUE(doc->on_command(kIsSamePath, reinterpret_cast<std::intptr_t>(same.c_str())));
}

TEST_F(Documents, DialogsRememberTheFolder) {
    fs::create_directories(dir + "/w");
    std::string a = make("w/a.s12", "");
    dialogs.file_answers.push_back(a);
    frame->on_command(kOpen);
    // The first dialog was just needed to choose a file in "w"; the two after it are the ones
    // checked.
    dialogs.requests.clear();
    frame->on_command(kOpen);  // cancelled
    frame->on_command(kNew);   // cancelled
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[0].initial_dir, dir + "/w");
    EXPECT_EQ(dialogs.requests[1].initial_dir, dir + "/w");
    // New may be given the name of an existing file, so its dialog is the one that must warn.
    EXPECT_TRUE(dialogs.requests[1].overwrite_prompt);
}

TEST_F(Documents, AutoIndentFollowsTheLineEndMode) {
    struct Case {
        const char* name;
        QsciScintilla::EolMode mode;
        const char* text;
        int line;  // caret goes to the end of this line before Enter
        int indent;
    } cases[] = {
        {"lf after indented line", QsciScintilla::EolUnix, "        nop\n", 0, 8},
        {"crlf", QsciScintilla::EolWindows, "    nop\r\n", 0, 4},
        {"cr only", QsciScintilla::EolMac, "  nop\r", 0, 2},
        {"blank-only line is passed over", QsciScintilla::EolUnix, "        nop\n   \n", 1, 8},
        {"no indentation above", QsciScintilla::EolUnix, "nop\n", 0, 0},
    };
    for (const auto& c : cases) {
        // The index in the table makes the name unique. The documents stay open, and a repeated
        // name would bring the earlier one back.
        auto* doc = open(make(std::string("ai_") + std::to_string(&c - cases) + ".s12", c.text));
        auto* e = doc->editor();
        e->setEolMode(c.mode);
        // This position lies before the line end characters, so with CR LF the new line starts
        // before the CR and not between the two.
        long end = e->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION,
                                    static_cast<unsigned long>(c.line));
        e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(end));
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTATION,
                                   static_cast<unsigned long>(c.line + 1)),
                  c.indent)
            << c.name;
    }
    // a line feed typed in CR mode is no line end: nothing is indented
    auto* doc = open(make("cr.s12", "  nop\r"));
    doc->editor()->setEolMode(QsciScintilla::EolMac);
    // Called directly, since the Return key in this mode would give a carriage return.
    doc->edit_auto_indent('\n');
    EXPECT_EQ(doc->text_bytes(), "  nop\r");
}

// Lines typed as a student types them: a tab or blanks before each statement, labels in column
// 1. Auto-indent never adds to what is typed, leaves no blank lines full of blanks and keeps
// labels in column 1. '\n' is the Return key, '\t' the Tab key.
TEST_F(Documents, AutoIndentNeverGoesBeyondTheTypedText) {
    // The wanted text is what a plain typist expects: after "\tLDAA\t#1" and Return the new line
    // already has its tab, and a typed tab must not become a second one. A label typed there ends
    // up in column 1, and the line after a label line starts there too.
    struct Case {
        const char* name;
        const char* text;  // before typing; the caret at (line, index)
        int line, index;
        const char* typed;
        const char* want;
    } cases[] = {
        {"a tab before each statement", "", 0, 0, "\tLDAA\t#1\n\tSTAA\t$10\n",
         "\tLDAA\t#1\n\tSTAA\t$10\n\t"},
        {"blanks before each statement", "", 0, 0, "  NOP\n  NOP\n", "  NOP\n  NOP\n  "},
        {"a statement on the indentation", "", 0, 0, "\tLDAA\t#1\nDECA\n",
         "\tLDAA\t#1\n\tDECA\n\t"},
        {"a label goes to column 1", "", 0, 0, "\tLDAA\t#1\nLOOP\tDECA\n\tBNE\tLOOP",
         "\tLDAA\t#1\nLOOP\tDECA\n\tBNE\tLOOP"},
        {"a label with a colon", "", 0, 0, "\tNOP\nL1: NOP\n", "\tNOP\nL1: NOP\n"},
        {"a label before a directive", "", 0, 0, "\tNOP\nCOUNT EQU 5\n", "\tNOP\nCOUNT EQU 5\n"},
        {"empty lines stay empty", "", 0, 0, "\tNOP\n\n\n\tDECA", "\tNOP\n\n\n\tDECA"},
        {"Enter before a label carries it down unmoved", "\tNOP\nLOOP\tDECA\n", 1, 0, "\n",
         "\tNOP\n\nLOOP\tDECA\n"},
        {"Enter inside an indented statement", "\tLDAA\t#1\n", 0, 5, "\n", "\tLDAA\n\t#1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* doc = open(make(std::string("typed_") + std::to_string(&c - cases) + ".s12", c.text));
        auto* e = doc->editor();
        e->setCursorPosition(c.line, c.index);
        // Return and Tab are sent as keys and not as text, because the indentation works on key
        // presses; the other characters are sent one at a time for the same reason.
        for (const char* p = c.typed; *p; ++p) {
            if (*p == '\n')
                QTest::keyClick(e, Qt::Key_Return);
            else if (*p == '\t')
                QTest::keyClick(e, Qt::Key_Tab);
            else
                QTest::keyClicks(e, QString(QChar(*p)));
        }
        // The whole text is compared, so blanks left on an empty line fail the case too.
        EXPECT_EQ(doc->text_bytes(), c.want);
    }
}

TEST_F(Documents, FoldMarginClickFoldsAllWithShiftCtrl) {
    auto* doc =
        open(make("f.c", "int f(void)\n{\n  return 0;\n}\nint g(void)\n{\n  return 1;\n}\n"));
    auto* e = doc->editor();
    // Fold levels come from the lexer, so there is nothing to fold before it has run over the
    // text.
    e->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    auto expanded = [&](int line) {
        return e->SendScintilla(QsciScintillaBase::SCI_GETFOLDEXPANDED,
                                static_cast<unsigned long>(line)) != 0;
    };
    ASSERT_TRUE(expanded(1));
    // Sends the signal of a margin click itself, with position, modifier keys and margin number,
    // so no pixel position is needed.
    emit e->SCN_MARGINCLICK(0, QsciScintillaBase::SCMOD_SHIFT | QsciScintillaBase::SCMOD_CTRL, 2);
    EXPECT_FALSE(expanded(1));
    EXPECT_FALSE(expanded(5));
    // The signal names a text position, so the line to toggle is given by the position where it
    // starts.
    long pos = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1UL);
    emit e->SCN_MARGINCLICK(static_cast<int>(pos), 0, 2);  // a plain click toggles one block
    EXPECT_TRUE(expanded(1));
    EXPECT_FALSE(expanded(5));
}

TEST_F(Documents, AutoIndentAndGotoLine) {
    auto* doc = open(make("i.s12", "        nop\n\n"));
    auto* e = doc->editor();
    e->setCursorPosition(1, 0);
    QTest::keyClick(e, Qt::Key_Return);  // after an empty line: the indentation above it
    int line = 0, index = 0;
    e->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2) << doc->text_bytes();
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTATION, 2UL), 8);
    // text(2) includes the line end, so one is taken off to get the column after the eighth blank.
    EXPECT_EQ(index, e->text(2).size() - 1);  // the caret stands after the indentation
    dialogs.custom_answers.push_back(1);
    frame->on_command(kGotoLine);
    // The dialog counts lines from 1 and the marker from 0.
    EXPECT_EQ(doc->goto_marker_line(), 0);
    dialogs.custom_answers.push_back(0);  // no number: nothing
    frame->on_command(kGotoLine);
    // The marker stays where the first jump put it.
    EXPECT_EQ(doc->goto_marker_line(), 0);
}

}  // namespace

namespace {

using namespace ide::cmd;
namespace fs = std::filesystem;

TEST_F(Documents, CloseAllPromptOverSeveralDocuments) {
    // The answers are 1 save this one, 0 not this one, 2 save this and the rest, 3 save none of
    // the rest, -1 cancel. A document answered for by 2 or 3 is not asked about again, hence the
    // smaller counts.
    struct Case {
        const char* name;
        std::vector<int> answers;
        std::size_t asked;
        const char* on_disk[3];
    } cases[] = {
        {"each", {1, 0, 3}, 3, {"t\nA", "t\n", "t\n"}},
        {"save all", {2}, 1, {"t\nA", "t\nB", "t\nC"}},
        {"no, then save all", {0, 2}, 2, {"t\n", "t\nB", "t\nC"}},
        {"cancel at the second", {1, -1}, 2, {"t\n", "t\n", "t\n"}},
    };
    for (const auto& c : cases) {
        std::vector<ide::EditorDocument*> docs;
        const char* names[] = {"x.s12", "y.s12", "z.s12"};
        const char* edits[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            docs.push_back(open(make(names[i], "t\n")));
            docs.back()->editor()->append(edits[i]);
        }
        dialogs.asked.clear();
        for (int a : c.answers) dialogs.custom_answers.push_back(a);
        const bool cancelled = c.answers.back() == -1;
        // The result tells the caller whether it may go on closing; a cancel at any question gives
        // false.
        EXPECT_EQ(frame->edit_close_all_ask_save(), !cancelled) << c.name;
        EXPECT_EQ(dialogs.asked.size(), c.asked) << c.name;
        if (cancelled) {
            // every question comes first: all three stay open with their edits, untouched
            ASSERT_EQ(frame->documents().size(), 3u) << c.name;
            EXPECT_EQ(frame->documents()[0]->text_bytes(), "t\nA") << c.name;
            // The first document was answered with save, yet nothing was written: the writing
            // waits until the last question is answered.
            EXPECT_EQ(read_file(dir + "/x.s12"), "t\n") << c.name;
            // One answer closes the three of them without writing, so the files still hold "t\n"
            // for the check below.
            dialogs.custom_answers = {3};
            EXPECT_TRUE(frame->edit_close_all_ask_save());
        }
        EXPECT_TRUE(frame->documents().empty()) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read_file(dir + "/" + names[i]), c.on_disk[i]) << c.name << " " << i;
        dialogs.custom_answers.clear();
    }
}

TEST_F(Documents, ReloadChangedDocuments) {
    std::vector<ide::EditorDocument*> docs;
    for (const char* n : {"p.s12", "q.s12", "r.s12"}) {
        std::string p = make(n, "old\n");
        docs.push_back(open(p));
        write_file(p, "new\n");
        // Moves the time on, so the change is noticed even if both writes fall into one clock
        // tick.
        fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(5));
    }
    dialogs.custom_answers = {0, 2};  // no for p, yes to all from q on
    frame->edit_reload_changed_all();
    // One question for p and one for q; r follows the answer for q without being asked.
    EXPECT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(docs[0]->text_bytes(), "old\n");
    EXPECT_EQ(docs[1]->text_bytes(), "new\n");
    EXPECT_EQ(docs[2]->text_bytes(), "new\n");
    // p still shows "old\n" here, but its change was refused once and is not offered again.
    frame->edit_reload_changed_all();  // nothing changed since
    EXPECT_EQ(dialogs.asked.size(), 2u);
}

TEST_F(Documents, LoadFileKeepsItsOwnFolder) {
    fs::create_directories(dir + "/src");
    fs::create_directories(dir + "/out");
    std::string s19 = make("out/p.s19", "S9030000FC\n");
    std::string src = make("src/a.s12", "");
    dialogs.file_answers.push_back(src);
    frame->on_command(kOpen);
    // Chosen after the source, so a shared folder would now have moved to "out".
    dialogs.file_answers.push_back(s19);
    EXPECT_TRUE(frame->ide_choose_load_file());
    EXPECT_EQ(frame->paths().load_file, s19);
    EXPECT_EQ(frame->paths().load_dir, dir + "/out");
    // The next Open starts where the sources are, not where the load files lie.
    EXPECT_EQ(frame->paths().dialog_dir, dir + "/src");
    EXPECT_EQ(dialogs.requests.back().title, "Load File");
    EXPECT_TRUE(dialogs.requests.back().must_exist);
}

// A program variant with a debugging session, as the C IDE has.
class DebuggingFrame final : public ide::IdeFrame {
  public:
    using IdeFrame::IdeFrame;
    bool session_active = false;
    // Reports a debugging session to the menu code on demand; the rest of the context is left as
    // it was passed in.
    void fill_menu_context(ide::MenuContext& c) const override {
        c.debugger_active = session_active;
    }
};

TEST_F(Documents, MenuStatesWhileDebugging) {
    // The fixture's frame goes before the new one is built on the same settings and dialogs.
    frame.reset();
    auto owned = std::make_unique<DebuggingFrame>(ide::IdeProfile::br6_vu12(), settings, dialogs);
    // Ownership moves to the fixture in the next step; the reference stays good as long as the
    // fixture keeps this frame.
    DebuggingFrame& debugging = *owned;
    use_frame(std::move(owned));
    auto* doc = open(make("g.s12", "x\n"));
    // A change and a selection make Save and Cut available first, so that their loss below is due
    // to the session alone.
    doc->editor()->append("y");
    doc->editor()->selectAll();
    frame->ide_update_menus();
    EXPECT_TRUE(frame->action(kCut)->isEnabled());
    EXPECT_TRUE(frame->action(kSave)->isEnabled());
    debugging.session_active = true;
    frame->ide_update_menus();
    // Copy leaves the text as it is and stays available, while Cut, Save and Close are blocked
    // during a session.
    EXPECT_TRUE(frame->action(kCopy)->isEnabled());
    EXPECT_FALSE(frame->action(kCut)->isEnabled());
    EXPECT_FALSE(frame->action(kSave)->isEnabled());
    EXPECT_FALSE(frame->action(kClose)->isEnabled());
    EXPECT_TRUE(frame->action(kSaveAll)->isEnabled());
}

}  // namespace
