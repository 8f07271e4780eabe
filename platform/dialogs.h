// The seam for message boxes and file dialogs. The GUI answers through Qt dialogs; tests install
// ScriptedDialogs, which answers from a queue and records every question.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

enum class BoxIcon { None, Error, Warning, Question, Info };
enum class BoxButtons { Ok, YesNo, YesNoCancel };
// Message-box answers, numbered as the callers test them.
enum BoxAnswer : int {
    kAnswerNone = 0,
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerYes = 6,
    kAnswerNo = 7
};

struct FileFilter {
    std::string label;     // "Source File (.asm,.s12)"
    std::string patterns;  // "*.asm;*.s12"
};

struct FileDialogRequest {
    enum Kind { Open, Save } kind = Open;
    std::string title;  // empty: the toolkit's default
    std::string initial_dir;
    std::string initial_path;
    std::vector<FileFilter> filters;
    bool must_exist = false;  // open: the file must exist
    bool overwrite_prompt = false;
    std::string default_ext;  // "asm"
};

// A question whose buttons say what each answer keeps.
struct ChoiceRequest {
    struct Choice {
        std::string label;
        int answer;
    };
    std::string name;  // the dialog's object name ("ASKABOUTSAVE")
    std::string title;
    std::string text;
    std::vector<Choice> choices;  // the buttons in order
    int default_answer = 0;       // the button Enter presses
    int escape_answer = -1;       // Escape and the close button
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual int message_box(const std::string& title, const std::string& text, BoxIcon icon,
                            BoxButtons buttons) = 0;
    // The chosen full path, or nothing when cancelled.
    virtual std::optional<std::string> file_dialog(const FileDialogRequest& request) = 0;
    // An open dialog in which several existing files may be chosen: their full paths in the
    // order chosen, none when cancelled.
    virtual std::vector<std::string> file_dialog_files(const FileDialogRequest& request) {
        std::optional<std::string> one = file_dialog(request);
        return one ? std::vector<std::string>{*one} : std::vector<std::string>{};
    }
    // A named dialog with its own answers (ASKABOUTRELOADALL: 1 yes, 0 no, 2 all, -1 none;
    // GOTOLINE: the number). text is what the dialog shows.
    virtual int custom_dialog(const std::string& name, const std::string& text) = 0;
    // The answer of the chosen button; a seam that cannot ask answers as Escape would.
    virtual int choice_dialog(const ChoiceRequest& request) { return request.escape_answer; }
};

class ScriptedDialogs final : public Dialogs {
  public:
    struct Asked {
        std::string kind;  // "box", "file", or the dialog name
        std::string text;  // box text, request title/initial path, or dialog text
    };
    std::deque<int> box_answers;                          // empty: Ok/Yes
    std::deque<std::optional<std::string>> file_answers;  // empty: cancelled
    std::deque<std::vector<std::string>> files_answers;   // several files; empty: file_answers
    std::deque<int> custom_answers;                       // empty: -1, a choice its escape
    std::vector<Asked> asked;
    std::vector<ChoiceRequest> choices;  // every choice dialog asked
    std::vector<FileDialogRequest> requests;
    std::function<void(const Asked&)> on_ask;  // sees each question as it is asked

    int message_box(const std::string&, const std::string& text, BoxIcon,
                    BoxButtons buttons) override {
        asked.push_back({"box", text});
        if (on_ask) on_ask(asked.back());
        if (box_answers.empty()) return buttons == BoxButtons::Ok ? kAnswerOk : kAnswerYes;
        int a = box_answers.front();
        box_answers.pop_front();
        return a;
    }
    std::optional<std::string> file_dialog(const FileDialogRequest& r) override {
        asked.push_back({"file", r.initial_path});
        if (on_ask) on_ask(asked.back());
        requests.push_back(r);
        if (file_answers.empty()) return std::nullopt;
        auto a = file_answers.front();
        file_answers.pop_front();
        return a;
    }
    std::vector<std::string> file_dialog_files(const FileDialogRequest& r) override {
        if (files_answers.empty()) return Dialogs::file_dialog_files(r);
        asked.push_back({"file", r.initial_path});
        if (on_ask) on_ask(asked.back());
        requests.push_back(r);
        std::vector<std::string> a = files_answers.front();
        files_answers.pop_front();
        return a;
    }
    int custom_dialog(const std::string& name, const std::string& text) override {
        asked.push_back({name, text});
        if (on_ask) on_ask(asked.back());
        if (custom_answers.empty()) return -1;
        int a = custom_answers.front();
        custom_answers.pop_front();
        return a;
    }
    int choice_dialog(const ChoiceRequest& r) override {
        asked.push_back({r.name, r.text});
        choices.push_back(r);
        if (on_ask) on_ask(asked.back());
        if (custom_answers.empty()) return r.escape_answer;
        int a = custom_answers.front();
        custom_answers.pop_front();
        return a;
    }
};

}  // namespace plat
