// Expression lexer, syntax check and evaluator.
//
// Multiplicative operators bind tighter than all others and a chain of them groups from the
// right; every other two-operand operator has one level and groups from the left.
#include <cstring>

#include "asm/asm.h"
#include "asm/text.h"

namespace kasm {

namespace {

// Indexed by the code from asm_expr_syntax_check minus 3000, so the order of the texts must match
// the codes: 3003 picks entry 3, "Missing operator".
constexpr const char* kSyntaxText[] = {
    "Missing Parenthesis",           // 3000
    "Unexpected Parenthesis",        // 3001
    "Operand expected",              // 3002
    "Missing operator",              // 3003
    "Unterminated expression",       // 3004
    "Illegal character",             // 3005
    "Illegal use of reserved word",  // 3006
};

// Characters that continue a number (and whose appearance ends an expression in error).
constexpr bool continuation_char(int c) {
    // Wider than the digits of any base on purpose: in "12G" the 'G' counts as part of the number
    // and is reported as an illegal digit, instead of ending the number 12 and starting a symbol.
    return c == '"' || c == '#' || c == '$' || c == '\'' || (c >= '0' && c <= '9') || c == '?' ||
           c == '@' || (c >= 'A' && c <= 'Z') || c == '\\' || c == '_' || c == '`' ||
           (c >= 'a' && c <= 'z') || c == 127;
}

constexpr int digit_of(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than any base in use, so the single test `digit < base` rejects characters that are
    // no digits as well as digits too big for the base.
    return 99;
}

// By table over the 128 ASCII codes; identifier characters over all 256 byte values.
struct CharClass {
    // Filled at compile time. Entries of `ident` from 128 up stay false, so a non-ASCII byte ends
    // an identifier. '.' belongs to identifiers but not to the continuation set.
    bool continuation[128] = {};
    unsigned char digit[128] = {};
    bool ident[256] = {};
    constexpr CharClass() {
        for (int c = 0; c < 128; ++c) {
            continuation[c] = continuation_char(c);
            digit[c] = static_cast<unsigned char>(digit_of(c));
            ident[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '$' || c == '.';
        }
    }
};
constexpr CharClass kCharClass;

// The range test comes before the table access because callers pass plain chars, which may be
// negative, as well as token codes.
bool is_continuation(int c) { return c >= 0 && c < 128 && kCharClass.continuation[c]; }

// Goes through unsigned char so that bytes from 0x80 up give 99 instead of a negative index.
int digit_value(char c) {
    const int u = static_cast<unsigned char>(c);
    return u < 128 ? kCharClass.digit[u] : 99;
}

// The range test relies on the plain symbol token and its @h, @ha and @l forms having consecutive
// codes, with kTokSymbol first and kTokSymbolL last.
bool is_operand_token(int t) {
    return t == kTokLocation || t == kTokNumber || (t >= kTokSymbol && t <= kTokSymbolL);
}

// Operators that stand between two operands. kTokNot and kTokCompl are prefix operators and are
// not listed. kTokLt and kTokGt are lexed but not listed either, so the syntax check ends an
// expression at them.
bool is_binary_token(int t) {
    switch (t) {
        case kTokEq:
        case kTokNe:
        case kTokLe:
        case kTokGe:
        case kTokLogOr:
        case kTokLogAnd:
        case kTokXor:
        case kTokMinus:
        case kTokPlus:
        case kTokMul:
        case kTokDiv:
        case kTokShl:
        case kTokShr:
        case kTokAnd:
        case kTokOr:
        case kTokRem:
            return true;
        default:
            return false;
    }
}

// These three are consumed inside eval_unit; the remaining binary operators are left to the loop
// in eval_tree. Moving a token in or out of this set changes its precedence.
bool is_mul_token(int t) { return t == kTokMul || t == kTokDiv || t == kTokRem; }

// Maps an operator token to the node code evalnode takes. It must cover what is_binary_token
// accepts; the evaluator tests the token first, so the 0 for other tokens is not reached from
// there.
int node_of(int t) {
    switch (t) {
        case kTokPlus:
            return kNodeAdd;
        case kTokMinus:
            return kNodeSub;
        case kTokMul:
            return kNodeMul;
        case kTokDiv:
            return kNodeDiv;
        case kTokRem:
            return kNodeRem;
        case kTokShl:
            return kNodeShl;
        case kTokShr:
            return kNodeShr;
        case kTokAnd:
            return kNodeAnd;
        case kTokOr:
            return kNodeOr;
        case kTokXor:
            return kNodeXor;
        case kTokLogOr:
            return kNodeLogOr;
        case kTokLogAnd:
            return kNodeLogAnd;
        case kTokEq:
            return kNodeEq;
        case kTokNe:
            return kNodeNe;
        case kTokLe:
            return kNodeLe;
        case kTokGe:
            return kNodeGe;
        default:
            return 0;
    }
}

const char* digit_error(int base) {
    switch (base) {
        case 2:
            return "Illegal binary digit";
        case 8:
            return "Illegal octal digit";
        case 16:
            return "Illegal hexadecimal digit";
        default:
            return "Illegal decimal digit";
    }
}

}  // namespace

// Steps over `c` if it is the next character. A `c` of 0 is refused even at the end of the text,
// so the cursor cannot move past the terminator.
int Assembler::asm_accept_char(int c) {
    if (*lx_.cursor == static_cast<char>(c) && c != 0) {
        ++lx_.cursor;
        return 1;
    }
    return 0;
}

// Copies the name into lx_.ident, which needs room for kMaxIdent characters plus the terminator. A
// longer name is cut there and its rest stays at the cursor as the next token. Returns 0 without
// moving the cursor when no name starts here or when a byte from 0x80 up directly follows it; in
// the latter case lx_.ident and ident_len_ have already been overwritten.
int Assembler::asm_read_identifier() {
    const char* p = lx_.cursor;
    if (!(is_alpha(*p) || *p == '_')) return 0;
    int n = 0;
    while (n < kMaxIdent && kCharClass.ident[static_cast<unsigned char>(p[n])]) {
        lx_.ident[n] = p[n];
        ++n;
    }
    lx_.ident[n] = '\0';
    ident_len_ = n;
    if (static_cast<unsigned char>(p[n]) >= 0x80) return 0;
    lx_.cursor = p + n;
    return 1;
}

// Reads one token at the cursor and returns its code; single characters without a meaning of their
// own come back as their character code. Returns 0 at the end of the text and also for a malformed
// number, after a message. Blanks are not skipped: a space is a token of its own and ends an
// expression, so "1 +2" has the value 1.
int Assembler::asm_lex() {
    const char* p = lx_.cursor;
    // Needed only for '*', whose meaning depends on the token before it. Whoever moves the cursor
    // must therefore keep last_token in step.
    const int prev = lx_.last_token;
    // `len` counts from the start of the token, not from the current scan position.
    auto done = [&](int tok, int len) {
        lx_.cursor = p + len;
        lx_.last_token = tok;
        return tok;
    };
    const char c = *p;
    // Length 0 keeps the cursor on the terminator, so reading again gives the end again.
    if (c == '\0') return done(0, 0);

    // Numbers: suffix forms first, each needing at least two characters before the suffix.
    // Only a letter after the decimal digits can make one (a hex digit, 'o' or 'h').
    auto may_have_suffix = [](const char* q) {
        while (is_digit(*q)) ++q;
        const char l = ascii_lower(*q);
        return (l >= 'a' && l <= 'f') || l == 'o' || l == 'h';
    };
    // A cheap look ahead that spares ordinary decimal numbers the four trial scans below.
    if (is_digit(c) && may_have_suffix(p)) {
        struct Suffix {
            int base;
            char lo;
        };
        static constexpr Suffix kSuffixes[] = {{2, 'b'}, {8, 'o'}, {10, 'd'}, {16, 'h'}};
        // Each base scans from the first digit again and the first match wins. "12h" stops after
        // one digit in base 2, finds no 'o' or 'd' after "12" in bases 8 and 10, and matches in
        // base 16 as 18.
        for (const Suffix& s : kSuffixes) {
            int n = 0;
            uint32_t v = 0;
            while (digit_value(p[n]) < s.base) {
                v = v * static_cast<uint32_t>(s.base) + static_cast<uint32_t>(digit_value(p[n]));
                ++n;
            }
            // The two-digit minimum keeps prefixes apart from suffixes: in "0b101" the base 2 scan
            // stops after the single '0' in front of 'b', so the text falls through to the "0b"
            // prefix and gives 5. Subtracting 32 gives the capital letter.
            if (n >= 2 && (p[n] == s.lo || p[n] == s.lo - 32)) {
                lx_.number = static_cast<int32_t>(v);
                return done(kTokNumber, n + 1);
            }
        }
    }
    int base = 0;
    int skip = 0;
    // "%%" is the remainder operator and is left to the switch at the end; a single '%' may open a
    // binary number.
    if (c == '%' && p[1] != '%') {
        base = 2;
        skip = 1;
    } else if (c == '@' && is_continuation(p[1])) {
        // Without a continuation character behind it, '@' or '$' is no prefix and comes out of the
        // final switch as a plain character.
        base = 8;
        skip = 1;
    } else if (c == '$' && is_continuation(p[1])) {
        base = 16;
        skip = 1;
    } else if (c == '0' && (p[1] == 'b' || p[1] == 'B')) {
        base = 2;
        skip = 2;
    } else if (c == '0' && (p[1] == 'o' || p[1] == 'O')) {
        base = 8;
        skip = 2;
    } else if (c == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        skip = 2;
    } else if (is_digit(c)) {
        base = 10;
    }
    // A skip of 1 together with base 2 singles out the '%' form. "0b" with nothing behind it keeps
    // its base and is reported as an error.
    if (base == 2 && skip == 1 && !is_continuation(p[1])) base = 0;  // a lone '%'
    if (base != 0) {
        int n = skip;
        // Unsigned, so a number too large for 32 bits wraps without undefined behaviour: $FFFFFFFF
        // becomes -1.
        uint32_t v = 0;
        // True from the start when a prefix such as "0x" has no digits after it.
        bool bad = !is_continuation(p[n]);
        while (!bad && is_continuation(p[n])) {
            const int d = digit_value(p[n]);
            if (d >= base) {
                bad = true;
                break;
            }
            v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
            ++n;
        }
        if (bad) {
            // One message for the whole run: the remaining continuation characters are skipped, so
            // they are not lexed as further tokens. The 0 returned reads as the end of the
            // expression.
            asm_error(digit_error(base));
            while (is_continuation(p[n])) ++n;
            lx_.number = 0;
            return done(0, n);
        }
        lx_.number = static_cast<int32_t>(v);
        return done(kTokNumber, n);
    }

    // Character constants.
    if (c == '\'') {
        // `n` is the offset from the opening quote: 1 is the character itself, or the backslash of
        // an escape.
        int n = 1;
        int v = static_cast<unsigned char>(p[n]);
        if (p[n] == '\\') {
            const char e = p[n + 1];
            // Checked before the escape is used, because otherwise n += 2 would step over the
            // terminator.
            if (e == '\0' || e == '\n') {
                asm_error("Illegal escape character");
                return done(0, n + 1);
            }
            if (e == '"' || e == '\'' || e == '\\')
                v = e;
            else if (is_digit(e))
                v = e - '0';
            else if (e == 'b')
                v = 8;
            else if (e == 'n')
                v = 10;
            else if (e == 'r')
                v = 13;
            else if (e == 't')
                v = 11;
            else {
                // After the message the constant still counts as a number, with value 0, so lexing
                // carries on behind it.
                asm_error("Illegal escape character");
                v = 0;
            }
            n += 2;
        } else if (p[n] == '\0' || p[n] == '\n') {
            // A quote at the end of the line: the end or newline becomes the token and the cursor
            // is left on it.
            return done(p[n], 1);
        } else {
            // Reported, but the byte value is used all the same.
            if (v >= 0x80) asm_error("Illegal ASCII character");
            n += 1;
        }
        if (p[n] != '\'') {
            // Without the closing quote the character after the constant is the token.
            lx_.cursor = p + n;
            lx_.last_token = static_cast<unsigned char>(p[n]);
            // The terminator is never stepped over, even when it stands where the closing quote
            // was expected.
            if (p[n] != '\0') ++lx_.cursor;
            return lx_.last_token;
        }
        lx_.number = v;
        return done(kTokNumber, n + 1);
    }

    // Symbols, with the suffixes @h, @ha and @l.
    if (is_alpha(c) || c == '_') {
        // The name runs into a byte from 0x80 up. Its first letter becomes a token by itself,
        // which is a continuation character and so ends the syntax check with code 3005.
        if (!asm_read_identifier()) return done(static_cast<unsigned char>(c), 1);
        const char* q = lx_.cursor;
        // A suffix counts only if no continuation character follows it: "x@high" is the plain
        // symbol x with the cursor left on '@'. The && chains stop at the terminator, so nothing
        // behind it is read.
        if (q[0] == '@') {
            auto lower = ascii_lower;
            int tok = 0;
            int len = 0;
            if (lower(q[1]) == 'h' && lower(q[2]) == 'a' && !is_continuation(q[3])) {
                tok = kTokSymbolHA;
                len = 3;
            } else if (lower(q[1]) == 'h' && !is_continuation(q[2])) {
                tok = kTokSymbolH;
                len = 2;
            } else if (lower(q[1]) == 'l' && !is_continuation(q[2])) {
                tok = kTokSymbolL;
                len = 2;
            }
            if (tok != 0) {
                lx_.cursor = q + len;
                lx_.last_token = tok;
                return tok;
            }
        }
        lx_.last_token = kTokSymbol;
        return kTokSymbol;
    }

    switch (c) {
        case '*':
            // After a complete operand '*' multiplies, anywhere else it is the location counter.
            // In "**2" the first '*' follows no token and is the location, the second follows a
            // location and multiplies.
            if (prev == kTokLocation || prev == kTokNumber || prev == kTokSymbol ||
                prev == kTokRParen)
                return done(kTokMul, 1);
            return done(kTokLocation, 1);
        case '.':
            return done(kTokLocation, 1);
        case '=':
            // A single '=' is no operator; it comes back as its character code and ends an
            // expression. Here and below the two-character form is tested first, since its first
            // character would match alone.
            return p[1] == '=' ? done(kTokEq, 2) : done('=', 1);
        case '!':
            return p[1] == '=' ? done(kTokNe, 2) : done(kTokNot, 1);
        case '<':
            if (p[1] == '=') return done(kTokLe, 2);
            if (p[1] == '<') return done(kTokShl, 2);
            return done(kTokLt, 1);
        case '>':
            if (p[1] == '=') return done(kTokGe, 2);
            if (p[1] == '>') return done(kTokShr, 2);
            return done(kTokGt, 1);
        case '|':
            return p[1] == '|' ? done(kTokLogOr, 2) : done(kTokOr, 1);
        case '&':
            return p[1] == '&' ? done(kTokLogAnd, 2) : done(kTokAnd, 1);
        case '%':
            return p[1] == '%' ? done(kTokRem, 2) : done('%', 1);
        case '~':
            return done(kTokCompl, 1);
        case '^':
            return done(kTokXor, 1);
        case '-':
            return done(kTokMinus, 1);
        case '+':
            return done(kTokPlus, 1);
        case '/':
            return done(kTokDiv, 1);
        case '(':
            return done(kTokLParen, 1);
        case ')':
            return done(kTokRParen, 1);
        default:
            // The cast keeps bytes from 0x80 up positive, in the range 128 to 255, clear of the
            // negative values that replay_token uses for "no token".
            return done(static_cast<unsigned char>(c), 1);
    }
}

int Assembler::core_token(LexState& lx) {
    // asm_lex works on lx_ only, so a separate state is copied in and the result copied out. When
    // the caller passes lx_ itself no copy is needed; otherwise lx_ keeps the new state too.
    if (&lx != &lx_) lx_ = lx;
    const int t = asm_lex();
    if (&lx != &lx_) lx = lx_;
    return t;
}

// Appends the token just read to the entry being filled. `from` and `last_before` are the cursor
// and last token as they were before the read; replay_token needs both to match.
void Assembler::record_token(const char* from, int last_before, int token, bool sets_number) {
    TokenCache& c = *tc_active_;
    if (c.count >= kCachedTokens) {
        // Dropping the recording flag also tells cached_syntax_check, once the check returns, that
        // this entry is incomplete and must not be used.
        tc_recording_ = false;  // too long to keep
        tc_active_ = nullptr;
        return;
    }
    CachedToken& t = c.tok[c.count++];
    t.from = from;
    t.to = lx_.cursor;
    t.last_before = last_before;
    // The sign carries a second fact: a negative code means the token left lx_.number alone, and
    // replay must do the same. A token of 0 is unaffected and takes the branch that leaves the
    // number alone.
    t.token = sets_number ? token : -token;
    t.number = lx_.number;
    // Filled in by symbol_value the first time the token is evaluated, so later evaluations skip
    // the lookup by name.
    t.symbol = nullptr;
    t.ident_len = 0;
    if (token >= kTokSymbol && token <= kTokSymbolL) {
        t.ident_len = ident_len_;  // the lexer has just read the identifier
        tc_symbol_ = &t;
    }
}

// The token at the cursor from the active cache entry; -1 when it holds none there.
int Assembler::replay_token() {
    // The hint points at the token after the one replayed last, which makes straight reading a
    // single comparison. If neither it nor its predecessor starts at the cursor, the whole entry
    // is searched.
    TokenCache& c = *tc_active_;
    int i = tc_hint_;
    if (i < c.count && c.tok[i].from == lx_.cursor) {
    } else if (i > 0 && c.tok[i - 1].from == lx_.cursor) {
        --i;  // read again after a peek
    } else {
        for (i = 0; i < c.count && c.tok[i].from != lx_.cursor; ++i) {
        }
        if (i == c.count) return -1;
    }
    CachedToken& t = c.tok[i];
    // The same text can be a different token after another predecessor, as with '*'. A mismatch
    // gives -1 and the caller lexes the text afresh.
    if (t.last_before != lx_.last_token) return -1;
    tc_hint_ = i + 1;
    lx_.cursor = t.to;
    int token = t.token;
    if (token > 0) {
        lx_.number = t.number;
    } else {
        token = -token;
    }
    lx_.last_token = token;
    if (t.ident_len > 0) {
        // The name is copied from the source text, not from the entry, so an entry is usable only
        // while the line buffer still holds the line it was recorded from.
        std::memcpy(lx_.ident, t.from, static_cast<size_t>(t.ident_len));
        lx_.ident[t.ident_len] = '\0';
        tc_symbol_ = &t;
    }
    return token;
}

// The one token source for both the syntax check and the evaluator. It tries, in order, the token
// put back by peek_token, the limit and the end of the text, the cache, a back end's own reader,
// the back end's registers and last the common lexer. A register name therefore wins over a symbol
// of the same spelling.
int Assembler::asm_read_operand_token() {
    // Cleared first so that symbol_value cannot take the cached record of an earlier symbol for
    // the one read now.
    tc_symbol_ = nullptr;
    // Position, limit and preceding token must all be those of the peek; otherwise the token could
    // come out differently and is read again.
    if (peeked_.from != nullptr && peeked_.from == lx_.cursor && peeked_.limit == expr_limit_ &&
        peeked_.last_before == lx_.last_token) {
        lx_.cursor = peeked_.to;
        lx_.number = peeked_.number;
        lx_.last_token = peeked_.token;
        return peeked_.token;
    }
    // The limit is where the syntax check stopped, so evaluation cannot read on into text that was
    // not checked.
    if (expr_limit_ != nullptr && lx_.cursor >= expr_limit_) {
        lx_.last_token = 0;
        return 0;
    }
    if (*lx_.cursor == '\0') {
        lx_.last_token = 0;
        return 0;
    }
    if (tc_replay_) {
        const int t = replay_token();
        if (t >= 0) return t;
    }
    if (backend_.has_token_reader()) return backend_.read_token(*this, lx_);
    const char* const from = lx_.cursor;
    const int before = lx_.last_token;
    int len = 0;
    int32_t value = 0;
    const int reg = backend_.register_token(model_, lx_.cursor, &len, &value);
    if (reg != 0 && len > 0) {
        lx_.cursor += len;
        lx_.number = value;
        lx_.last_token = reg;
        if (tc_recording_) record_token(from, before, reg, true);
        return reg;
    }
    const int t = asm_lex();
    // Only a number token sets the number for replay; for the others the recorded code is stored
    // negative.
    if (tc_recording_) record_token(from, before, t, t == kTokNumber);
    return t;
}

// expression := operand { operator operand } checked as a token sequence, without values.
int Assembler::asm_expr_syntax_check() {
    // Returns 0 with the cursor on the token that ended the expression, or a code from 3000 up
    // with the cursor back at the start. In both cases syntax_pos_ is the offset of that last
    // token from the start of the line.
    peeked_.from = nullptr;
    const char* const start = lx_.cursor;
    lx_.last_token = 0;
    // kAfter means an operand is complete, so an operator or an end may follow. The other two both
    // mean an operand is still wanted, and no test below tells them apart.
    enum { kStart, kExpect, kAfter } state = kStart;
    int depth = 0;
    int code = 0;
    const char* tok_start = start;
    for (;;) {
        tok_start = lx_.cursor;
        const int t = asm_read_operand_token();
        if (t >= kTokRegFirst && t <= kTokRegLast) {
            code = 3006;
            break;
        }
        if (is_operand_token(t)) {
            // Two operands in a row, as in "1*2.", where the '.' is a location directly after a
            // number.
            if (state == kAfter) {
                code = 3003;
                break;
            }
            state = kAfter;
        } else if (t == kTokNot || t == kTokCompl) {
            state = kExpect;
        } else if (t == kTokMinus && state != kAfter) {
            // A minus where an operand is wanted is a sign, so "2--3" passes. There is no such
            // case for '+', and "+3" gives 3002.
            state = kExpect;
        } else if (is_binary_token(t)) {
            if (state != kAfter) {
                code = 3002;
                break;
            }
            state = kExpect;
        } else if (t == kTokLParen) {
            if (state == kAfter) {
                code = 3002;
                break;
            }
            ++depth;
            state = kExpect;
        } else if (t == kTokRParen) {
            // The state is left alone: after "(4)" it is still kAfter, while "()" still wants its
            // operand and ends with 3004.
            if (--depth < 0) {
                if (backend_.paren_ends_expression(model_)) {
                    depth = 0;
                    break;
                }
                code = 3001;
                break;
            }
        } else {
            // Any other token ends the expression. A continuation character here means text run
            // together with it and is an error; an ordinary delimiter is fine once an operand is
            // complete.
            if (t < 256 && is_continuation(t))
                code = 3005;
            else if (state != kAfter)
                code = 3004;
            break;
        }
    }
    // An earlier error takes precedence over parentheses left open.
    if (code == 0 && depth > 0) code = 3000;
    syntax_pos_ = static_cast<int>(tok_start - lx_.line_start);
    if (code != 0) {
        lx_.cursor = start;
        syntax_code_ = code;
        return code;
    }
    // The ending token is given back, so the caller finds the delimiter at the cursor.
    lx_.cursor = tok_start;
    return 0;
}

// Applies one operator to 32-bit values; the prefix operators use `b` only. Sums, differences and
// products are formed unsigned, so they wrap where signed arithmetic would be undefined.
// Comparisons are signed.
int32_t Assembler::evalnode(int node, int32_t a, int32_t b) {
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    switch (node) {
        case kNodeCompl:
            return static_cast<int32_t>(~ub);
        case kNodeNot:
            return b == 0 ? 1 : 0;
        case kNodeAdd:
            return static_cast<int32_t>(ua + ub);
        case kNodeSub:
            return static_cast<int32_t>(ua - ub);
        case kNodeMul:
            return static_cast<int32_t>(ua * ub);
        case kNodeDiv:
        case kNodeRem:
            if (b == 0) {
                asm_error("Integer divide by zero");
                // The flag makes eval_unit and eval_tree unwind without further arithmetic, and
                // the callers then set the result to 0.
                expr_div0_ = true;
                return 0;
            }
            // The most negative value divided by -1 does not fit in 32 bits and can trap. Negating
            // unsigned wraps it back to itself, and the remainder by -1 is 0 for every `a`.
            if (b == -1) return node == kNodeDiv ? static_cast<int32_t>(0u - ua) : 0;
            return node == kNodeDiv ? a / b : a % b;
        case kNodeShl:
            // Only the low five bits of the count are used, since shifting by 32 or more is
            // undefined: a count of 33 shifts by 1.
            return static_cast<int32_t>(ua << (ub & 31));
        case kNodeShr:
            // `a` stays signed so that the sign moves in from the left: -8 >> 1 is -4.
            return a >> (b & 31);
        case kNodeAnd:
            return static_cast<int32_t>(ua & ub);
        case kNodeOr:
            return static_cast<int32_t>(ua | ub);
        case kNodeXor:
            return static_cast<int32_t>(ua ^ ub);
        case kNodeLogOr:
            return (a != 0 || b != 0) ? 1 : 0;
        case kNodeLogAnd:
            return (a != 0 && b != 0) ? 1 : 0;
        case kNodeEq:
            return a == b ? 1 : 0;
        case kNodeNe:
            return a != b ? 1 : 0;
        case kNodeLe:
            return a <= b ? 1 : 0;
        case kNodeGe:
            return a >= b ? 1 : 0;
        default:
            asm_error("Internal Parser Error: Invalid node in 'evalnode'");
            return 0;
    }
}

// The value of a symbol reference at the lexer's identifier text.
int32_t Assembler::symbol_value(int tok) {
    AsmSymbol* s;
    // With a cached token the record found the first time is used again, and only the reference is
    // noted. A failed lookup leaves the pointer null and is tried again next time.
    if (CachedToken* t = tc_symbol_) {
        if (t->symbol == nullptr)
            t->symbol = asm_reference_symbol(lx_.ident);
        else
            note_reference(t->symbol);
        s = t->symbol;
    } else {
        s = asm_reference_symbol(lx_.ident);
    }
    if (s == nullptr) return 0;
    // symbol_term receives the operator in force around the symbol and the result being built, so
    // both expr_context_ and expr_out_ must be set before any symbol is evaluated.
    int32_t v = symbol_term(*s, expr_context_, *expr_out_);
    switch (tok) {
        case kTokSymbolH:
            return static_cast<int32_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF);
        // For 0x12348000 @h gives 0x1234 but @ha gives 0x1235: the low half 0x8000 counts as
        // -0x8000 when sign-extended, and 0x12350000 - 0x8000 is the original value.
        case kTokSymbolHA:
            // High part adjusted for a sign-extended low half.
            return static_cast<int32_t>(((static_cast<uint32_t>(v) + 0x8000u) >> 16) & 0xFFFF);
        case kTokSymbolL:
            return static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFF);
        default:
            return v;
    }
}

