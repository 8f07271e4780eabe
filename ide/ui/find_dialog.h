// The modeless Find/Replace dialog EDITORFIND and its three operations on the editor documents.
#pragma once

#include <QComboBox>
#include <QDialog>

#include "ide/find_replace.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QsciScintilla;

namespace ide {

class IdeFrame;
class EditorDocument;

// A combo box that, when its list opens, shows the 16 entries of its history and entry 0.
class HistoryCombo : public QComboBox {
  public:
    HistoryCombo(const FindHistory& history, QWidget* parent);
    void showPopup() override;

  private:
    const FindHistory& history_;
};

class FindDialog : public QDialog {
    Q_OBJECT
  public:
    FindDialog(IdeFrame& frame, FindReplaceState& state);

    // edit_find_dialog_show / edit_find_dialog_read
    void show_state();
    void read_state();
    // the operations on the state read from the controls (FindController)
    bool edit_find_next();
    bool edit_replace_once();
    int edit_replace_all();

    HistoryCombo* find_box() const { return find_; }
    HistoryCombo* replace_box() const { return replace_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void after_operation();
    IdeFrame& frame_;
    FindReplaceState& state_;
    HistoryCombo* find_;
    HistoryCombo* replace_;
    QCheckBox* replace_on_;
    QPushButton* replace_button_;
    QPushButton* replace_all_button_;
    QRadioButton* current_doc_;
    QRadioButton* all_docs_;
    QCheckBox* match_case_;
    QCheckBox* whole_word_;
    QCheckBox* search_up_;
};

}  // namespace ide
