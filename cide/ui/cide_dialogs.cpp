/*
 * Builds the project, file and search dialogs in code and moves values between their widgets and
 * the caller's models. A dialog is shown modally or handed to a runner from the caller, which can
 * find the widgets by their object names. Simple dialogs fill their widgets, run, and copy the
 * values back only when accepted. The project settings dialog also works on its model while open:
 * its handlers store the fields, change the model and load the fields again.
 */
#include "cide/ui/cide_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/file_types.h"

namespace cide {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

// A runner given by the caller takes the place of exec(), and its result is used as the dialog's
// result.
int run(QDialog& d, const DialogRunner& r) { return r ? r(d) : d.exec(); }

QLineEdit* edit(QWidget* parent, const char* id) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    e->setMinimumWidth(320);
    return e;
}

QCheckBox* check(QWidget* parent, const char* id, const char* text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(id);
    return c;
}

// The object names are the same in each dialog that uses this box, so a runner can find Ok as "1"
// and Cancel as "2" everywhere. With cancel false there is no Cancel button to name, and button()
// would return null for it.
QDialogButtonBox* ok_cancel(QDialog* d, bool cancel = true) {
    auto* b = new QDialogButtonBox(
        cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, d);
    b->button(QDialogButtonBox::Ok)->setObjectName("1");
    if (cancel) b->button(QDialogButtonBox::Cancel)->setObjectName("2");
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

}  // namespace

// Sets type from the checked button and returns 1 in every case, since this dialog has no way to
// cancel.
int run_type_select(QWidget* owner, int& type, const DialogRunner& r) {
    QDialog d(owner);
    d.setObjectName("TYPESELECT");
    d.setWindowTitle("New Project Definition");
    auto* lay = new QVBoxLayout(&d);
    const char* ids[] = {"1007", "1008", "1009"};
    const char* groups[] = {"Executable", "Linked Object", "Library"};
    const char* texts[] = {
        "setup for an executable file, i.e. a memory image packaged as Motorola S-records",
        "setup for a merged object file.",
        "setup for a new library. A library is a collection of useful subroutines that can be "
        "used in future 'executable' applications."};
    QRadioButton* buttons[3];
    // each button sits in a group box of its own: one button group makes them exclusive
    auto* exclusive = new QButtonGroup(&d);
    for (int i = 0; i < 3; ++i) {
        auto* g = new QGroupBox(groups[i], &d);
        auto* gl = new QVBoxLayout(g);
        buttons[i] = new QRadioButton(texts[i], g);
        buttons[i]->setObjectName(ids[i]);
        exclusive->addButton(buttons[i], i);
        gl->addWidget(buttons[i]);
        lay->addWidget(g);
    }
    // One button is checked from the start and the exclusive group keeps it so. That is why the
    // choice at the end can take the third type without testing its button.
    buttons[0]->setChecked(true);
    auto* note = new QLabel(
        "Select a Project type by checking the appropriate button.These settings can not be "
        "modified in the future.  Click 'Done' to continue.",
        &d);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto* done = new QPushButton("Done", &d);
    done->setObjectName("1");
    done->setDefault(true);
    QObject::connect(done, &QPushButton::clicked, &d, &QDialog::accept);
    lay->addWidget(done);
    // "Done" is the only way out
    d.setWindowFlag(Qt::WindowCloseButtonHint, false);
    // Escape still rejects a dialog that has no close button, so it is shown again until accepted.
    // With a runner it is run once only, since a runner that does not accept would otherwise loop
    // forever.
    do {
        run(d, r);
    } while (d.result() != QDialog::Accepted && !r);
    type = buttons[0]->isChecked()   ? kExecutable
           : buttons[1]->isChecked() ? kLinkedObject
                                     : kLibrary;
    return 1;
}