// Reads the next token, or returns it to the input when `keep` is false.
int Assembler::peek_token() {
    // Cursor and last token are restored, but lx_.number, lx_.ident and tc_symbol_ are not.
    // Callers must have used the current operand before they peek.
    const char* save = lx_.cursor;
    const int last = lx_.last_token;
    const int t = asm_read_operand_token();
    // Operators, parentheses and single characters read without a message can be given back.
    const bool plain = t < 256
                           ? (lx_.cursor == save + 1 && *save == static_cast<char>(t)) ||
                                 (t == 0 && lx_.cursor == save)
                           : is_binary_token(t) || t == kTokNot || t == kTokCompl ||
                                 t == kTokLParen || t == kTokRParen || t == kTokLt || t == kTokGt;
    // Operands are not kept, because peeked_ has no place for the identifier or its cache record;
    // they are simply read a second time.
    if (plain && !backend_.has_token_reader())
        peeked_ = {save, lx_.cursor, expr_limit_, last, t, lx_.number};
    else
        peeked_.from = nullptr;
    lx_.cursor = save;
    lx_.last_token = last;
    return t;
}

// unit := operand [mulop unit] | '-' unit | '!' unit | '~' unit | '(' expr ')' [mulop unit]
int32_t Assembler::eval_unit() {
    // expr_end_ stops the whole recursion: once it is set, each level returns without reading
    // more.
    if (expr_end_) return 0;
    const int t = asm_read_operand_token();
    int32_t v = 0;
    if (t == kTokNumber) {
        v = lx_.number;
    } else if (t == kTokLocation) {
        v = line_loc_;
    } else if (t >= kTokSymbol && t <= kTokSymbolL) {
        // The value is taken before the peek, which may overwrite the identifier and clears
        // tc_symbol_.
        v = symbol_value(t);
        // A symbol followed by a multiplicative operator is not counted as a term: in "a*b+c" b
        // and c count, a does not, giving 2.
        if (!is_mul_token(peek_token())) ++expr_terms_;
    } else if (t == kTokMinus) {
        const int ctx = expr_context_;
        expr_context_ = kNodeSub;
        // The inner call takes a whole multiplicative chain, so "-7/2" is -(7/2), which is -3.
        // That is also why this branch returns without reaching the chain loop below.
        v = evalnode(kNodeSub, 0, eval_unit());
        expr_context_ = ctx;
        return v;
    } else if (t == kTokNot || t == kTokCompl) {
        const int node = t == kTokNot ? kNodeNot : kNodeCompl;
        const int ctx = expr_context_;
        expr_context_ = node;
        // As with the minus, the operand includes its chain: "!a*b" is !(a*b).
        const int32_t b = eval_unit();
        expr_context_ = ctx;
        return evalnode(node, 0, b);
    } else if (t == kTokLParen) {
        const int ctx = expr_context_;
        // Inside the parentheses no outer operator applies to the first operand; the outer context
        // comes back afterwards.
        expr_context_ = 0;
        ++expr_depth_;
        v = eval_tree();
        expr_context_ = ctx;
        if (!expr_end_) {
            if (asm_read_operand_token() != kTokRParen) {
                expr_end_ = true;
                return 0;
            }
            --expr_depth_;
        }
    } else {
        if (t < 256) {
            // A character ends the expression; it stays at the cursor.
            if (t != 0) --lx_.cursor;
        } else {
            asm_error("Reached unreacheable point in Parser..P0");
        }
        expr_end_ = true;
        return 0;
    }
    // A multiplicative chain binds to this value and groups from the right.
    while (!expr_end_ && is_mul_token(peek_token())) {
        // The recursive call consumes the rest of the chain before this operator is applied:
        // "100/10/2" is 100/(10/2), which is 20.
        const int op = asm_read_operand_token();
        const int node = node_of(op);
        const int ctx = expr_context_;
        expr_context_ = node;
        const int32_t b = eval_unit();
        expr_context_ = ctx;
        // The inner call hit a division by zero and has already set expr_end_; applying another
        // operator could report it twice.
        if (expr_div0_) return 0;
        v = evalnode(node, v, b);
        if (expr_div0_) {
            expr_end_ = true;
            return 0;
        }
    }
    return v;
}

