/*
 * Colours assembler source by writing one style byte for each byte of a range.
 * edit_asm_lexer_colourise reads the text once from left to right through a Walk, which paints a
 * run when the state changes. Each pass first looks at a line's first column, then closes the
 * token that the current character ends, and then may open a new one on that same character. A
 * finished word goes through classify, which looks it up in AsmKeywords;
 * edit_asm_is_statement_word uses the same lookup, so both agree on what an instruction or a
 * directive is.
 */
#include "ide/asm_lexer.h"

#include <algorithm>
#include <cstring>

namespace ide {

// Words must be in lower case and split by spaces, since classify lowers a word before the lookup.
// The literals join into one string, so each line but the last needs its trailing space: without
// it "bclr" and "bset" would become one word.
const char* const kAsmInstructionWords =
    "aba abx aby adca adcb adda addb addd anda andb andcc asla aslb asld asl asra asrb asr bclr "
    "bset brclr brset bita bitb bcc bcs beq bge bgt bhi bhs ble blo bls blt bmi bne bpl bra brn "
    "bsr bvc bvs cba clc cli clv cpd cpx cpy clra clrb clr cmpa cmpb coma comb com des dex dey "
    "daa deca decb dec eora eorb fdiv ins inx iny inca incb inc idiv jmp jsr ldaa ldab lsld lsrd "
    "ldd lds ldx ldy lsla lslb lsl lsra lsrb lsr mul nega negb neg nop oraa orab psha pshb pshx "
    "pshy pula pulb pulx puly rola rolb rol rora rorb ror sba sec sex sei sev stop staa stab std "
    "sts stx sty sbca sbcb suba subb subd swi rti rts tab tap tpa tba tsx txs tys tsy test tsta "
    "tstb tst wai xgdx xgdy andcc orcc bgnd call cps dbeq dbne idivs ibeq ibne leas leax leay "
    "pshc pshd pulc puld exg emul emuls ediv edivs emacs emaxd emaxm emind eminm etbl tfr lbcc "
    "lbcs lbeq lbge lbgt lbhi lbhs lble lblo lbls lblt lbmi lbne lbpl lbra lbrn lbvc lbvs tbeq "
    "tbne tbl trap movb movw mem mina minm maxa maxm rtc rev revw wav wavr tstx tsty tstw suby "
    "subx sbex sbey sbed rorx rory rorw rolx roly rolw pshcw pulcw ory orx negx negy negw lsrx "
    "lsry lsrw lslx lsly lslw incx incy incw gsty gstx gsts gstd gstab gstaa gldy gldx glds gldd "
    "gldab gldaa eory eorx decx decy decw cped cpes cpey cpex comx comy comw clrx clry clrw btas "
    "bitx bity asrx asry asrw aslx asly aslw addy aded adex adey andx andy addx addy";

const char* const kAsmRegisterWords = " a b d x y pc sp  spl ccr ccrl ccrh sph ccrw yl yh xh xl  ";

// The Latin-1 codes of Ä Å Ö and ä å ö, so the text is taken as one byte per character.
bool edit_is_swedish_letter(unsigned char c) {
    return c == 196 || c == 197 || c == 214 || c == 228 || c == 229 || c == 246;
}

namespace {
bool ascii_alnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
}  // namespace

bool edit_asm_is_word_char(unsigned char c) {
    if (c >= 128) return edit_is_swedish_letter(c);
    return ascii_alnum(c) || c == '$' || c == '.' || c == '_';
}

// Narrower than edit_asm_is_word_char: '$' and '.' may continue a word but not begin one, except
// in a line's first column, where the lexer tests the wider set.
bool edit_asm_is_word_start(unsigned char c) {
    if (c >= 128) return edit_is_swedish_letter(c);
    return ascii_alnum(c) || c == '_';
}

bool edit_asm_is_operator(unsigned char c) {
    if (c >= 128 || ascii_alnum(c)) return false;
    // strchr also finds the terminating zero, and Walk::at gives 0 past the end of the text, so 0
    // is ruled out first.
    return c != 0 && std::strchr("*/-+()=^[]<&>,|~@%", c) != nullptr;
}

WordList::WordList(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) words_.emplace(text.substr(i, j - i));
        i = j;
    }
}

