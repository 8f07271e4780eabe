#include "ide/ui/find_dialog.h"

#include <Qsci/qsciscintilla.h>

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
using SB = QsciScintillaBase;

std::string text_of(const QComboBox* c) { return c->currentText().toLatin1().toStdString(); }
}  // namespace

HistoryCombo::HistoryCombo(const FindHistory& history, QWidget* parent)
    : QComboBox(parent), history_(history) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setMaxLength(static_cast<int>(FindReplaceState::kMaxText));
    setMinimumWidth(260);
}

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
    replace_on_ = new QCheckBox(this);
    named(replace_on_, "2093");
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
    grid->addWidget(new QLabel("Replace with:", this), 1, 0);
    grid->addWidget(replace_, 1, 1);
    grid->addWidget(replace_on_, 1, 2);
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
    connect(replace_on_, &QCheckBox::clicked, this, [this] {
        read_state();
        state_.replace_enabled = !state_.replace_enabled;
        show_state();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    state_.walk_current = nullptr;
    show_state();
}

void FindDialog::show_state() {
    if (!state_.find_text.empty())
        find_->setEditText(QString::fromLatin1(state_.find_text.c_str()));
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

void FindDialog::read_state() {
    state_.find_text = text_of(find_);
    state_.replace_text = text_of(replace_);
    state_.all_documents = !current_doc_->isChecked();
    state_.match_case = match_case_->isChecked();
    state_.whole_word = whole_word_->isChecked();
    state_.search_up = search_up_->isChecked();
}

void FindDialog::after_operation() {
    state_.find_history.push(state_.find_text);
    state_.replace_history.push(state_.replace_text);
}

EditorDocument* FindDialog::active_document(const char* failure) {
    auto* doc = qobject_cast<EditorDocument*>(frame_.active_child());
    if (!doc) frame_.ide_status_text(failure);
    return doc;
}

bool FindDialog::search_once(QsciScintilla* e) {
    long start = e->SendScintilla(SB::SCI_GETSELECTIONSTART);
    long end = e->SendScintilla(SB::SCI_GETSELECTIONEND);
    long length = e->SendScintilla(SB::SCI_GETLENGTH);
    if (state_.search_up) {
        e->SendScintilla(SB::SCI_SETTARGETSTART,
                         static_cast<unsigned long>(std::max(0L, start - 1)));
        e->SendScintilla(SB::SCI_SETTARGETEND, 0UL);
    } else {
        e->SendScintilla(SB::SCI_SETTARGETSTART, static_cast<unsigned long>(end));
        e->SendScintilla(SB::SCI_SETTARGETEND, static_cast<unsigned long>(length));
    }
    e->SendScintilla(SB::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(state_.flags()));
    const std::string& t = state_.find_text;
    long at = t.empty() ? -1
                        : e->SendScintilla(SB::SCI_SEARCHINTARGET,
                                           static_cast<unsigned long>(t.size()), t.c_str());
    frame_.ide_status_ready();
    if (at < 0) return false;
    e->SendScintilla(SB::SCI_SETSEL, e->SendScintilla(SB::SCI_GETTARGETSTART),
                     e->SendScintilla(SB::SCI_GETTARGETEND));
    return true;
}

bool FindDialog::edit_find_next() {
    EditorDocument* doc = active_document("Find text failed");
    if (!doc) return false;
    read_state();
    for (;;) {
        if (search_once(doc->editor())) return true;
        if (!state_.all_documents) break;
        if (state_.find_text != state_.walk_text) {
            // a new walk: this document is where it started
            state_.walk_text = state_.find_text;
            state_.walk_start = doc;
            state_.walk_current = nullptr;
        }
        const auto& docs = frame_.documents();
        auto it = docs.begin();
        if (state_.walk_current) {
            it = std::find(docs.begin(), docs.end(), state_.walk_current);
            if (it != docs.end()) ++it;
        }
        while (it != docs.end() && *it == state_.walk_start) ++it;
        if (it == docs.end()) {
            state_.end_walk();
            break;
        }
        doc = *it;
        state_.walk_current = doc;
        frame_.activate_child(doc);
        doc->editor()->SendScintilla(SB::SCI_SETSEL, 0UL, 0L);
    }
    frame_.ide_status_text(state_.search_up ? "At beginning of document"
                                            : "Passed end of document");
    state_.end_walk();
    return false;
}

bool FindDialog::edit_replace_once() {
    EditorDocument* doc = active_document("Replace Once failed");
    if (!doc) return false;
    read_state();
    QsciScintilla* e = doc->editor();
    long start = e->SendScintilla(SB::SCI_GETSELECTIONSTART);
    long end = e->SendScintilla(SB::SCI_GETSELECTIONEND);
    if (start == end) return false;
    const std::string& r = state_.replace_text;
    e->SendScintilla(SB::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    e->SendScintilla(SB::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    e->SendScintilla(SB::SCI_REPLACETARGET, static_cast<unsigned long>(r.size()), r.c_str());
    e->SendScintilla(SB::SCI_SETSEL, static_cast<unsigned long>(start),
                     static_cast<long>(start + static_cast<long>(r.size())));
    edit_find_next();
    return true;
}

int FindDialog::edit_replace_all() {
    EditorDocument* doc = active_document("Replace All failed");
    if (!doc) return 0;
    read_state();
    if (state_.all_documents) {
        frame_.ide_warning_box("%s", "'Replace All' affects only current active document");
        state_.all_documents = false;
        show_state();
    }
    if (state_.find_text.empty()) {
        frame_.ide_status_text("No text to match");
        return 0;
    }
    QsciScintilla* e = doc->editor();
    const std::string& f = state_.find_text;
    const std::string& r = state_.replace_text;
    long end = e->SendScintilla(SB::SCI_GETLENGTH);
    e->SendScintilla(SB::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(state_.flags()));
    e->SendScintilla(SB::SCI_SETTARGETSTART, 0UL);
    e->SendScintilla(SB::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    if (e->SendScintilla(SB::SCI_SEARCHINTARGET, static_cast<unsigned long>(f.size()), f.c_str()) <
        0)
        return 0;
    int count = 0;
    long after = 0;
    e->SendScintilla(SB::SCI_BEGINUNDOACTION);
    for (;;) {
        long match_len =
            e->SendScintilla(SB::SCI_GETTARGETEND) - e->SendScintilla(SB::SCI_GETTARGETSTART);
        long inserted = e->SendScintilla(SB::SCI_REPLACETARGET,
                                         static_cast<unsigned long>(r.size()), r.c_str());
        ++count;
        // the next search starts after the inserted text and never sees it
        after = e->SendScintilla(SB::SCI_GETTARGETSTART) + inserted;
        end += inserted - match_len;
        if (after >= end) break;
        e->SendScintilla(SB::SCI_SETTARGETSTART, static_cast<unsigned long>(after));
        e->SendScintilla(SB::SCI_SETTARGETEND, static_cast<unsigned long>(end));
        if (e->SendScintilla(SB::SCI_SEARCHINTARGET, static_cast<unsigned long>(f.size()),
                             f.c_str()) < 0)
            break;
    }
    e->SendScintilla(SB::SCI_GOTOPOS, static_cast<unsigned long>(after));
    e->SendScintilla(SB::SCI_ENDUNDOACTION);
    return count;
}

void FindDialog::closeEvent(QCloseEvent* e) {
    frame_.ide_status_text(" ");
    QDialog::closeEvent(e);
}

}  // namespace ide