// expr := unit { binop unit }   (one level, left to right)
int32_t Assembler::eval_tree() {
    // Each right operand is a unit with its multiplicative chain: "2+3*4-1" goes 2, 14, 13. All
    // other operators share one level, so "1<<2+1" is (1<<2)+1, which is 5.
    int32_t acc = eval_unit();
    while (!expr_end_) {
        const int t = peek_token();
        // The ending token is only peeked at, so a ')' is still there for the eval_unit call that
        // opened the parenthesis.
        if (t == kTokRParen || t < 256) break;
        asm_read_operand_token();
        if (!is_binary_token(t)) {
            asm_error("Reached unreacheable point in Parser..P0");
            expr_end_ = true;
            return 0;
        }
        const int node = node_of(t);
        const int ctx = expr_context_;
        // The symbols of the right operand see this operator as their context; the first operand
        // saw the one around the whole expression.
        expr_context_ = node;
        const int32_t b = eval_unit();
        expr_context_ = ctx;
        if (expr_div0_) {
            expr_end_ = true;
            return 0;
        }
        acc = evalnode(node, acc, b);
    }
    return acc;
}

// Must run before each evaluation. `out` is kept in expr_out_ and written to while symbols are
// evaluated, so it has to stay alive until the caller clears that pointer. The last token is reset
// so that a leading '*' is read as the location.
void Assembler::expr_begin(ExprValue* out) {
    peeked_.from = nullptr;
    out->clear();
    expr_out_ = out;
    expr_fwd_ = 0;
    expr_terms_ = 0;
    expr_last_sym_ = nullptr;
    expr_end_ = false;
    expr_div0_ = false;
    expr_depth_ = 0;
    expr_context_ = 0;
    lx_.last_token = 0;
}