// The slots follow the tests in classify: 0 holds instructions and 2 registers. Directives are
// found through is_keyword, which is not set here.
AsmKeywords AsmKeywords::standard() {
    AsmKeywords k;
    k.lists[0] = WordList(kAsmInstructionWords);
    k.lists[1] = WordList(" ");
    k.lists[2] = WordList(kAsmRegisterWords);
    return k;
}

namespace {

// The walk over the range: a current state and the start of its run.
class Walk {
  public:
    Walk(std::string_view doc, std::size_t start, std::size_t length,
         std::vector<std::uint8_t>& out)
        : doc_(doc), base_(start), end_(std::min(doc.size(), start + length)), out_(out) {
        out_.assign(end_ > base_ ? end_ - base_ : 0, 0);
        pos = start;
        run_ = start;
    }
    std::size_t pos;
    int state = 0;

    bool more() const { return pos < end_; }
    // Reads from the whole text, not just the range, so next() and line_start() can look across
    // the range's edges.
    unsigned char at(std::size_t p) const {
        return p < doc_.size() ? static_cast<unsigned char>(doc_[p]) : 0;
    }
    unsigned char ch() const { return at(pos); }
    unsigned char next() const { return at(pos + 1); }
    // In "\r\n" only the '\n' counts as the end; a lone '\r' counts too.
    bool line_end() const { return ch() == '\n' || (ch() == '\r' && next() != '\n'); }
    bool line_start() const {
        if (pos == 0) return true;
        unsigned char p = at(pos - 1);
        return p == '\n' || (p == '\r' && ch() != '\n');
    }
    // Paints the open run up to but not including pos in the old state, then begins a run in the
    // new one.
    void set_state(int s) {
        colour_to(pos);
        state = s;
    }
    // Renames the open run without painting it, so all of its unpainted part takes the new style
    // at the next colour_to.
    void change_state(int s) { state = s; }
    void forward() { ++pos; }
    void forward_set_state(int s) {
        forward();
        set_state(s);
    }
    void complete() { colour_to(end_); }
    std::string run_text() const {
        std::size_t from = std::max(run_, base_);
        std::size_t to = std::min(pos, doc_.size());
        return to > from ? std::string(doc_.substr(from, to - from)) : std::string();
    }

  private:
    // pos can step past end_, so painting is clipped to the range. run_ only moves forward, which
    // keeps a later call from repainting a finished run.
    void colour_to(std::size_t to) {
        to = std::min(to, end_);
        for (std::size_t p = std::max(run_, base_); p < to; ++p)
            out_[p - base_] = static_cast<std::uint8_t>(state);
        if (to > run_) run_ = to;
    }
    std::string_view doc_;
    std::size_t base_, end_;
    std::vector<std::uint8_t>& out_;
    std::size_t run_;
};

// The first list that holds the word wins, and is_keyword is asked last. Only A to Z are lowered,
// and a word longer than 99 characters is matched by its first 99.
int classify(const std::string& run, const AsmKeywords& k) {
    std::string w = run.substr(0, 99);
    for (char& c : w)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (k.lists[0].contains(w)) return kAsmInstruction;
    if (k.lists[1].contains(w)) return kAsmList1;
    if (k.lists[2].contains(w)) return kAsmRegister;
    if (k.lists[3].contains(w)) return kAsmList3;
    if (k.is_keyword && k.is_keyword(w)) return kAsmDirective;
    return kAsmIdentifier;
}

}  // namespace

bool edit_asm_is_statement_word(std::string_view word, const AsmKeywords& keywords) {
    const int style = classify(std::string(word), keywords);
    return style == kAsmInstruction || style == kAsmDirective;
}

