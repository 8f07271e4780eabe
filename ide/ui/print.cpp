/*
 * Prints an editor document, or just its selection, with a header on each page. edit_print
 * prepares the printer and may show the dialog, then edit_print_to picks the editor to print from
 * and starts printRange. That in turn calls formatPage for the pages, which reads file_name and
 * counts in printed, so both are set before printing starts.
 */
#include "ide/ui/print.h"

#include <Qsci/qsciscintilla.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <memory>

#include "ide/ui/editor_document.h"
#include "ide/ui/fonts.h"

namespace ide {

namespace {
using SB = QsciScintillaBase;
}  // namespace

void DocumentPrinter::formatPage(QPainter& p, bool drawing, QRect& area, int page) {
    QFont font("Arial", 9, QFont::Bold);
    p.setFont(font);
    QFontMetrics fm(font, p.device());
    const int h = fm.height() + fm.leading();
    // Scales the 600-dpi measure to the printer: 300 units become 600 at 1200 dpi, half an inch
    // either way.
    area.setLeft(area.left() + 300 * resolution() / 600);
    area.setTop(area.top() + h + h / 2);
    area.setBottom(area.bottom() - (h + h / 2));
    // Pages that are only measured end here. The area must already be reduced by then, or measured
    // and drawn pages would break at different lines.
    if (!drawing) return;
    ++printed;
    const int top = area.top();
    // With h = 40 the header spans top - 60 to top - 20, and the rule below it lies at top - 10.
    QRect header(area.left() + 5, top - h - h / 2, area.width() - 5, h);
    p.fillRect(header, Qt::white);
    p.setPen(Qt::black);
    p.drawText(header, Qt::AlignLeft | Qt::AlignBottom,
               QString("Page %1 of file \"%2\" ").arg(page).arg(file_name));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(area.left(), top - h / 4, area.right(), top - h / 4);
}

int edit_print_to(EditorDocument& doc, DocumentPrinter& printer, bool selection_only) {
    QsciScintilla* e = doc.editor();
    // the selection prints exactly, from an editor of its own holding just that text
    std::unique_ptr<QsciScintilla> part;
    // Without a selection the whole document prints, even when selection_only is set.
    if (selection_only && e->hasSelectedText()) {
        long a = e->SendScintilla(SB::SCI_GETSELECTIONSTART);
        long b = e->SendScintilla(SB::SCI_GETSELECTIONEND);
        // Scintilla's selection positions are byte offsets, so they cut the raw bytes directly.
        std::string bytes =
            doc.text_bytes().substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
        // Owned by part, which outlives the printRange call below that uses e.
        part = std::make_unique<QsciScintilla>();
        part->setUtf8(false);
        part->setFont(ide_fixed_font(10));
        part->SendScintilla(SB::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                            bytes.data());
        e = part.get();
    }
    if (e->SendScintilla(SB::SCI_GETLENGTH) == 0) return 0;
    e->SendScintilla(SB::SCI_SETPRINTCOLOURMODE,
                     static_cast<unsigned long>(SB::SC_PRINT_BLACKONWHITE));
    printer.file_name = QString::fromStdString(doc.file().file_name);
    printer.setDocName(QString::fromStdString(doc.path()));
    printer.printed = 0;
    if (!printer.printRange(e)) return 0;
    return printer.printed;
}

void edit_print(EditorDocument& doc, bool show_dialog) {
    DocumentPrinter printer;
    // without a printer the dialog offers a PDF file: beside the source, named after it
    if (QPrinterInfo::availablePrinters().isEmpty() && !doc.path().empty()) {
        std::string pdf = doc.path();
        std::size_t dot = pdf.rfind('.');
        // Only a dot in the last path component starts an extension: /w/main.c becomes
        // /w/main.pdf, but /a.b/main keeps its name and becomes /a.b/main.pdf.
        if (dot != std::string::npos && pdf.find('/', dot) == std::string::npos) pdf.resize(dot);
        printer.setOutputFileName(QString::fromStdString(pdf + ".pdf"));
    }
    const bool has_selection = doc.editor()->hasSelectedText();
    if (show_dialog) {
        QPrintDialog d(&printer, doc.window());
        d.setMinMax(1, 65535);
        d.setFromTo(1, 1);
        d.setOption(QAbstractPrintDialog::PrintSelection, has_selection);
        d.setOption(QAbstractPrintDialog::PrintPageRange, true);
        // the whole document unless the student picks Selection in the dialog: a selection
        // left from Find is no choice of what to print
        printer.setPrintRange(QPrinter::AllPages);
        if (d.exec() != QDialog::Accepted) return;
    }
    // The cast is needed because QsciPrinter's own printRange hides the QPrinter getter of that
    // name. With no dialog the range stays at its default, all pages.
    edit_print_to(doc, printer,
                  static_cast<QPrinter&>(printer).printRange() == QPrinter::Selection);
}

}  // namespace ide