// The syntax check of the operand at the cursor, from the cache when the same text of the same
// line was checked before; the entry holding its tokens, or nullptr when they are not kept.
Assembler::TokenCache* Assembler::cached_syntax_check(int* code) {
    const char* const start = lx_.cursor;
    // An entry is identified by a position in the line buffer, so text elsewhere cannot be cached.
    // A limited expression or a back end with its own token reader also takes the plain check.
    if (expr_limit_ != nullptr || start < line_ || start >= line_ + sizeof line_ ||
        backend_.has_token_reader()) {
        *code = asm_expr_syntax_check();
        return nullptr;
    }
    for (TokenCache& c : tcache_) {
        // The model is part of the key because the same text may be a register for one model and a
        // symbol for another.
        if (c.serial != line_serial_ || c.start != start || c.model != model_) continue;
        peeked_.from = nullptr;
        // A hit must leave the cursor, last token, position and error code just as the check
        // itself would have left them.
        lx_.cursor = c.end;
        lx_.last_token = c.last_after;
        syntax_pos_ = c.syntax_pos;
        if (c.code != 0) syntax_code_ = c.code;
        *code = c.code;
        return &c;
    }
    TokenCache& c = tcache_[tc_next_];
    tc_next_ = (tc_next_ + 1) % kCachedExprs;
    // The entry is out of use while it is being filled; its serial is set again only after the
    // check proved worth keeping.
    c.serial = 0;
    c.count = 0;
    tc_active_ = &c;
    tc_recording_ = true;
    const unsigned errors_before = error_calls_;
    *code = asm_expr_syntax_check();
    // A check that issued messages is not kept, since replaying its tokens would not issue them
    // again.
    const bool kept = tc_recording_ && error_calls_ == errors_before;
    tc_recording_ = false;
    tc_active_ = nullptr;
    tc_symbol_ = nullptr;
    if (!kept) return nullptr;
    c.serial = line_serial_;
    c.start = start;
    c.model = model_;
    c.code = *code;
    c.syntax_pos = syntax_pos_;
    c.end = lx_.cursor;
    c.last_after = lx_.last_token;
    return &c;
}