void edit_asm_lexer_colourise(std::string_view doc, std::size_t start, std::size_t length,
                              int initial_style, const AsmKeywords& k,
                              std::vector<std::uint8_t>& styles) {
    Walk w(doc, start, length, styles);
    // An unclosed string ends with its line, so its style is not carried into the range.
    w.state = initial_style == kAsmStringEol ? kAsmDefault : initial_style;
    while (w.more()) {
        // Gives a string carried over from the line before a new run. Otherwise a missing close
        // quote would turn the earlier line's part into kAsmStringEol as well.
        if (w.line_start() && (w.state == kAsmString || w.state == kAsmCharacter))
            w.set_state(w.state);

        // The backslash and the line break are stepped over before the switch sees them, so
        // line_end closes nothing here.
        if (w.ch() == '\\' && (w.next() == '\n' || w.next() == '\r')) {
            w.forward();
            if (w.ch() == '\r' && w.next() == '\n') w.forward();
            w.forward();
            continue;
        }

        if (w.line_start()) {
            // '*' opens a comment only in this column and is an operator elsewhere. A digit, '$'
            // or '.' here starts an identifier, not a number.
            if (w.ch() == '*') {
                w.set_state(kAsmComment);
            } else if (edit_asm_is_word_char(w.ch())) {
                w.set_state(kAsmIdentifier);
            } else if (w.ch() == '#') {
                w.set_state(kAsmNumber);
                do {
                    w.forward();
                } while ((w.ch() == ' ' || w.ch() == '\t') && w.more());
                if (w.line_end()) w.set_state(kAsmDefault);
            }
        }

        switch (w.state) {
            case kAsmOperator:
                if (!edit_asm_is_operator(w.ch())) w.set_state(kAsmDefault);
                break;
            case kAsmNumber:
                if (!edit_asm_is_word_char(w.ch())) w.set_state(kAsmDefault);
                break;
            case kAsmIdentifier:
                if (!edit_asm_is_word_char(w.ch())) {
                    // The rename must come first, because set_state paints the word in whatever
                    // state is current.
                    w.change_state(classify(w.run_text(), k));
                    w.set_state(kAsmDefault);
                }
                break;
            case kAsmComment:
                if (w.line_end()) w.set_state(kAsmDefault);
                break;
            case kAsmString:
            case kAsmCharacter: {
                const unsigned char close = w.state == kAsmString ? '"' : '\'';
                if (w.ch() == '\\') {
                    // Steps onto the escaped character, and the forward() at the end of the loop
                    // steps past it, so \" does not close the string.
                    if (w.next() == '"' || w.next() == '\'' || w.next() == '\\') w.forward();
                } else if (w.ch() == close) {
                    w.forward_set_state(kAsmDefault);
                } else if (w.line_end()) {
                    w.change_state(kAsmStringEol);
                    w.forward_set_state(kAsmDefault);
                }
                break;
            }
            default:
                break;
        }

        // Not an else of the switch: the character that ended a token may start the next. In "
        // ldaa #$10" the blank closes "ldaa", '#' switches to kAsmNumber, and "$10" continues that
        // run as word characters. '%' and '@' are also operators, but from the default state the
        // number test takes them first.
        if (w.state == kAsmDefault) {
            unsigned char c = w.ch();
            if (c == ';')
                w.set_state(kAsmComment);
            else if ((c >= '0' && c <= '9') || c == '$' || c == '%' || c == '@')
                w.set_state(kAsmNumber);
            else if (c == '#' && !w.line_start())
                w.change_state(kAsmNumber);
            else if (edit_asm_is_word_start(c))
                w.set_state(kAsmIdentifier);
            else if (c == '"')
                w.set_state(kAsmString);
            else if (c == '\'')
                w.set_state(kAsmCharacter);
            else if (edit_asm_is_operator(c))
                w.set_state(kAsmOperator);
        }
        w.forward();
    }
    w.complete();
}

}  // namespace ide
