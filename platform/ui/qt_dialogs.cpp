/*
 * Asks the user through modal Qt dialogs and turns the outcome into the plain numbers and paths of
 * the Dialogs interface. Each dialog lives on the stack and runs its own event loop, so a call
 * returns only once the user has answered. The before_show hook runs ahead of building any of
 * them, and owner_ is their parent. Escape and the close button also need an answer, which each
 * kind of dialog settles in its own way.
 */
#include "platform/ui/qt_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

namespace plat {

namespace {
// A dialog that only its OK button ends: Escape and the close box do nothing.
class OkOnlyDialog : public QDialog {
  public:
    using QDialog::QDialog;
    // Escape and the close box both end up in QDialog::reject, so an empty body leaves the dialog
    // open and its exec running.
    void reject() override {}
};
}  // namespace

// Builds Qt's filter string, with blanks between patterns and two semicolons between filters. The
// label Source with *.asm;*.s12 becomes Source (*.asm *.s12), while All Files (*.*) with *.* stays
// as it is.
QString qt_filter(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const auto& f : filters) {
        QString pat = QString::fromStdString(f.patterns);
        pat.replace(';', ' ');
        const QString label = QString::fromStdString(f.label).trimmed();
        // a label that already ends in its patterns is shown as it is
        parts << (label.endsWith("(" + pat + ")") ? label : label + " (" + pat + ")");
    }
    return parts.join(";;");
}

// Shortens each line by itself, so the line breaks survive. A line of 300 characters keeps its
// first 130 and last 60 around a 5-character gap, 195 in all; one of exactly 200 is left whole.
// Both ends are kept because a long path tells most there.
QString qt_box_text(const std::string& text) {
    constexpr qsizetype kLine = 200, kHead = 130, kTail = 60;
    QStringList lines = QString::fromStdString(text).split('\n');
    for (QString& l : lines)
        if (l.size() > kLine) l = l.left(kHead) + " ... " + l.right(kTail);
    return lines.join('\n');
}