// operand { ('+' | '-') operand }, operands numbers and plain symbols
bool Assembler::last_expr_plain_sum() const {
    // A lone operand was evaluated without a cache entry, so the flag set there answers instead.
    // In both cases the answer holds only while the same line is current.
    if (expr_last_lone_) return expr_last_serial_ == line_serial_;
    const TokenCache* c = static_cast<const TokenCache*>(expr_last_cache_);
    if (c == nullptr || c->serial != line_serial_ || c->start != expr_last_start_ ||
        c->count == 0 || c->tok[0].from != expr_last_start_)
        return false;
    int k = 0;
    // Tokens from the end position on are skipped, because the check also recorded the delimiter
    // that ended the expression.
    for (; k < c->count && c->tok[k].from < expr_last_end_; ++k) {
        const int t = c->tok[k].token < 0 ? -c->tok[k].token : c->tok[k].token;
        // Even places must hold operands and odd places signs. "a+4-b" has five tokens and passes;
        // a leading '-' or a symbol with a suffix fails.
        if (k % 2 == 0 ? t != kTokNumber && t != kTokSymbol : t != kTokPlus && t != kTokMinus)
            return false;
    }
    // An odd count means that the sequence ends with an operand and is not empty.
    return k % 2 == 1;
}

// A number alone (decimal, or hexadecimal after '$', maybe after a '-'), a symbol alone or a
// symbol plus or minus such a number, ended by a character that ends any expression: evaluated
// without the syntax check and the token cache, leaving the lexer, the expression state and the
// symbol table as the general path leaves them.
bool Assembler::eval_lone_operand(ExprValue* out) {
    // Every `return false` comes before the first change to a member, so the caller can fall back
    // to the general path as if nothing had happened.
    const char* const start = lx_.cursor;
    const char c = *start;
    const bool symbol = is_alpha(c) || c == '_';
    if (!(symbol || is_digit(c) || c == '$' || c == '-') || expr_limit_ != nullptr ||
        tc_active_ != nullptr || start < line_ || start >= line_ + sizeof line_ ||
        backend_.has_token_reader())
        return false;
    const char* p = start;
    const bool negated = c == '-';
    if (negated) ++p;
    const char* const first = p;
    // Decimal digits, or hexadecimal ones after '$', at *q; at least one.
    auto number = [](const char** q, uint32_t* value) {
        // *q moves only on success. Values wrap at 32 bits as they do in asm_lex.
        const char* d = *q;
        uint32_t n = 0;
        if (*d == '$') {
            ++d;
            for (; digit_value(*d) < 16; ++d) n = n * 16 + static_cast<uint32_t>(digit_value(*d));
            if (d == *q + 1) return false;
        } else {
            for (; is_digit(*d); ++d) n = n * 10 + static_cast<uint32_t>(*d - '0');
            if (d == *q) return false;
        }
        *q = d;
        *value = n;
        return true;
    };
    uint32_t v = 0;
    const char* sign = nullptr;  // the '+' or '-' of a symbol plus or minus a number
    const char* addend = nullptr;
    if (symbol) {
        while (p - start < kMaxIdent && kCharClass.ident[static_cast<unsigned char>(*p)]) ++p;
        if (*p == '+' || *p == '-') {
            sign = p;
            addend = p + 1;
            p = addend;
            if (!number(&p, &v)) return false;
        }
    } else if (!number(&p, &v)) {
        return false;
    }
    // Whatever is not clearly a delimiter goes to the general path. This also catches other
    // spellings of numbers: "0x10" and "12h" stop at their letter, and a name longer than
    // kMaxIdent stops at its next character.
    switch (*p) {
        case '\0':
        case '\n':
        case '\r':
        case ' ':
        case '\t':
        case ',':
        case ']':
        case ';':
            break;
        default:
            return false;
    }
    // Each token is offered to the back end's registers first.
    int len = 0;
    int32_t reg_value = 0;
    auto reg = [&](const char* at) {
        return at != nullptr && *at != '\0' &&
               backend_.register_token(model_, at, &len, &reg_value) != 0 && len > 0;
    };
    // Even the delimiter is offered, since the general path would offer it too. If any position
    // holds a register, that path must decide.
    if ((negated && reg(start)) || reg(first) || reg(sign) || reg(addend) || reg(p)) return false;
    ExprValue* res = out != nullptr ? out : &expr_scratch_;
    expr_begin(res);
    // The offset of the delimiter, which is what a successful syntax check leaves behind.
    syntax_pos_ = static_cast<int>(p - lx_.line_start);
    int32_t value;
    if (symbol) {
        const size_t n = static_cast<size_t>((sign != nullptr ? sign : p) - start);
        std::memcpy(lx_.ident, start, n);
        lx_.ident[n] = '\0';
        // The record found for this text of this line before, as a cached token keeps it.
        if (lone_serial_ != line_serial_) {
            lone_serial_ = line_serial_;
            for (LoneSymbol& m : lone_symbols_) m.at = nullptr;
        }
        LoneSymbol* memo = nullptr;
        for (LoneSymbol& m : lone_symbols_)
            if (m.at == start) memo = &m;
        AsmSymbol* s;
        // Whichever way the record is found, exactly one referencing call is made: note_reference
        // for a known record, asm_reference_symbol for a lookup by name.
        if (memo != nullptr) {
            s = note_reference(memo->symbol);
        } else {
            const int place = static_cast<int>(start - line_);
            s = first_pass_symbol(place, lx_.ident);
            if (s != nullptr) {
                note_reference(s);
            } else {
                s = asm_reference_symbol(lx_.ident);
                keep_first_pass_symbol(place, s);
            }
            if (s != nullptr) {
                lone_symbols_[lone_next_] = {start, s};
                lone_next_ = (lone_next_ + 1) % kLoneSymbols;
            }
        }
        value = s != nullptr ? symbol_term(*s, expr_context_, *res) : 0;
        ++expr_terms_;
        lx_.last_token = kTokSymbol;
        if (sign != nullptr) {
            const uint32_t sum =
                *sign == '+' ? static_cast<uint32_t>(value) + v : static_cast<uint32_t>(value) - v;
            value = static_cast<int32_t>(sum);
            lx_.number = static_cast<int32_t>(v);
            lx_.last_token = kTokNumber;
        }
    } else {
        lx_.number = static_cast<int32_t>(v);
        lx_.last_token = kTokNumber;
        // Negated as unsigned, so "-1" becomes 0xFFFFFFFF and then -1, with no overflow for any
        // input.
        value = static_cast<int32_t>(negated ? 0u - v : v);
    }
    peeked_.from = nullptr;
    lx_.cursor = p;
    if (pass_ == 1 && expr_last_sym_ != nullptr && (expr_last_sym_->flags & kSymUndef))
        asm_errorf("Undefined symbol '%s'", expr_last_sym_->name);
    res->value = value;
    res->forward_refs = expr_fwd_;
    res->symbol_terms = expr_terms_;
    expr_out_ = nullptr;
    // The same answer last_expr_plain_sum would reach from the tokens: a leading '-' is not a
    // plain sum.
    expr_last_lone_ = !negated;
    expr_last_serial_ = line_serial_;
    return true;
}