// Builds the widgets, connects them and fills them from the model. The model is held by reference
// and must outlive the dialog. error_box is set only after construction, so the handler that uses
// it tests it first.
ProjectSettingsDialog::ProjectSettingsDialog(QWidget* owner, ProjectSettingsModel& m)
    : QDialog(owner), m_(m) {
    setObjectName("PROJECTSETTING");
    setWindowTitle(qs(m.title()));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    configs_ = new QListWidget(this);
    configs_->setObjectName("2062");
    configs_->addItems({"Debug", "Final"});
    configs_->setMaximumHeight(52);
    configs_->setMaximumWidth(120);
    auto* cfg_box = new QGroupBox("Project Configuration", this);
    (new QVBoxLayout(cfg_box))->addWidget(configs_);
    top->addWidget(cfg_box);
    auto* names = new QFormLayout;
    startup_ = check(this, "2067", "Use standard startup");
    names->addRow(startup_);
    names->addRow("Base Name", base_ = edit(this, "1226"));
    names->addRow("Intermediate files directory", objdir_ = edit(this, "1227"));
    names->addRow("Target directory", targdir_ = edit(this, "2066"));
    top->addLayout(names);
    lay->addLayout(top);

    // Returns the form and its Default button separately, so that the caller can add the button as
    // the last row, below the fields.
    auto group = [this, lay](const char* title, const char* default_id) {
        auto* g = new QGroupBox(title, this);
        auto* f = new QFormLayout(g);
        auto* b = new QPushButton("Default", g);
        b->setObjectName(default_id);
        lay->addWidget(g);
        return std::pair{f, b};
    };
    auto [asf, asb] = group("Assembler", "1204");
    asf->addRow("Options", as_opt_ = edit(this, "1205"));
    asf->addRow("DEFINES", as_def_ = edit(this, "1229"));
    asf->addRow(asb);
    auto [ccf, ccb] = group("C Compiler", "1210");
    ccf->addRow("Options", cc_opt_ = edit(this, "1209"));
    ccf->addRow("DEFINES", cc_def_ = edit(this, "1206"));
    ccf->addRow("UNDEFINES", cc_undef_ = edit(this, "1207"));
    ccf->addRow("Include Paths", includes_ = edit(this, "1208"));
    ccf->addRow(std_inc_ = check(this, "1224", "Use standard include path"));
    ccf->addRow(ccb);
    auto [lnf, lnb] = group("Linker", "1214");
    lnf->addRow("Options", ln_opt_ = edit(this, "1213"));
    lnf->addRow(std_lib_ = check(this, "1225", "Use default libraries"));
    auto* libs_row = new QHBoxLayout;
    libs_row->addWidget(libs_ = edit(this, "1223"));
    browse_libs_ = new QPushButton("...", this);
    browse_libs_->setObjectName("2068");
    browse_libs_->setToolTip("Choose library files, starting in the project folder");
    libs_row->addWidget(browse_libs_);
    lnf->addRow("Libraries", libs_row);
    lnf->addRow("Library search paths", lib_paths_ = edit(this, "1228"));
    lnf->addRow(lnb);
    lay->addWidget(ok_cancel(this));

    // The fields are stored first because load() rewrites every one of them: without store(),
    // resetting this group would also throw away what was typed in the others. The two handlers
    // below follow the same order.
    connect(asb, &QPushButton::clicked, this, [this] {
        store();
        m_.default_asm();
        load();
    });
    connect(ccb, &QPushButton::clicked, this, [this] {
        store();
        m_.default_cc();
        load();
    });
    connect(lnb, &QPushButton::clicked, this, [this] {
        store();
        m_.default_link();
        load();
    });
    connect(browse_libs_, &QPushButton::clicked, this, [this] {
        // The model works on its own copy of the library list, so names typed into the field have
        // to reach it before the browse and come back through load() after it, whether or not the
        // browse succeeded.
        store();
        if (!m_.browse_libraries() && error_box)
            error_box("List of LIBRARIES is exhausted, not all items were saved");
        load();
    });
    connect(configs_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports -1 when it has no current row, which is not a choice of configuration.
        if (row < 0) return;
        // The order matters: the fields still show the previous configuration and have to be
        // stored while the model is on it. After select_config() they would overwrite the newly
        // chosen one.
        store();
        m_.select_config(row == 0 ? kDebug : kFinal);
        load();
    });
    load();
}

// Copies the model into the widgets and is the counterpart of store(). A new field has to be added
// to both, or the next load() loses what the user typed in it.
void ProjectSettingsDialog::load() {
    // Setting the row would otherwise call the row handler, whose store() would write the old
    // field texts, empty on the first load, over the model before they are shown.
    QSignalBlocker block(configs_);
    configs_->setCurrentRow(m_.shown() == kDebug ? 0 : 1);
    startup_->setChecked(m_.use_startup);
    startup_->setEnabled(m_.startup_enabled());
    base_->setText(qs(m_.base_name));
    objdir_->setText(qs(m_.object_dir));
    targdir_->setText(qs(m_.target_dir));
    as_opt_->setText(qs(m_.asm_options));
    as_def_->setText(qs(m_.asm_defines));
    cc_opt_->setText(qs(m_.cc_options));
    cc_def_->setText(qs(m_.cc_defines));
    cc_undef_->setText(qs(m_.cc_undefines));
    includes_->setText(qs(m_.includes));
    std_inc_->setChecked(m_.std_include);
    ln_opt_->setText(qs(m_.ln_options));
    std_lib_->setChecked(m_.std_libraries);
    libs_->setText(qs(m_.libraries));
    lib_paths_->setText(qs(m_.library_paths));
    // These four are enabled or disabled together; the linker options field stays usable either
    // way. The casts give the braced list one element type.
    for (QWidget* w : {static_cast<QWidget*>(std_lib_), static_cast<QWidget*>(libs_),
                       static_cast<QWidget*>(browse_libs_), static_cast<QWidget*>(lib_paths_)})
        w->setEnabled(m_.link_lists_enabled());
}

