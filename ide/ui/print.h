// Printing of an editor document: black on white, the header "Page %d of file \"%s\" " with its
// rule line on every page, page ranges and the selection.
#pragma once

#include <Qsci/qsciprinter.h>

namespace ide {

class EditorDocument;

// The page layout: a header line above the text and a wider left margin (300 units of a
// 600-dpi page).
class DocumentPrinter final : public QsciPrinter {
  public:
    DocumentPrinter() : QsciPrinter(QPrinter::HighResolution) {}
    void formatPage(QPainter& p, bool drawing, QRect& area, int page) override;

    QString file_name;  // shown in the header
    int printed = 0;    // pages drawn so far
};

// Prints the document, or the lines of its selection, on a prepared printer (its page range is
// honoured). Returns the number of pages printed; an empty document prints none.
int edit_print_to(EditorDocument& doc, DocumentPrinter& printer, bool selection_only);

// Print (42023): the print dialog, then edit_print_to; nothing when it is cancelled.
void edit_print(EditorDocument& doc, bool show_dialog);

}  // namespace ide
