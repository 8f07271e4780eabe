#include "logic/datapath/ui/prompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "logic/datapath/view_files.h"
#include "util/sink.h"

namespace logic::datapath {

namespace {

UiPrompts defaults() {
    UiPrompts p;
    p.error = [](QWidget* owner, const QString& text) {
        QMessageBox::critical(owner, "Voltrix", text);
    };
    p.warning = [](QWidget*, const QString& text) {
        QMessageBox::warning(nullptr, "Voltrix", text);
    };
    p.yes_no_cancel = [](QWidget*, const QString& text) {
        const auto b = QMessageBox::question(
            nullptr, "Voltrix", text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return b == QMessageBox::Yes ? UiPrompts::kYes
                                     : (b == QMessageBox::No ? UiPrompts::kNo : UiPrompts::kCancel);
    };
    p.yes_no = [](QWidget*, const QString& text) {
        return QMessageBox::question(nullptr, "Voltrix", text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    p.info = [](QWidget*, const QString& text) { QMessageBox::information(nullptr, "", text); };
    p.save_file = [](QWidget* owner, const QString& title, const QString& filter,
                     const QString& ext) {
        QFileDialog d(owner, title, QString(), filter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(ext.mid(1));
        return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
    };
    p.open_file = [](QWidget* owner, const QString& title, const QString& filter, const QString&) {
        return QFileDialog::getOpenFileName(owner, title, QString(), filter);
    };
    return p;
}

}  // namespace

UiPrompts& lt_prompts() {
    static UiPrompts p = defaults();
    return p;
}

Prompts lt_model_prompts(QWidget* owner) {
    Prompts p;
    p.error = [owner](const std::string& text) {
        lt_prompts().error(owner, QString::fromStdString(text));
    };
    p.warning = [owner](const std::string& text) {
        lt_prompts().warning(owner, QString::fromStdString(text));
    };
    return p;
}

bool lt_ask_save_state(QWidget* owner, bool modified, const std::function<void()>& save) {
    if (!modified) return true;
    switch (lt_prompts().yes_no_cancel(owner, "Vill du spara detta tillstånd?")) {
        case UiPrompts::kCancel:
            return false;
        case UiPrompts::kYes:
            save();
            return true;
        default:
            return true;
    }
}

bool lt_save_state_file(QWidget* owner, const QString& title, const QString& filter,
                        const QString& extension, const std::string& text, std::string* file_name) {
    const QString path = lt_prompts().save_file(owner, title, filter, extension);
    if (path.isEmpty()) return false;
    const std::string p = path.toStdString();
    const std::string err = lt_save_text_file(p, text);
    if (!err.empty()) {
        lt_prompts().error(owner, QString::fromStdString(err));
        return false;
    }
    if (file_name) *file_name = p;
    return true;
}

bool lt_open_state_file(QWidget* owner, const QString& title, const QString& filter,
                        const QString& extension, std::string* text, std::string* file_name) {
    const QString path = lt_prompts().open_file(owner, title, filter, extension);
    if (path.isEmpty()) return false;
    const std::string p = path.toStdString();
    const std::string err = lt_load_text_file(p, text);
    if (!err.empty()) {
        lt_prompts().error(owner, QString::fromStdString(err));
        return false;
    }
    if (file_name) *file_name = p;
    return true;
}

void lt_bad_file(QWidget* owner, const std::string& path, int line) {
    lt_prompts().error(owner, QString::fromStdString(kit::format(
                                  kBadFileMessage, lt_file_name_part(path).c_str(), line)));
}

}  // namespace logic::datapath