// Evaluates the operand at the cursor in two passes over the same text, first syntax, then values.
// Returns 0 with the cursor behind the operand, or 1 with the cursor at its start. `out` may be
// null, in which case the result goes to a scratch value. A division by zero still returns 0, with
// the value 0.
int Assembler::asm_eval_operand_expr(ExprValue* out, bool report) {
    const char* const start = lx_.cursor;
    expr_last_cache_ = nullptr;
    expr_last_lone_ = false;
    if (eval_lone_operand(out)) return 0;
    int code = 0;
    TokenCache* const cache = cached_syntax_check(&code);
    const char* end = lx_.cursor;
    if (code != 0) {
        if (report) {
            asm_errorf("%s, Position[%d]", kSyntaxText[code - 3000], syntax_pos_);
            return 1;
        }
        // Without reporting, an expression that ran into a character outside the identifier
        // set is taken up to that character.
        const char* bad = lx_.line_start + syntax_pos_;
        // Any other error, or a bad character at the very start, leaves nothing to evaluate; the
        // caller gets 1 without a message.
        if (code != 3005 || is_ident_char(*bad) || bad <= start) return 1;
        end = bad;
    }
    lx_.cursor = start;
    ExprValue* res = out != nullptr ? out : &expr_scratch_;
    expr_begin(res);
    // Set only after the check, which has to find the end by itself.
    expr_limit_ = end;
    int32_t v = 0;
    if (cache != nullptr) {
        expr_last_cache_ = cache;
        expr_last_start_ = start;
        expr_last_end_ = end;
        tc_active_ = cache;
        tc_hint_ = 0;
        tc_replay_ = true;
        const CachedToken& t0 = cache->tok[0];
        const int t0_token = t0.token < 0 ? -t0.token : t0.token;
        // The token must span the whole expression. Replaying it directly skips the recursive
        // evaluator and its peek at the delimiter.
        if (cache->count > 0 && t0.from == start && t0.to == end && t0_token == kTokNumber) {
            // One number: its value.
            replay_token();
            v = lx_.number;
        } else if (cache->count > 0 && t0.from == start && t0.to == end && t0_token >= kTokSymbol &&
                   t0_token <= kTokSymbolL) {
            // One symbol: its value, one term.
            v = symbol_value(replay_token());
            // eval_unit would have counted this symbol, as no multiplicative operator follows it.
            ++expr_terms_;
        } else {
            v = eval_tree();
        }
        // Switched off at once, so that later reads by other code are lexed normally and do not
        // touch this entry.
        tc_replay_ = false;
        tc_active_ = nullptr;
        tc_symbol_ = nullptr;
    } else {
        v = eval_tree();
    }
    peeked_.from = nullptr;
    // Left in place, the limit would make the next reads beyond this operand look like the end of
    // the text.
    expr_limit_ = nullptr;
    if (expr_div0_) v = 0;
    // Set from the check and not from the evaluator, which may have stopped early after a division
    // by zero.
    lx_.cursor = end;
    if (pass_ == 1 && expr_last_sym_ != nullptr && (expr_last_sym_->flags & kSymUndef))
        asm_errorf("Undefined symbol '%s'", expr_last_sym_->name);
    res->value = v;
    res->forward_refs = expr_fwd_;
    res->symbol_terms = expr_terms_;
    expr_out_ = nullptr;
    return 0;
}