// Reads disabled fields too. They still hold what load() put there, so their values go back
// unchanged.
void ProjectSettingsDialog::store() {
    m_.use_startup = startup_->isChecked();
    m_.base_name = ss(base_->text());
    m_.object_dir = ss(objdir_->text());
    m_.target_dir = ss(targdir_->text());
    m_.asm_options = ss(as_opt_->text());
    m_.asm_defines = ss(as_def_->text());
    m_.cc_options = ss(cc_opt_->text());
    m_.cc_defines = ss(cc_def_->text());
    m_.cc_undefines = ss(cc_undef_->text());
    m_.includes = ss(includes_->text());
    m_.std_include = std_inc_->isChecked();
    m_.ln_options = ss(ln_opt_->text());
    m_.std_libraries = std_lib_->isChecked();
    m_.libraries = ss(libs_->text());
    m_.library_paths = ss(lib_paths_->text());
}

int run_project_settings(QWidget* owner, ProjectSettingsModel& m, const DialogRunner& r,
                         const std::function<void(const std::string&)>& error_box) {
    ProjectSettingsDialog d(owner, m);
    d.error_box = error_box;
    // Errors collected in the model are reported before the dialog opens, then cleared so that the
    // next opening does not repeat them.
    for (const auto& e : m.errors) error_box(e);
    m.errors.clear();
    // Cancel skips only this last store(). Edits already passed on by a configuration switch, a
    // Default button or the library browse are still in m when 0 is returned.
    if (run(d, r) != QDialog::Accepted) return 0;
    d.store();
    return 1;
}

// Any type other than kDocAsm gets the C variant. The two differ only in title and object names,
// and m changes only when the dialog is accepted.
int run_file_settings(QWidget* owner, int doc_type, FileSettingsModel& m, const DialogRunner& r) {
    const bool is_asm = doc_type == ide::kDocAsm;
    QDialog d(owner);
    d.setObjectName(is_asm ? "AFILESETTING" : "CFILESETTING");
    d.setWindowTitle(is_asm ? "Custom Settings for assembler file" : "Custom settings for C file");
    auto* lay = new QFormLayout(&d);
    auto* use = check(&d, is_asm ? "1196" : "1198", "Use Project Default settings");
    use->setChecked(m.use_project);
    auto* opts = edit(&d, is_asm ? "1197" : "1199");
    opts->setText(qs(m.options));
    // Qt cuts text that is already in the field to this limit, so longer options come back from an
    // accepted dialog with 127 characters.
    opts->setMaxLength(127);
    lay->addRow(use);
    lay->addRow("Custom Settings", opts);
    lay->addRow(ok_cancel(&d));
    if (run(d, r) != QDialog::Accepted) return 0;
    m.use_project = use->isChecked();
    m.options = ss(opts->text());
    return 1;
}

// Rows are added in the order of m.names, so the row number is also the index into it.
int run_project_select(QWidget* owner, ProjectSelectModel& m, const DialogRunner& r) {
    QDialog d(owner);
    d.setObjectName("PROJECTSELECT");
    d.setWindowTitle("Select Active Project");
    auto* lay = new QVBoxLayout(&d);
    lay->addWidget(new QLabel("Projects in Workspace", &d));
    auto* list = new QListWidget(&d);
    list->setObjectName("1232");
    for (const auto& n : m.names) list->addItem(qs(n));
    // A negative value means nothing is selected yet, and no row is preset.
    if (m.selected >= 0) list->setCurrentRow(m.selected);
    lay->addWidget(list);
    lay->addWidget(ok_cancel(&d));
    // Accepting with no row chosen counts as a cancel, so m.selected is replaced only by a valid
    // index.
    if (run(d, r) != QDialog::Accepted || list->currentRow() < 0) return 0;
    m.selected = list->currentRow();
    return 1;
}