// The answer is translated from Qt's button codes to the BoxAnswer numbers that callers test, so
// Qt's own values do not leave this method.
int QtDialogs::message_box(const std::string& title, const std::string& text, BoxIcon icon,
                           BoxButtons buttons) {
    if (before_show) before_show();
    QMessageBox box(owner_);
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(qt_box_text(text));
    switch (icon) {
        case BoxIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case BoxIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case BoxIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case BoxIcon::Info:
            box.setIcon(QMessageBox::Information);
            break;
        case BoxIcon::None:
            break;
    }
    switch (buttons) {
        case BoxButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case BoxButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case BoxButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    // after the icon and buttons, which lay the box out anew: wide enough that the window manager
    // need not cut the title (its buttons take the margin)
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // A title 300 pixels wide asks for 420, capped at 40 less than the usable screen width.
        // The width comes from an empty spacer across a new last row, because the message box
        // sizes itself from its layout and a plain resize would not last.
        int want = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
        if (const QScreen* s = QGuiApplication::primaryScreen())
            want = std::min(want, s->availableGeometry().width() - 40);
        grid->addItem(new QSpacerItem(want, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        case QMessageBox::Cancel:
            return kAnswerCancel;
        case QMessageBox::Ok:
            return kAnswerOk;
        default:
            // Any other result counts as the most cautious answer the box offers: No where there
            // is no Cancel button, otherwise Cancel.
            return buttons == BoxButtons::YesNo ? kAnswerNo : kAnswerCancel;
    }
}

// Shared by both file dialog calls. An empty list means that the user cancelled.
QStringList QtDialogs::choose_files(const FileDialogRequest& r, bool several) {
    if (before_show) before_show();
    QFileDialog d(owner_, QString::fromStdString(r.title));
    d.setAcceptMode(r.kind == FileDialogRequest::Save ? QFileDialog::AcceptSave
                                                      : QFileDialog::AcceptOpen);
    // The first match wins: saving accepts a new name whatever the other flags say, and choosing
    // several files implies that they exist even when must_exist is not set.
    d.setFileMode(r.kind == FileDialogRequest::Save ? QFileDialog::AnyFile
                  : several                         ? QFileDialog::ExistingFiles
                  : r.must_exist                    ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
    d.setNameFilter(qt_filter(r.filters));
    // With asm as the suffix, a typed main comes back as main.asm.
    if (!r.default_ext.empty()) d.setDefaultSuffix(QString::fromStdString(r.default_ext));
    // Qt asks before overwriting by default, so the question has to be switched off when it is not
    // wanted.
    if (!r.overwrite_prompt) d.setOption(QFileDialog::DontConfirmOverwrite);
    if (!r.initial_dir.empty()) d.setDirectory(QString::fromStdString(r.initial_dir));
    // Comes after setDirectory, because a full path moves the dialog to its own folder and should
    // win over the initial one.
    if (!r.initial_path.empty()) d.selectFile(QString::fromStdString(r.initial_path));
    if (d.exec() != QDialog::Accepted) return {};
    return d.selectedFiles();
}

std::optional<std::string> QtDialogs::file_dialog(const FileDialogRequest& r) {
    const QStringList chosen = choose_files(r, false);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first().toStdString();
}

std::vector<std::string> QtDialogs::file_dialog_files(const FileDialogRequest& r) {
    std::vector<std::string> paths;
    for (const QString& f : choose_files(r, true)) paths.push_back(f.toStdString());
    return paths;
}

// Shows one button for each choice, stacked in the order given. The click handlers write to a
// local variable by reference, which holds because exec does not return before the dialog is done.
int QtDialogs::choice_dialog(const ChoiceRequest& r) {
    if (before_show) before_show();
    QDialog d(owner_);
    d.setObjectName(QString::fromStdString(r.name));
    d.setWindowTitle(QString::fromStdString(r.title));
    auto* lay = new QVBoxLayout(&d);
    auto* label = new QLabel(QString::fromStdString(r.text), &d);
    label->setObjectName("1191");
    label->setWordWrap(true);
    lay->addWidget(label);
    int result = r.escape_answer;
    for (const ChoiceRequest::Choice& c : r.choices) {
        auto* b = new QPushButton(QString::fromStdString(c.label), &d);
        b->setObjectName(QString::number(c.answer));
        const int a = c.answer;
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press whichever has the focus. Turning that off for the others ties Enter to the default
        // answer.
        b->setAutoDefault(a == r.default_answer);
        b->setDefault(a == r.default_answer);
        QObject::connect(b, &QPushButton::clicked, &d, [&d, &result, a] {
            result = a;
            d.accept();
        });
        lay->addWidget(b);
    }
    // Escape and the close button reject the dialog, and the caller's escape answer then stands.
    if (d.exec() != QDialog::Accepted) result = r.escape_answer;
    return result;
}

// The name selects the dialog and with it the meaning of the returned number. A name that matches
// none of the branches shows nothing and gives -1.
int QtDialogs::custom_dialog(const std::string& name, const std::string& text) {
    if (before_show) before_show();
    QDialog d(owner_);
    d.setObjectName(QString::fromStdString(name));
    auto* lay = new QVBoxLayout(&d);
    if (name != "IDD_ABOUT" && name != "GOTOLINE") {
        // the file name of the ask dialogs
        // a long file name is shortened in its middle, so the dialog fits the screen
        const QString full = QString::fromStdString(text);
        auto* label = new QLabel(&d);
        // Measured in the label's own font and limited to 600 pixels. When the text had to be cut,
        // the tooltip carries it in full.
        label->setText(label->fontMetrics().elidedText(full, Qt::ElideMiddle, 600));
        if (label->text() != full) label->setToolTip(full);
        label->setObjectName("1191");
        lay->addWidget(label);
    }
    int result = -1;
    if (name == "ASKABOUTRELOADALL") {
        d.setWindowTitle("Reload File(s)?");
        auto* bb = new QDialogButtonBox(&d);
        struct Choice {
            const char* text;
            int answer;
        };
        const Choice choices[] = {{"&Yes", 1}, {"&No", 0}, {"Yes to &All", 2}, {"N&o to All", -1}};
        for (const auto& c : choices) {
            // Buttons with the action role do not close the box by themselves, so each one gets a
            // handler that stores its answer and accepts.
            QPushButton* b = bb->addButton(c.text, QDialogButtonBox::ActionRole);
            int a = c.answer;
            QObject::connect(b, &QPushButton::clicked, &d, [&d, &result, a] {
                result = a;
                d.accept();
            });
        }
        lay->addWidget(bb);
        result = 0;
        // Closing the dialog without a button counts as No for this file only, not as No to All,
        // so the caller can still ask about the next one.
        if (d.exec() != QDialog::Accepted) result = 0;
        return result;
    }
    if (name == "GOTOLINE") {
        OkOnlyDialog g(owner_);
        g.setObjectName("GOTOLINE");
        g.setWindowTitle("Go To Line");
        auto* gl = new QVBoxLayout(&g);
        auto* edit = new QLineEdit("1", &g);
        edit->setObjectName("2018");
        gl->addWidget(edit);
        auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok, &g);
        gl->addWidget(bb);
        QObject::connect(bb, &QDialogButtonBox::accepted, &g, &QDialog::accept);
        g.exec();
        bool ok = false;
        // Blanks around the number are dropped, so " 42 " gives 42. Empty text, letters or a minus
        // sign fail to parse and give 0.
        uint n = edit->text().trimmed().toUInt(&ok);
        return ok ? static_cast<int>(n) : 0;
    }
    if (name == "IDD_ABOUT") {
        d.setWindowTitle("About");
        // The hook runs before the OK button joins the layout, so what it adds to that layout
        // stands above the button.
        if (fill_about) fill_about(&d);
        auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
        lay->addWidget(bb);
        QObject::connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        d.exec();
        // The result is 1 however the dialog was closed, as there is nothing to choose.
        return 1;
    }
    return -1;
}

}  // namespace plat