// Runs the evaluation at the caller's own cursor, which moves only on success. The lexer's cursor
// is put back either way. Its line start is not changed, so reported positions still count from
// there.
int Assembler::eval_operand(const char** cursor, ExprValue* out, bool report) {
    const char* save = lx_.cursor;
    lx_.cursor = *cursor;
    const int r = asm_eval_operand_expr(out, report);
    if (r == 0) *cursor = lx_.cursor;
    lx_.cursor = save;
    return r;
}

// Evaluates a separate text without the cache. A syntax error is reported and gives 0, which the
// caller cannot tell from a true value of 0. Text after the end of the expression is ignored:
// "5,6" gives 5.
int32_t Assembler::asm_eval_expression(const char* text, int /*flag*/) {
    const LexState saved_cursor = lx_;
    lx_.cursor = text;
    // Makes reported positions count from the start of this text and not from the current source
    // line.
    lx_.line_start = text;
    int32_t v = 0;
    const int code = asm_expr_syntax_check();
    if (code != 0) {
        asm_errorf("%s, Position[%d]", kSyntaxText[code - 3000], syntax_pos_);
    } else {
        lx_.cursor = text;
        ExprValue res;
        expr_begin(&res);
        v = eval_tree();
        peeked_.from = nullptr;
        if (expr_div0_) v = 0;
        if (pass_ == 1 && expr_fwd_ > 0) {
            if (expr_last_sym_ == nullptr)
                asm_error("Undefined Symbol");
            else if (expr_last_sym_->flags & kSymUndef)
                asm_errorf("Undefined symbol '%s'", expr_last_sym_->name);
        }
        last_eval_fwd_ = expr_fwd_;
        // The result is a local object, so the pointer to it must not outlive this block.
        expr_out_ = nullptr;
    }
    // Only these three fields are put back; the lexer's number and identifier keep what this text
    // left in them.
    lx_.cursor = saved_cursor.cursor;
    lx_.line_start = saved_cursor.line_start;
    lx_.last_token = saved_cursor.last_token;
    return v;
}

}  // namespace kasm
