/*
 * Colours assembly text for the editor and holds the word lists for C sources and linker scripts.
 * For a requested range, styleText gives the colouriser the document, the style just before the
 * range and the keywords, then passes the resulting style bytes back to Scintilla. Those style
 * numbers index the names in description, so the two must agree.
 */
#include "ide/ui/lexers.h"

#include <Qsci/qsciscintilla.h>

namespace ide {

const char* const kCKeywords0 =
    " restrict inline  int char long float double  return  struct  union  typedef  enum  static  "
    "auto  sizeof  do  if  else  for  switch  while  short  extern  signed  case  goto  default  "
    "defined  register  unsigned  break  continue  void  volatile  const ";
const char* const kCKeywords1 = " __asm  __nomangle  __interrupt  __pascal  __far  __farseg ";
const char* const kLscKeywords0 = " group  memory  layout  entry ";
const char* const kLscKeywords1 = " init  text  data  bss  rodata  abs ";

// Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor colorref(unsigned v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

AsmLexer::AsmLexer(QObject* parent) : QsciLexerCustom(parent), keywords_(AsmKeywords::standard()) {}

QString AsmLexer::description(int style) const {
    static const char* const names[] = {
        "Default",         "Comment",           "Number",
        "String",          "Operator",          "Identifier",
        "CPU instruction", "FPU instruction",   "Register",
        "Directive",       "Directive operand", "Comment block",
        "Character",       "String EOL",        "Extended instruction"};
    // QScintilla takes an empty description to mean that the style does not exist, so this bound
    // must grow with the table.
    if (style >= 0 && style < 15) return names[style];
    return {};
}

void AsmLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed || end <= start) return;
    long length = ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const char* text = static_cast<const char*>(
        ed->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    if (!text) return;
    std::string_view doc(text, static_cast<std::size_t>(length));
    // The style of the byte before the range tells the colouriser what it continues from; at
    // position 0 there is no such byte.
    int initial =
        start > 0
            ? static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, start - 1))
            : 0;
    edit_asm_lexer_colourise(doc, static_cast<std::size_t>(start),
                             static_cast<std::size_t>(end - start), initial, keywords_, styles_);
    startStyling(start);
    std::size_t i = 0;
    // Equal neighbours go out as one run: styles 1 1 1 6 become setStyling(3, 1) and setStyling(1,
    // 6).
    while (i < styles_.size()) {
        std::size_t j = i;
        while (j < styles_.size() && styles_[j] == styles_[i]) ++j;
        setStyling(static_cast<int>(j - i), styles_[i]);
        i = j;
    }
}

}  // namespace ide