// Only displays p, so there is just an Ok button and the dialog's result is ignored.
void run_file_properties(QWidget* owner, const FileProperties& p, const DialogRunner& r) {
    QDialog d(owner);
    d.setObjectName("FILEPROPERTIES");
    d.setWindowTitle("File properties");
    auto* lay = new QFormLayout(&d);
    auto row = [&](const char* label, const char* id, const std::string& text) {
        auto* l = new QLabel(qs(text), &d);
        l->setObjectName(id);
        // Lets the user select and copy a value, such as a long path, although a label is not
        // editable.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lay->addRow(label, l);
    };
    row("File Name:", "1241", p.name);
    row("Path:", "1242", p.dir);
    row("Persist as:", "2018", p.persist_as);
    row("Type:", "1243", p.kind_text);
    row("Size:", "1245", p.size_text);
    row("Created:", "1246", p.created);
    row("Last access:", "1247", p.accessed);
    row("Last written:", "1248", p.written);
    auto* deps = new QListWidget(&d);
    deps->setObjectName("1249");
    for (const auto& s : p.dependencies) deps->addItem(qs(s));
    lay->addRow("Dependencies:", deps);
    lay->addRow(ok_cancel(&d, false));
    run(d, r);
}

// The three text fields offer earlier entries from their histories. On Find, the texts are added
// to the histories and the options are copied to f.
int run_find_in_files(QWidget* owner, FindInFiles& f, const DialogRunner& r) {
    QDialog d(owner);
    d.setObjectName("FINDINFILES");
    d.setWindowTitle("Find in Files");
    auto* lay = new QFormLayout(&d);
    auto combo = [&](const char* id, const FifHistory& h, int max) {
        auto* c = new QComboBox(&d);
        c->setObjectName(id);
        // Has to come before the lineEdit() call below, which returns null for a combo box that is
        // not editable.
        c->setEditable(true);
        c->setMinimumWidth(320);
        for (const auto& s : h.entries()) c->addItem(qs(s));
        c->setEditText(qs(h.current()));
        c->lineEdit()->setMaxLength(max);
        // what the user types stays as typed: no completion from the history
        c->setCompleter(nullptr);
        return c;
    };
    auto* what = combo("2058", f.text, 511);
    auto* types = combo("1233", f.types, 511);
    auto* folder = combo("1234", f.folder, 511);
    auto* browse = new QPushButton("...", &d);
    browse->setObjectName("1236");
    QObject::connect(browse, &QPushButton::clicked, &d, [&] {
        // Browsing starts at the history's current folder, not at text typed into the field since
        // the dialog opened.
        QString dir =
            QFileDialog::getExistingDirectory(&d, "select search folder", qs(f.folder.current()));
        if (dir.isEmpty()) return;
        // The folder enters the history at once, so it stays there even if the search is then
        // cancelled.
        f.folder.add(ss(dir));
        // The list is refilled from the history rather than extended, so it shows exactly what the
        // history holds after the add. clear() also empties the edit text, which is why that is
        // set again last.
        folder->clear();
        for (const auto& s : f.folder.entries()) folder->addItem(qs(s));
        folder->setEditText(qs(f.folder.current()));
    });
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(folder);
    folder_row->addWidget(browse);
    lay->addRow("Find what:", what);
    lay->addRow("in files/file types", types);
    lay->addRow("in folder", folder_row);
    auto* ww = check(&d, "1237", "Match whole words only");
    auto* mc = check(&d, "1238", "Match case");
    auto* re = check(&d, "1239", "Regular expression");
    auto* sub = check(&d, "1240", "Look in subfolders");
    ww->setChecked(f.whole_words);
    mc->setChecked(f.match_case);
    re->setChecked(f.regex);
    sub->setChecked(f.subfolders);
    for (auto* c : {ww, mc, re, sub}) lay->addRow(c);
    auto* buttons = ok_cancel(&d);
    // Only the caption changes; the button keeps its object name "1" and still accepts the dialog.
    buttons->button(QDialogButtonBox::Ok)->setText("Find");
    lay->addRow(buttons);
    // Leaving here on Cancel keeps the four options and the text and type histories as they were.
    if (run(d, r) != QDialog::Accepted) return 0;
    // the search text is kept whole, however long
    f.text.add(ss(what->currentText()));
    f.folder.add(ss(folder->currentText()));
    f.types.add(ss(types->currentText()));
    f.whole_words = ww->isChecked();
    f.match_case = mc->isChecked();
    f.regex = re->isChecked();
    f.subfolders = sub->isChecked();
    return 1;
}

}  // namespace cide
