/*
 * Moves the search settings between the dialog's controls and a FindReplaceState it only refers
 * to, and runs the three operations on the open documents. A button click reads the controls into
 * the state, hands the state and a short-lived FrameFindHost to a FindController, then pushes both
 * texts onto the histories. The host is the controller's way to the editors, the status line and
 * the warning box. The state has to outlive the dialog, which deletes itself on closing; texts and
 * ticks come back from it at the next opening.
 */
#include "ide/ui/find_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/ui/editor_document.h"
#include "ide/ui/frame.h"

namespace ide {

namespace {
// One byte per character, as the editors' text is searched by bytes; a character outside Latin-1
// does not survive this.
std::string text_of(const QComboBox* c) { return c->currentText().toLatin1().toStdString(); }
}  // namespace

HistoryCombo::HistoryCombo(const FindHistory& history, QWidget* parent)
    : QComboBox(parent), history_(history) {
    // Comes before lineEdit(), which is null while the box is not editable. With NoInsert, Enter
    // adds no rows: the list comes from the history alone.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setMaxLength(static_cast<int>(FindReplaceState::kMaxText));
    setMinimumWidth(260);
}

// The list is built anew at each opening, so it needs no notice when the history changes. Text
// typed but not yet used gives way to entry 0.
void HistoryCombo::showPopup() {
    clear();
    for (int i = 0; i < FindHistory::kEntries; ++i)
        addItem(QString::fromLatin1(history_.entry(i).c_str()));
    setEditText(QString::fromLatin1(history_.entry(0).c_str()));
    QComboBox::showPopup();
}

FindDialog::FindDialog(IdeFrame& frame, FindReplaceState& state)
    : QDialog(&frame), frame_(frame), state_(state) {
    setObjectName("EDITORFIND");
    setWindowTitle("Find/Replace");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto named = [](QWidget* w, const char* id) {
        w->setObjectName(id);
        return w;
    };
    find_ = new HistoryCombo(state_.find_history, this);
    named(find_, "1233");
    replace_ = new HistoryCombo(state_.replace_history, this);
    named(replace_, "1235");
    // the tick box that turns replacing on is the label of its text
    replace_on_ = new QCheckBox("Replace &with:", this);
    named(replace_on_, "2093");
    replace_on_->setToolTip("Tick to replace what is found by this text");
    auto* find_next = new QPushButton("&Find Next", this);
    named(find_next, "2078");
    find_next->setDefault(true);
    replace_button_ = new QPushButton("&Replace", this);
    named(replace_button_, "2079");
    replace_all_button_ = new QPushButton("Replace &All", this);
    named(replace_all_button_, "2085");
    auto* close = new QPushButton("Close", this);
    named(close, "2");
    auto* search = new QGroupBox("Search", this);
    // The two radio buttons exclude each other because they share the group box as parent.
    current_doc_ = new QRadioButton("Current &document", search);
    named(current_doc_, "2088");
    all_docs_ = new QRadioButton("All &open documents", search);
    named(all_docs_, "2089");
    match_case_ = new QCheckBox("Match &case", this);
    named(match_case_, "2090");
    whole_word_ = new QCheckBox("Match &whole word", this);
    named(whole_word_, "2091");
    search_up_ = new QCheckBox("Search &up", this);
    named(search_up_, "2092");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Find what:", this), 0, 0);
    grid->addWidget(find_, 0, 1);
    grid->addWidget(replace_on_, 1, 0);
    grid->addWidget(replace_, 1, 1);
    auto* sl = new QVBoxLayout(search);
    sl->addWidget(current_doc_);
    sl->addWidget(all_docs_);
    auto* checks = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(match_case_), static_cast<QWidget*>(whole_word_),
                       static_cast<QWidget*>(search_up_)})
        checks->addWidget(w);
    auto* lower = new QHBoxLayout;
    lower->addWidget(search);
    lower->addLayout(checks);
    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(lower);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {find_next, replace_button_, replace_all_button_, close})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(buttons);

    connect(find_next, &QPushButton::clicked, this, [this] {
        edit_find_next();
        after_operation();
    });
    connect(replace_button_, &QPushButton::clicked, this, [this] {
        edit_replace_once();
        after_operation();
    });
    connect(replace_all_button_, &QPushButton::clicked, this, [this] {
        edit_replace_all();
        after_operation();
    });
    // The click has already changed the tick, but the flag in the state decides: with the flag
    // false, it turns true and show_state ticks the box and enables the three replace controls.
    // Reading first keeps text just typed from being overwritten by the older state.
    connect(replace_on_, &QCheckBox::clicked, this, [this] {
        read_state();
        state_.replace_enabled = !state_.replace_enabled;
        show_state();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The state outlives the dialog, so what an earlier search left in walk_current is dropped
    // here.
    state_.walk_current = nullptr;
    show_state();
}

// An empty text in the state leaves its box as it is. setChecked does not emit clicked, so the
// handler of the replace tick is not entered again from here.
void FindDialog::show_state() {
    if (!state_.find_text.empty())
        find_->setEditText(QString::fromLatin1(state_.find_text.c_str()));
    // the replace text stays from one opening of the dialog to the next
    if (!state_.replace_text.empty())
        replace_->setEditText(QString::fromLatin1(state_.replace_text.c_str()));
    // Both buttons are set because a checked exclusive button can't be unchecked directly: going
    // back to one document, the first call does nothing and the second moves the mark.
    all_docs_->setChecked(state_.all_documents);
    current_doc_->setChecked(!state_.all_documents);
    search_up_->setChecked(state_.search_up);
    whole_word_->setChecked(state_.whole_word);
    match_case_->setChecked(state_.match_case);
    replace_on_->setChecked(state_.replace_enabled);
    for (QWidget* w : {static_cast<QWidget*>(replace_button_),
                       static_cast<QWidget*>(replace_all_button_), static_cast<QWidget*>(replace_)})
        w->setEnabled(state_.replace_enabled);
}

// replace_enabled is left out: only the click handler of its tick box changes it.
void FindDialog::read_state() {
    state_.find_text = text_of(find_);
    state_.replace_text = text_of(replace_);
    state_.all_documents = !current_doc_->isChecked();
    state_.match_case = match_case_->isChecked();
    state_.whole_word = whole_word_->isChecked();
    state_.search_up = search_up_->isChecked();
}

// Relies on the operation before it having read the controls. The edit_ methods don't call it, so
// calling one of them directly adds nothing to the histories.
void FindDialog::after_operation() {
    state_.find_history.push(state_.find_text);
    state_.replace_history.push(state_.replace_text);
}

namespace {

class FrameFindHost final : public FindHost {
  public:
    explicit FrameFindHost(IdeFrame& f) : f_(f) {}
    FindEditor* active_editor() override {
        return qobject_cast<EditorDocument*>(f_.active_child());
    }
    std::vector<FindEditor*> documents() override {
        return {f_.documents().begin(), f_.documents().end()};
    }
    void activate(FindEditor* doc) override {
        // The downcast holds because this host hands out EditorDocument objects only, in
        // active_editor and documents.
        f_.activate_child(static_cast<EditorDocument*>(doc));
    }
    void status(std::string_view text) override { f_.ide_status_text(text); }
    void warning(std::string_view text) override { f_.ide_warning_box("%s", std::string(text)); }

  private:
    IdeFrame& f_;
};

}  // namespace

// Host and controller live for this one call, so whatever the next Find Next must know has to be
// kept in state_.
bool FindDialog::edit_find_next() {
    read_state();
    FrameFindHost host(frame_);
    return FindController(state_, host).edit_find_next();
}

bool FindDialog::edit_replace_once() {
    read_state();
    FrameFindHost host(frame_);
    return FindController(state_, host).edit_replace_once();
}

int FindDialog::edit_replace_all() {
    read_state();
    FrameFindHost host(frame_);
    int n = FindController(state_, host).edit_replace_all();
    // Brings the controls in line with whatever the state holds after the run.
    show_state();
    return n;
}

// The blank wipes the last search message from the status line.
void FindDialog::closeEvent(QCloseEvent* e) {
    frame_.ide_status_text(" ");
    QDialog::closeEvent(e);
}

}  // namespace ide
